/*
 * Settles the parameter modes of a CALL before the inherited Execute runs it. They come from the
 * debugger's open routine when it finds one under that schema and name, otherwise from
 * information_schema. The open routine is looked up at every run, while the server's answer stays
 * in ArgumentModes for later runs.
 */
#include "debugger/mysql/mysql_call_statement.h"

#include <algorithm>
#include <mutex>

#include "db/mysql/mysql_connection.h"
#include "debugger/debug_procedure.h"
#include "debugger/debugger.h"
#include "foundation/qualified_name.h"

namespace quelmo {

namespace {

// The parameter kinds of the open routine, in declared order.
std::vector<TDebugVariableKind> DeclaredKinds(const TDebugProcedure& routine) {
  std::vector<const TDebugVariable*> parameters;
  for (const auto& variable : routine.Variables) {
    // A position above 0 marks a parameter; other variables are left out of the modes.
    if (variable->Position > 0) parameters.push_back(variable.get());
  }
  std::stable_sort(parameters.begin(), parameters.end(),
                   [](const TDebugVariable* a, const TDebugVariable* b) {
                     return a->Position < b->Position;
                   });
  std::vector<TDebugVariableKind> kinds;
  for (const TDebugVariable* parameter : parameters) kinds.push_back(parameter->Kind);
  return kinds;
}

}  // namespace

void TDebugExecuteProcedureStatementWithMixedParams::Execute() {
  TDebugProcedure& root = Root();
  auto [schema, name] = SplitQualifiedName(Expression);
  // The debugger's open routine is the callee as the server has it this run.
  const TDebugProcedure* callee =
      root.Debugger == nullptr
          ? nullptr
          : root.Debugger->FindOpenProcedure(name, schema.empty() ? root.SchemaName : schema,
                                             TXNR_ObjectType::Procedure);
  if (callee != nullptr) {
    ArgumentModes = DeclaredKinds(*callee);
  } else if (!modes_read_) {
    TXNR_Connection& connection = root.GetConnection();
    // The schema compared exactly; a procedure's name case-insensitively, as the server does.
    const std::string schema_value =
        schema.empty() ? (root.SchemaName.empty()
                              ? std::string("DATABASE()")
                              : connection.ValueLiteral(TSqlValue::FromText(root.SchemaName)))
                       : connection.ValueLiteral(TSqlValue::FromText(schema));
    // DATABASE() goes in unquoted, so the server evaluates it. Ordering by position makes entry i
    // of ArgumentModes belong to argument i; position 0 would be a function's return value.
    const std::string sql =
        "SELECT PARAMETER_MODE FROM information_schema.PARAMETERS WHERE SPECIFIC_SCHEMA = BINARY " +
        schema_value +
        " AND SPECIFIC_NAME = " + connection.ValueLiteral(TSqlValue::FromText(name)) +
        " AND ROUTINE_TYPE = 'PROCEDURE' AND ORDINAL_POSITION > 0 ORDER BY ORDINAL_POSITION";
    auto& client = XNR_AsMySQLConnection(&connection).Client();
    // The lock covers the query and the reading of its rows, and is released before the inherited
    // Execute.
    std::lock_guard lock(client.Mutex());
    const auto outcome = client.Query(sql);
    ArgumentModes.clear();
    for (const auto& row : outcome.results.at(0).rows) {
      // A NULL mode counts as IN; a procedure without rows leaves ArgumentModes empty.
      const std::string mode = row.at(0).value_or("IN");
      ArgumentModes.push_back(mode == "OUT"     ? TDebugVariableKind::Out
                              : mode == "INOUT" ? TDebugVariableKind::InOut
                                                : TDebugVariableKind::In);
    }
    // Set only after the rows were read, so a query that throws is repeated at the next run.
    modes_read_ = true;
  }
  TDebugExecuteProcedureStatement::Execute();
}

}  // namespace quelmo
