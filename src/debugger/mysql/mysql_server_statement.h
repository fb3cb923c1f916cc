// A statement of the routine the debugger does not interpret: sent to the server as it stands
// (DO, SHOW, DDL, SAVEPOINT, a SET of server settings and the like).
#pragma once

#include "debugger/data_statements.h"

namespace quelmo {

class TMyDebugServerStatement : public TDebugDMLStatement {
 public:
  using TDebugDMLStatement::TDebugDMLStatement;
  // Rows go to the output results, changed rows to ROW_COUNT().
  void Execute() override;

  // Non-temporary DDL and the other statements the server commits before.
  bool CommitsImplicitly = false;
  // A SET of session variables: the engine reads again what it keeps of them.
  bool SetsSessionVariables = false;

 protected:
  // A statement that commits implicitly ends the debugging transaction as it ends the caller's
  // natively: the engine says so, and once the server has committed it goes on in a new
  // transaction with its routine savepoint set again.
  void RunCommittingImplicitly();
  // Sent as written; what it changes of the kept session settings is read again.
  void Send(bool sets_session_variables);
};

// The text of the "Transaction" message of a statement that commits implicitly.
inline constexpr const char* kImplicitCommitMessage =
    "Implicit commit - during actual execution, this statement makes all changes before it "
    "permanent.";

}  // namespace quelmo
