#include "debugger/mysql/mysql_server_statement.h"

#include <string>

#include "debugger/debug_procedure.h"

namespace quelmo {

void TMyDebugServerStatement::Execute() {
  if (!CommitsImplicitly) return TDebugDMLStatement::Execute();
  TDebugProcedure& root = Root();
  root.DoMessage(this, "Transaction", kImplicitCommitMessage);
  // The server commits before the statement runs, also when it then fails; the savepoints
  // went with the transaction. Natively the session is in autocommit afterwards, so a later
  // ROLLBACK of the routine undoes nothing.
  auto renew = [&root] {
    root.RunDataStatement("START TRANSACTION");
    root.RunDataStatement(std::string("SAVEPOINT ") + kRoutineSavepoint);
    root.InRoutineTransaction = false;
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
