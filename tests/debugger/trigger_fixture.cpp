/*
 * Runs one triggering statement in two ways and gives both results the same shape, so a test can
 * compare them. The native way executes the statement on the server; the engine way only parses
 * it, works out the OLD and NEW rows it would produce, and steps a clone of the prepared trigger
 * over them. Both work inside a transaction that is rolled back after the checks, so one run's
 * table changes do not reach the next.
 */
#include "trigger_fixture.h"

#include <algorithm>
#include <filesystem>
#include <regex>

#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_value_conversion.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_routines.h"
#include "debugger/mysql/mysql_debug_trigger.h"
#include "foundation/ascii_text.h"

namespace quelmo::test {

namespace {

struct TTriggeringStatement {
  std::string Table;
  std::vector<std::string> Assignments;  // "col = expr"
  std::string Condition;                 // UPDATE and DELETE
};

// The whole text must match one of the three forms. UPDATE t SET a = 1 WHERE id = 2 gives table t,
// the assignment a = 1 and the condition id = 2. An INSERT leaves Condition empty, which is how
// FillRow recognises it.
TTriggeringStatement ReadStatement(const std::string& run) {
  static const std::regex insert(R"(INSERT\s+INTO\s+(\w+)\s+SET\s+(.*))", std::regex::icase);
  // The lazy group ends the assignments at the first WHERE; a greedy one would run on to the last.
  static const std::regex update(R"(UPDATE\s+(\w+)\s+SET\s+(.*?)\s+WHERE\s+(.*))",
                                 std::regex::icase);
  static const std::regex remove(R"(DELETE\s+FROM\s+(\w+)\s+WHERE\s+(.*))", std::regex::icase);
  std::smatch match;
  TTriggeringStatement statement;
  if (std::regex_match(run, match, insert)) {
    statement.Assignments = SplitArguments(match[2].str());
  } else if (std::regex_match(run, match, update)) {
    statement.Assignments = SplitArguments(match[2].str());
    statement.Condition = match[3].str();
  } else if (std::regex_match(run, match, remove)) {
    statement.Condition = match[2].str();
  } else {
    throw std::runtime_error("Not a triggering statement the harness reads: " + run);
  }
  // The table is the first group in all three patterns.
  statement.Table = match[1].str();
  return statement;
}

// The first row of a query, typed, by column name.
std::vector<std::pair<std::string, TSqlValue>> TypedRow(mysql::TMySQLClient& client,
                                                        const std::string& sql) {
  const auto outcome = client.Query(sql);
  const auto& result = outcome.results.at(0);
  std::vector<std::pair<std::string, TSqlValue>> row;
  // No match gives an empty list, so FillRow then stores nothing from the table.
  if (result.rows.empty()) return row;
  for (std::size_t i = 0; i < result.columns.size(); ++i) {
    row.emplace_back(result.columns[i].name,
                     mysql::CellToValue(result.columns[i], result.rows[0][i]));
  }
  return row;
}

// Dereferences New, so callers use it only where the trigger has a NEW row.
TDebugVariable& NewOf(TDebugTriggerMySQL& trigger, const std::string& column) {
  TDebugRowColumn* found = trigger.FindColumn(column);
  if (found == nullptr) throw std::runtime_error("No column " + column);
  return *found->New;
}

// The row as the triggering statement hands it to the trigger, stored into its fields under
// the statement's sql_mode (a value that does not fit fails there, natively too).
void FillRow(TDebugTriggerMySQL& trigger, mysql::TMySQLClient& client,
             const TTriggeringStatement& statement, const std::string& sql_mode) {
  if (!statement.Condition.empty()) {
    for (const auto& [name, value] :
         TypedRow(client, "SELECT * FROM " + statement.Table + " WHERE " + statement.Condition)) {
      TDebugRowColumn& column = *trigger.FindColumn(name);
      AssignDebugVariable(trigger, *column.Old, value, sql_mode, TDebugStoreKind::RowValue);
      // For an UPDATE, NEW starts as a copy of the stored row and the assignments below overwrite
      // the named columns. A DELETE has only OLD.
      if (trigger.HasNewRow()) {
        AssignDebugVariable(trigger, *column.New, value, sql_mode, TDebugStoreKind::RowValue);
      }
    }
  } else {
    const TRows defaults =
        Rows(client,
             "SELECT COLUMN_NAME, COLUMN_DEFAULT FROM information_schema.COLUMNS "
             "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '" +
                 statement.Table + "' AND GENERATION_EXPRESSION IS NULL");
    for (const auto& row : defaults) {
      // A column with a NULL default keeps what its variable already holds.
      if (!row.at(1)) continue;
      const auto value = TypedRow(client, "SELECT " + *row.at(1));
      AssignDebugVariable(trigger, NewOf(trigger, *row.at(0)), value.at(0).second, sql_mode,
                          TDebugStoreKind::RowValue);
    }
  }
  for (const std::string& assignment : statement.Assignments) {
    // Only the first equals sign splits: a = b = 1 assigns the expression b = 1 to a. The
    // expression is evaluated in a SELECT without FROM, so it cannot name the row's columns.
    const std::size_t equals = assignment.find('=');
    const std::string column(TrimBlanks(std::string_view(assignment).substr(0, equals)));
    const auto value = TypedRow(client, "SELECT " + assignment.substr(equals + 1));
    AssignDebugVariable(trigger, NewOf(trigger, column), value.at(0).second, sql_mode,
                        TDebugStoreKind::RowValue);
  }
}

}  // namespace

std::vector<std::string> TriggerFixtureNames() {
  std::vector<std::string> names;
  for (const auto& entry :
       std::filesystem::directory_iterator(FixtureDirectory() + std::string("/triggers"))) {
    if (entry.path().extension() == ".sql") {
      names.push_back("triggers/" + entry.path().stem().string());
    }
  }
  // Directory iteration has no specified order; sorting keeps the test order stable.
  std::sort(names.begin(), names.end());
  return names;
}

TRunOutcome RunTriggerNatively(mysql::TMySQLClient& client, const TRoutineFixture& fixture,
                               const std::string& run) {
  TRunOutcome outcome;
  client.Query("START TRANSACTION");
  try {
    client.Query(run);
    const TRows written = Rows(client, fixture.RowQuery);
    // No row, as after a DELETE of the queried row, leaves OutValues empty.
    if (!written.empty()) outcome.OutValues = written.at(0);
  } catch (const mysql::EMyError& error) {
    // Only an error reported by the server is a result to compare; others abort the test.
    if (!error.FromServer()) throw;
    outcome.TakeError(error);
  }
  // Runs after an error too, and before the rollback, while the changes are still visible.
  RunChecks(client, fixture, outcome);
  client.Query("ROLLBACK");
  return outcome;
}

TRunOutcome RunTriggerByEngine(const TDebugTriggerMySQL& open, const TRoutineFixture& fixture,
                               const std::string& run) {
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(open.Connection).Client();
  const TTriggeringStatement statement = ReadStatement(run);
  const TSessionSettings caller = ReadSession(client);
  std::vector<std::string> written_columns;
  // Run only for its column names, which put the engine's OutValues in the same order as the
  // native row.
  const mysql::TMySQLOutcome row_query = client.Query(fixture.RowQuery);
  for (const auto& column : row_query.results.at(0).columns) {
    written_columns.push_back(column.name);
  }
  // Each run steps its own clone, so the prepared trigger stays unchanged for the next one.
  auto clone = open.Clone();
  auto& trigger = dynamic_cast<TDebugTriggerMySQL&>(*clone);
  TRunOutcome outcome;
  client.Query("START TRANSACTION");
  try {
    FillRow(trigger, client, statement, caller.SqlMode);
    // NEW is read only after a run that reached its end; otherwise OutValues gets no column values
    // here.
    if (StepToEnd(trigger, outcome) && trigger.HasNewRow()) {
      for (const std::string& column : written_columns) {
        outcome.OutValues.push_back(ValueText(NewOf(trigger, column).Value));
      }
    }
  } catch (const EDebuggerServerRuntimeError& error) {  // a value that does not fit its column
    outcome.TakeError(error);
  }
  // The caller's session settings are written back before the checks, on the error path as well.
  WriteSession(client, caller);
  RunChecks(client, fixture, outcome);
  client.Query("ROLLBACK");
  return outcome;
}

}  // namespace quelmo::test
