/*
 * Lends out one cursor and one transaction for metadata reads, creating each on demand and keeping
 * both until the connection changes or Free is called. Cursor binds a new cursor to the shared
 * transaction; after a read, CloseQuery ends the work but keeps both objects for the next one.
 */
#include "schema/metadata_access.h"

#include "db/connection.h"
#include "db/connectivity_factory.h"
#include "db/cursor.h"
#include "db/name_value_list.h"
#include "db/transaction.h"

namespace quelmo {

TXNR_MetadataAccess::TXNR_MetadataAccess() = default;

TXNR_MetadataAccess::~TXNR_MetadataAccess() {
  Free();
}

bool TXNR_MetadataAccess::CursorOpen() const {
  return cursor_ && cursor_->GetActive();
}

TXNR_Cursor& TXNR_MetadataAccess::Cursor(TXNR_Connection& connection,
                                         std::string_view description) {
  // A cursor cannot move to another connection, so it and its transaction are dropped together and
  // made anew below.
  if (cursor_ && cursor_->GetConnection() != &connection) Free();
  if (!cursor_) {
    cursor_ = connection.CreateCursorWithOptions(TNameValueList(), description);
    cursor_->SetTransaction(&Transaction(connection));
  }
  return *cursor_;
}

TXNR_Transaction& TXNR_MetadataAccess::Transaction(TXNR_Connection& connection) {
  if (transaction_ && transaction_->GetConnection() != &connection) Free();
  if (!transaction_) {
    transaction_ = XNR_CreateTransaction(connection, true);
    transaction_->SetTransactionFlag(true);
    TXNR_Isolation isolation;
    const bool supports_kind1 =
        (transaction_->GetSupportedIsolations() & (1u << ikIsolation1)) != 0;
    isolation.Kind = supports_kind1 ? ikIsolation1 : ikReadCommitted;
    transaction_->SetIsolation(isolation);
  }
  return *transaction_;
}

void TXNR_MetadataAccess::CloseQuery() {
  // The cursor closes first because it reads under the transaction that is then committed.
  if (CursorOpen()) cursor_->Close();
  if (transaction_) transaction_->Commit(false);
}

void TXNR_MetadataAccess::CloseCursorQuietly() {
  if (!CursorOpen()) return;
  try {
    cursor_->Close();
  } catch (const std::exception&) {
    // The load's own error is the one the caller must see.
  }
}

void TXNR_MetadataAccess::Free() {
  // The cursor was given a pointer to the transaction, so it has to go first.
  cursor_.reset();
  transaction_.reset();
}

}  // namespace quelmo
