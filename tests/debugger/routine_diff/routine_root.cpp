/*
 * Copies a routine's stored definition into the debugger's form, asks the server for the one
 * setting the routine does not carry, and builds from both an unparsed root tied to the caller's
 * connection.
 */
#include "routine_root.h"

#include "db/mysql/mysql_connection.h"
#include "debugger/mysql/mysql_debugger.h"

namespace quelmo::test {

std::unique_ptr<TDebugProcedureMySQL> NewRoutineRoot(TXNR_Connection& connection,
                                                     const TDiffRoutine& routine) {
  TMySQLRoutineDefinition definition;
  definition.Schema = routine.Schema;
  definition.Name = routine.Name;
  definition.IsFunction = routine.IsFunction;
  definition.Body = routine.Body;
  definition.SqlMode = routine.SqlMode;
  definition.CharacterSetClient = routine.CharacterSetClient;
  definition.CollationConnection = routine.CollationConnection;
  // Answers for the session's current default database, so the value depends on which one is
  // selected at this moment.
  const auto outcome =
      XNR_AsMySQLConnection(&connection).Client().Query("SELECT @@collation_database");
  definition.DatabaseCollation = outcome.results.at(0).rows.at(0).at(0).value_or("");
  for (const TDiffParameter& parameter : routine.Parameters) {
    definition.Parameters.push_back({parameter.Name, parameter.TypeText, parameter.Kind});
  }
  auto root = NewMySQLRoutineRoot(definition);
  // Only the address is kept, so the connection has to outlive the root.
  root->Connection = &connection;
  return root;
}

}  // namespace quelmo::test
