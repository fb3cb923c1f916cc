// TXNR_MySQLTransaction: a transaction on a MySQL connection.
#pragma once

#include "db/transaction.h"

namespace quelmo {

class TXNR_MySQLConnection;

// The isolation level belongs to the transaction and is applied when it starts (for that
// transaction only), so a passive metadata transaction never changes the isolation of the
// debugging transaction on the same connection.
class TXNR_MySQLTransaction : public TXNR_Transaction {
 public:
  bool InTransaction() const override;
  bool GetTransactionFlag() const override { return false; }
  void SetTransactionFlag(bool) override {}
  bool GetAutoCommit() const override { return auto_commit_; }
  void SetAutoCommit(bool flag) override;
  void StartTransaction() override;
  // A commit on a connection that went away raises: the work is lost, not committed.
  void ServerCommit() override;
  void ServerCommitRetaining() override { ServerCommit(); }
  void ServerRollback() override;
  unsigned GetSupportedIsolations() const override {
    return (1u << ikReadCommitted) | (1u << ikRepeatableRead);
  }

  // Raises when the server session this transaction was started in has gone since (the
  // connection was closed or opened anew): the server rolled its work back, and a statement run
  // now would autocommit in the new session. Rollback or a new Start ends that state.
  void CheckSession() const;

 private:
  TXNR_MySQLConnection* MySQLConnection() const;

  bool auto_commit_ = false;
  // The client's connect generation the server transaction was started in; 0 for none.
  unsigned session_ = 0;
};

// CheckSession of the transaction a statement runs in, when it is a MySQL one.
void XNR_CheckTransactionSession(const TXNR_Transaction* transaction);

}  // namespace quelmo
