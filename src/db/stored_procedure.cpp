/*
 * Keeps a procedure registered with at most one connection at a time.
 */
#include "db/stored_procedure.h"

#include "db/connection.h"

namespace quelmo {

TXNR_StoredProcedure::~TXNR_StoredProcedure() {
  if (attached_ != nullptr) attached_->RemoveProcedure(this);
}

void TXNR_StoredProcedure::AttachToConnection(TXNR_Connection* connection) {
  if (connection == attached_) return;
  if (attached_ != nullptr) attached_->RemoveProcedure(this);
  attached_ = connection;
  if (attached_ != nullptr) attached_->AddProcedure(this);
}

void TXNR_StoredProcedure::DetachFromConnection() {
  // Cleared before the virtual calls, so an AttachToConnection(nullptr) made from them returns at
  // once.
  attached_ = nullptr;
  SetTransaction(nullptr);
  ConnectionDetached();
}

}  // namespace quelmo
