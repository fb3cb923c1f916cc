#include "debugger/mysql/mysql_server_statement.h"

#include <string>

#include "db/mysql/mysql_connection.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"

namespace quelmo {

namespace {

// Whether the server still holds the debugging transaction. A reply that succeeded says so
// itself; after an error the server is asked, since an error reply carries no status (a
// statement that fails before the server reaches its commit leaves the transaction open).
bool TransactionStillOpen(TDebugProcedure& root, bool failed) {
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(&root.GetConnection()).Client();
  if (!failed) return client.InTransaction();
  const mysql::TMySQLOutcome outcome = client.Query("SELECT @@in_transaction");
  return outcome.results.at(0).rows.at(0).at(0) != "0";
}

}  // namespace

void TMyDebugServerStatement::Execute() {
  if (CommitsImplicitly) return RunCommittingImplicitly();
  Send(SetsSessionVariables);
}

void TMyDebugServerStatement::Send(bool sets_session_variables) {
  TDebugDMLStatement::Execute();
  if (sets_session_variables) Root().SessionVariablesSet();
}

void TMyDebugServerStatement::RunCommittingImplicitly() {
  TDebugProcedure& root = Root();
  root.DoMessage(this, "Transaction", kImplicitCommitMessage);
  // The server commits before the statement runs, also when it then fails; the savepoints
  // went with the transaction. Natively a session in autocommit commits each statement
  // afterwards, so a later ROLLBACK of the routine undoes nothing; with autocommit off it
  // undoes what came after this statement. Only a transaction the server ended is renewed: a
  // START TRANSACTION would itself commit one it kept.
  auto renew = [&root](bool failed) {
    if (TransactionStillOpen(root, failed)) return;
    root.RunDataStatement("START TRANSACTION");
    RoutineSavepoint(root).Set();
    root.Session.InTransaction = !root.Session.Autocommit;
    root.Session.ReadOnly = false;
  };
  try {
    TDebugDMLStatement::Execute();
  } catch (const EDebuggerServerRuntimeError&) {
    renew(true);
    throw;
  }
  renew(false);
}

}  // namespace quelmo
