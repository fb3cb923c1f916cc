#include "debugger/mysql/mysql_server_statement.h"

#include <string>

#include "debugger/debug_procedure.h"

namespace quelmo {

void TMyDebugServerStatement::Execute() {
  if (SetsSessionVariables) {
    TDebugDMLStatement::Execute();
    Root().SessionVariablesSet();
    return;
  }
  if (!CommitsImplicitly) return TDebugDMLStatement::Execute();
  TDebugProcedure& root = Root();
  root.DoMessage(this, "Transaction", kImplicitCommitMessage);
  // The server commits before the statement runs, also when it then fails; the savepoints
  // went with the transaction. Natively a session in autocommit commits each statement
  // afterwards, so a later ROLLBACK of the routine undoes nothing; with autocommit off it
  // undoes what came after this statement.
  auto renew = [&root] {
    root.RunDataStatement("START TRANSACTION");
    RoutineSavepoint(root).Set();
    root.Session.InTransaction = !root.Session.Autocommit;
    root.Session.ReadOnly = false;
  };
  try {
    TDebugDMLStatement::Execute();
  } catch (...) {
    renew();
    throw;
  }
  renew();
}

}  // namespace quelmo
