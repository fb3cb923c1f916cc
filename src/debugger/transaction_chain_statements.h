// COMMIT AND CHAIN, ROLLBACK AND CHAIN and SET autocommit: what the routine does to how its
// statements group into transactions, kept on the routine's savepoint.
#pragma once

#include "debugger/data_statements.h"

namespace quelmo {

// The routine is in a new transaction at once, of the same access mode, so its next ROLLBACK
// undoes what came after them.
class TDebugTransCommitChainStatement : public TDebugTransCommitStatement {
 public:
  using TDebugTransCommitStatement::TDebugTransCommitStatement;

 protected:
  void Act(TDebugProcedure& root) override;
};

class TDebugTransRollbackChainStatement : public TDebugTransRollbackStatement {
 public:
  using TDebugTransRollbackStatement::TDebugTransRollbackStatement;

 protected:
  void Act(TDebugProcedure& root) override;
};

// Why a SET of autocommit among other settings is not run.
inline constexpr const char* kAutocommitWithOtherSettings =
    "SET autocommit together with other settings is not supported by the debugger: set it in a "
    "statement of its own.";

// SET autocommit = value (Expression): never sent, since switching it on would commit the
// debugging transaction. Off, each statement joins the routine's transaction until COMMIT or
// ROLLBACK; switched on, the open transaction is committed as the server commits it.
class TDebugSetAutocommitStatement : public TDebugTransBaseStatement {
 public:
  using TDebugTransBaseStatement::TDebugTransBaseStatement;
  std::string GetMessageText() const override { return message_; }

 protected:
  void Act(TDebugProcedure& root) override;

 private:
  // The value as the server takes it: ON/OFF, a number, a text; raises 1231 otherwise.
  bool ReadValue(TDebugProcedure& root) const;
  std::string message_;
};

}  // namespace quelmo
