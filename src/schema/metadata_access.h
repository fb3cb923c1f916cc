#pragma once

#include <memory>
#include <string_view>

namespace quelmo {

class TXNR_Connection;
class TXNR_Cursor;
class TXNR_Transaction;

// The cursor and transaction under which a schema or database reads metadata, made on first
// use. The transaction is passive: the debugging transaction runs on the same connection, and
// a metadata read must never start, commit or roll back its work. Isolation kind 1 when the
// product offers it, else read committed.
class TXNR_MetadataAccess {
 public:
  TXNR_MetadataAccess();
  ~TXNR_MetadataAccess();
  TXNR_MetadataAccess(const TXNR_MetadataAccess&) = delete;
  TXNR_MetadataAccess& operator=(const TXNR_MetadataAccess&) = delete;

  bool HasCursor() const { return cursor_ != nullptr; }
  bool CursorOpen() const;
  // The cursor of the connection, on the metadata transaction. Made again when the connection
  // is another one (or the one it had was freed and detached it).
  TXNR_Cursor& Cursor(TXNR_Connection& connection, std::string_view description);
  TXNR_Transaction& Transaction(TXNR_Connection& connection);
  // Closes the cursor and commits the transaction (nothing reaches the server).
  void CloseQuery();
  // Closes an open cursor after a failed load, whose error is the one to pass on.
  void CloseCursorQuietly();
  void Free();

 private:
  std::unique_ptr<TXNR_Transaction> transaction_;
  std::unique_ptr<TXNR_Cursor> cursor_;
};

}  // namespace quelmo
