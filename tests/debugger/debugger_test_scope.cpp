/*
 * Provides a scope of nested variable blocks for evaluating debugger expressions without a
 * debugger, and a fixture that ties it to a live MySQL connection. SetUp registers the MySQL rules
 * and gives the scope the database's character set and collation. Run sends the SQL, and Single
 * and ServerConditions turn the server's answers into the debugger's own value and condition
 * types.
 */
#include "debugger_test_scope.h"

#include <mysql.h>

#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_value_conversion.h"
#include "debugger/mysql/mysql_debug_routines.h"
#include "debugger/mysql/mysql_declared_type.h"
#include "foundation/assertion.h"

namespace quelmo::test {

TDebugVariable& TTestScope::Declare(const std::string& name, const std::string& type_text,
                                    TDebugVariableKind kind) {
  auto variable = NewDebugVariable();
  // Assigns only the datatype part, leaving the other fields as NewDebugVariable set them.
  static_cast<TDebugDatatype&>(*variable) = MySQLDeclaredType(type_text);
  variable->Name = name;
  variable->Kind = kind;
  blocks_.back().push_back(std::move(variable));
  // The block stores pointers, so this reference survives later declarations and new blocks.
  return *blocks_.back().back();
}

TDebugVariable* TTestScope::FindVariable(std::string_view name) {
  // With x declared in an outer and an inner block, the inner one is found first and hides the
  // outer.
  for (auto block = blocks_.rbegin(); block != blocks_.rend(); ++block) {
    if (TDebugVariable* variable = FindDebugVariable(name, *block)) return variable;
  }
  return nullptr;
}

std::optional<std::int64_t> TTestScope::GetSpecialVariable(std::string_view name) const {
  auto found = specials.find(std::string(name));
  if (found == specials.end()) return std::nullopt;
  return found->second;
}

TXNR_Connection& TTestScope::GetConnection() {
  // A scope can be built without a connection; only code that asks for one needs it.
  Assert(connection_ != nullptr);
  return *connection_;
}

void DebuggerServerTest::SetUp() {
  MySQLConnectivityTest::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  RegisterMySQLDebugRoutines();
  scope_ = std::make_unique<TTestScope>(connection_.get());
  const auto defaults = Run("SELECT @@character_set_database, @@collation_database");
  scope_->character_set = *defaults.results.at(0).rows.at(0).at(0);
  scope_->collation = *defaults.results.at(0).rows.at(0).at(1);
}

void DebuggerServerTest::TearDown() {
  scope_.reset();
  TDebugRoutines::SetRoutinesClass(nullptr);
  MySQLConnectivityTest::TearDown();
}

mysql::TMySQLClient& DebuggerServerTest::Client() {
  return XNR_AsMySQLConnection(connection_.get()).Client();
}

mysql::TMySQLOutcome DebuggerServerTest::Run(const std::string& sql) {
  return Client().Query(sql);
}

TSqlValue DebuggerServerTest::Single(const std::string& sql) {
  const auto outcome = Run(sql);
  // Any further rows or columns are ignored; at() throws when there is no result or no row.
  const auto& result = outcome.results.at(0);
  return mysql::CellToValue(result.columns.at(0), result.rows.at(0).at(0));
}

std::vector<TDebugCondition> DebuggerServerTest::ServerConditions() {
  std::vector<TDebugCondition> conditions;
  // The count comes from the client handle without sending a statement. Call this straight after
  // the statement of interest, since another one would replace its warnings.
  if (mysql_warning_count(Client().Handle()) == 0) return conditions;
  const auto shown = Run("SHOW WARNINGS");
  // Diagnostic statements keep the diagnostics area; the SELECT that reads them comes last.
  std::string select = "SELECT ''";
  for (const auto& row : shown.results.at(0).rows) {
    if (row.at(0) == "Error") continue;
    const std::string index = std::to_string(conditions.size() + 1);
    Run("GET DIAGNOSTICS CONDITION " + index + " @quelmo_state_" + index + " = RETURNED_SQLSTATE");
    select += ", @quelmo_state_" + index;
    TDebugCondition condition;
    condition.Level =
        row.at(0) == "Note" ? TDebugConditionLevel::Note : TDebugConditionLevel::Warning;
    condition.Number = static_cast<unsigned>(std::stoul(*row.at(1)));
    condition.Message = *row.at(2);
    conditions.push_back(condition);
  }
  const auto states = Run(select);
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    // Column 0 is the leading literal, so condition 0 has its state in column 1. A NULL state
    // becomes an empty string.
    conditions[i].SqlState = states.results.at(0).rows.at(0).at(i + 1).value_or("");
  }
  return conditions;
}

void DebuggerServerTest::SetByEngine(TDebugVariable& variable, const std::string& expression) {
  // The SQL mode is the scope's own field; SetUp does not copy it from the session, so a test that
  // needs a mode sets it on both.
  AssignDebugVariable(*scope_, variable, Single("SELECT " + expression), scope_->sql_mode);
}

}  // namespace quelmo::test
