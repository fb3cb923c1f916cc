#pragma once

#include <functional>

#include "db/db_types.h"

namespace quelmo {

class TXNR_Connection;

// A transaction on a connection; a product supplies the concrete class.
//
// Start, Commit and Rollback do nothing while autocommit is on. A passive transaction (the
// schema model's metadata transaction) keeps its flags like any other but never starts,
// commits or rolls back on the server: the base class does not call the server operations
// for it, so no product can forget that rule.
class TXNR_Transaction {
 public:
  TXNR_Transaction() = default;
  TXNR_Transaction(const TXNR_Transaction&) = delete;
  TXNR_Transaction& operator=(const TXNR_Transaction&) = delete;
  // Detaches from the connection; statements registered with that connection that still use
  // this transaction are given none.
  virtual ~TXNR_Transaction();

  std::function<void(TXNR_Transaction&)> OnChange;

  bool GetPassive() const { return passive_; }
  // Set by the factory when it creates the transaction.
  void SetPassive(bool value) { passive_ = value; }
  bool GetStarted() const { return started_; }
  // Statements ran since the transaction started.
  bool GetWorkDone() const { return workDone_; }

  virtual void DoChange();
  // The server connection has an open transaction.
  virtual bool InTransaction() const = 0;
  // In a transaction and work done: what enables commit and rollback commands.
  virtual bool IsActive() const;
  virtual void MarkWorkDone();
  virtual TXNR_Connection* GetConnection() const { return connection_; }
  virtual void SetConnection(TXNR_Connection* connection);
  virtual bool GetTransactionFlag() const = 0;
  virtual void SetTransactionFlag(bool flag) = 0;
  virtual bool GetAutoCommit() const = 0;
  virtual void SetAutoCommit(bool flag) = 0;
  virtual TXNR_Isolation GetIsolation() const { return isolation_; }
  virtual void SetIsolation(const TXNR_Isolation& isolation) {
    isolation_ = isolation;
    isolationChosen_ = true;
  }
  // False until SetIsolation: the server's session level then holds, as it does for a routine
  // the server runs itself.
  bool GetIsolationChosen() const { return isolationChosen_; }
  virtual void StartTransaction() = 0;
  virtual void ServerRollback() = 0;
  virtual void ServerCommit() = 0;
  virtual void ServerCommitRetaining() = 0;
  // Bit k set for each isolation kind k the product supports.
  virtual unsigned GetSupportedIsolations() const { return 0; }

  // Server errors pass on unchanged and leave the flags as they were.
  void Start();
  void Commit(bool retaining = false);
  void Rollback();
  // Rolls back when connected, swallowing every error; used on the way out.
  void RollbackIfConnected();

 private:
  TXNR_Connection* connection_ = nullptr;
  TXNR_Isolation isolation_;
  bool isolationChosen_ = false;
  bool passive_ = false;
  bool started_ = false;
  bool workDone_ = false;
};

}  // namespace quelmo
