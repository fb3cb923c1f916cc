#include "db/transaction.h"

#include "db/connection.h"

namespace quelmo {

TXNR_Transaction::~TXNR_Transaction() {
  // Statements and procedures still using this transaction let go of it instead of keeping a
  // pointer to a freed object.
  if (connection_ != nullptr) connection_->RemoveTransaction(this);
}

void TXNR_Transaction::DoChange() {
  if (OnChange) OnChange(*this);
}

bool TXNR_Transaction::IsActive() const {
  return InTransaction() && workDone_;
}

void TXNR_Transaction::MarkWorkDone() {
  if (GetAutoCommit()) return;
  workDone_ = true;
  DoChange();
}

void TXNR_Transaction::SetConnection(TXNR_Connection* connection) {
  if (connection == connection_) return;
  if (connection_ != nullptr) connection_->RemoveTransaction(this);
  connection_ = connection;
  if (connection_ != nullptr) connection_->AddTransaction(this);
}

void TXNR_Transaction::Start() {
  if (GetAutoCommit()) return;
  if (!passive_ && !InTransaction()) StartTransaction();
  started_ = true;
  DoChange();
}

void TXNR_Transaction::Commit(bool retaining) {
  if (GetAutoCommit()) return;
  if (!passive_) {
    if (retaining) {
      ServerCommitRetaining();
    } else {
      ServerCommit();
    }
  }
  workDone_ = false;
  started_ = false;
  DoChange();
}

void TXNR_Transaction::Rollback() {
  if (GetAutoCommit()) return;
  if (!passive_) ServerRollback();
  workDone_ = false;
  started_ = false;
  DoChange();
}

void TXNR_Transaction::RollbackIfConnected() {
  if (connection_ == nullptr || !connection_->GetConnected()) return;
  try {
    Rollback();
  } catch (...) {
    // On the way out: the transaction is given up whatever the server answers.
  }
  DoChange();
}

}  // namespace quelmo
