#include "trigger_diff_debugger.h"

#include <algorithm>
#include <stdexcept>

#include "db/connection.h"
#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_value_conversion.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "debugger/debug_routines.h"
#include "debugger/mysql/mysql_debug_trigger.h"
#include "debugger/mysql/mysql_variable_literal.h"
#include "debugger/mysql/parser/parser_registration.h"
#include "mysql_diff_debugger.h"
#include "schema/mysql/mysql_identifier.h"
#include "schema/mysql/mysql_sql_mode.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo::test {

namespace {

// Where a failing statement goes back to: every row it changed, and what their triggers did.
constexpr const char* kStatementSavepoint = "quelmo_diff_statement";
constexpr const char* kCopiedRows = "`quelmo_diff_copied_rows`";

TDiffError ErrorOf(const mysql::EMyError& error) {
  return {static_cast<unsigned>(error.ErrorNumber()), error.SqlState(), error.ErrorText()};
}

}  // namespace

TTriggerDiffDebugger::TTriggerDiffDebugger(TXNR_Connection& connection, IXNR_Trigger& trigger,
                                           const std::vector<IXNR_Trigger*>& firing,
                                           TTriggerTable table, TTriggeringStatement statement)
    : connection_(connection),
      trigger_(trigger),
      transaction_(connection.CreateTransaction()),
      table_(std::move(table)),
      statement_(std::move(statement)) {
  debugger_.Transaction = transaction_.get();
  for (IXNR_Trigger* other : firing) {
    if (other == &trigger_) {
      firing_.push_back(&debugger_);
      continue;
    }
    auto debugger = std::make_unique<TMySQLDebugger>();
    debugger->Transaction = transaction_.get();
    firing_.push_back(debugger.get());
    others_.emplace_back(other, std::move(debugger));
  }
  if (std::find(firing_.begin(), firing_.end(), &debugger_) == firing_.end()) {
    firing_.push_back(&debugger_);
  }
}

TTriggerDiffDebugger::~TTriggerDiffDebugger() {
  for (TMySQLDebugger* debugger : firing_) {
    try {
      if (debugger->Executing) debugger->AbortExecute();
      debugger->StopDebugger();
    } catch (const std::exception&) {
      // A killed connection: the server rolled back.
    }
  }
}

void TTriggerDiffDebugger::Prepare(const TDiffRoutine&) {
  // As start-up does: the roots parse their text with the routine parser.
  RegisterMySQLRoutineParser();
  const auto prepare = [](TMySQLDebugger& debugger, IXNR_Trigger& trigger) {
    debugger.SetDebuggedTrigger(&trigger);
    try {
      debugger.PrepareInternals();
    } catch (const std::exception& error) {
      throw std::runtime_error(error.what());
    }
    RaiseParseErrors(debugger.OuterProcedure, "trigger " + trigger.GetName());
  };
  prepare(debugger_, trigger_);
  for (auto& [trigger, debugger] : others_) prepare(*debugger, *trigger);
}

bool TTriggerDiffDebugger::SetTraceIntoCalls(bool on) {
  for (TMySQLDebugger* debugger : firing_) SetTraceIntoCallsOption(*debugger, on);
  return true;
}

TDebugTriggerMySQL& TTriggerDiffDebugger::Root(const TMySQLDebugger& debugger) {
  return dynamic_cast<TDebugTriggerMySQL&>(*debugger.OuterProcedure);
}

TDebugVariable& TTriggerDiffDebugger::StartVariable(const TMySQLDebugger& debugger,
                                                    const TDebugVariable& root_variable) {
  TDebugVariable* found =
      debugger.StartCallStackItem->FindVariable(root_variable.Name, kAllVariableKinds);
  if (found == nullptr) throw std::runtime_error("No start value for " + root_variable.Name);
  return *found;
}

void TTriggerDiffDebugger::Reset(const std::string&) {
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(&connection_).Client();
  sql_mode_ =
      client.Query("SELECT @@SESSION.sql_mode").results.at(0).rows.at(0).at(0).value_or("");
  // IGNORE makes the statement's errors of storing a value warnings, as without a strict mode.
  if (statement_.Ignore) sql_mode_ = WithoutStrictSqlModes(sql_mode_);
  ShadowTable();
  rows_ = ReadTriggerRows(client, table_, statement_);
}

void TTriggerDiffDebugger::ShadowTable() {
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(&connection_).Client();
  const std::string name = table_.QualifiedName();
  std::string columns;
  for (const TTriggerTable::TColumn& column : table_.Columns) {
    if (column.Generated) continue;
    columns += (columns.empty() ? "" : ", ") + QuoteMySQLIdentifier(column.Name);
  }
  const std::string number = QuoteMySQLIdentifier(kRowNumberColumn);
  try {
    std::string create =
        client.Query("SHOW CREATE TABLE " + name).results.at(0).rows.at(0).at(1).value_or("");
    const std::string plain = "CREATE TABLE ";
    if (!create.starts_with(plain)) throw ECannotFollow("the table's definition is not a table's");
    create = create.substr(plain.size());
    // The row number goes first among the columns, after the table's name (a quoted one may
    // hold a parenthesis), invisible to SELECT * and to an INSERT without a column list.
    std::size_t after_name = 0;
    if (create.starts_with('`')) {
      // Backquotes inside the name come doubled.
      for (after_name = 1;; after_name += 2) {
        after_name = create.find('`', after_name);
        if (after_name == std::string::npos || create.compare(after_name, 2, "``") != 0) break;
      }
    }
    const std::size_t open = create.find('(', after_name);
    if (open == std::string::npos) throw ECannotFollow("the table's definition is not a table's");
    create.insert(open + 1, "\n  " + number + " BIGINT UNSIGNED INVISIBLE,");
    create = "CREATE TEMPORARY TABLE " + QuoteMySQLIdentifier(table_.Schema) + "." + create;
    // Numbered in the order the table hands its rows out; numbering moves LAST_INSERT_ID(),
    // which the trigger may read, so it is put back.
    const std::string last_insert_id =
        client.Query("SELECT LAST_INSERT_ID()").results.at(0).rows.at(0).at(0).value_or("0");
    // Temporary tables commit nothing: the copy lives in the side's transaction.
    client.Query("CREATE TEMPORARY TABLE " + std::string(kCopiedRows) + " (" + number +
                 " SERIAL) AS SELECT " + columns + " FROM " + name);
    client.Query(create);
    const mysql::TMySQLOutcome copied =
        client.Query("INSERT INTO " + name + " (" + columns + ", " + number + ") SELECT " +
                     columns + ", " + number + " FROM " + kCopiedRows + " ORDER BY " + number);
    next_row_number_ = copied.affected_rows + 1;
    client.Query("DROP TEMPORARY TABLE " + std::string(kCopiedRows));
    client.Query("SELECT LAST_INSERT_ID(" + last_insert_id + ")");
  } catch (const mysql::EMyError& error) {
    if (!error.FromServer()) throw;
    throw ECannotFollow("the table cannot be copied for the row changes: " + error.ErrorText());
  }
}

bool TTriggerDiffDebugger::FillRow(const TTriggerRow& row, std::size_t number) {
  TDebugTriggerMySQL& root = Root();
  for (const TDebugRowColumn& column : root.Columns) {
    StartVariable(*column.Old).Value = TSqlValue::Null();
    StartVariable(*column.New).Value = TSqlValue::Null();
  }
  // The stores' warnings are the statement's; the root's own area stays as it was.
  const TDebugProcedure::TDiagnosticsState kept = root.SaveDiagnostics();
  // Stored into the root's own row variable, which the server's messages name as the column,
  // then taken as the start value.
  const auto store = [&](TDebugVariable* variable, const TSqlValue& value) {
    AssignDebugVariable(root, *variable, value, sql_mode_, TDebugStoreKind::RowValue);
    StartVariable(*variable).Value = variable->Value;
  };
  try {
    for (const auto& [name, value] : row.Old) {
      const TDebugRowColumn* column = root.FindColumn(name);
      store(column->Old, value);
      if (root.HasNewRow()) store(column->New, value);
    }
    if (root.HasNewRow()) {
      for (const auto& [name, value] : row.Given) store(root.FindColumn(name)->New, value);
    }
  } catch (const EDebuggerServerRuntimeError& error) {
    // The row's stores before the failing one warned before the error.
    KeepWarnings(DiffConditionsOf(root.Diagnostics), true);
    root.RestoreDiagnostics(kept);
    // The server counts the statement's rows in its messages; the store counts one.
    std::string message = error.ErrorText();
    const std::string first = " at row 1";
    if (number > 1 && message.ends_with(first)) {
      message.resize(message.size() - first.size());
      message += " at row " + std::to_string(number);
    }
    Fail({error.ErrorNumber(), error.SqlState(), message});
    return false;
  }
  KeepWarnings(DiffConditionsOf(root.Diagnostics));
  root.RestoreDiagnostics(kept);
  return true;
}

void TTriggerDiffDebugger::SendRowStatement(const std::string& sql) {
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(&connection_).Client();
  const mysql::TMySQLOutcome outcome = client.Query(sql);
  if (outcome.warning_count > 0) KeepWarnings(ReadServerConditions(client));
}

void TTriggerDiffDebugger::KeepWarnings(const std::vector<TDiffCondition>& area, bool failed) {
  for (const TDiffCondition& warning : ComparedWarnings(area, failed)) warnings_.push_back(warning);
}

std::string TTriggerDiffDebugger::ChangeRow(const TTriggerRow& row, TDebugTriggerMySQL* new_row) {
  TDebugTriggerMySQL& root = Root();
  const mysql::TMySQLLiteralWriter& writer = XNR_AsMySQLConnection(&connection_).LiteralWriter();
  const auto literal = [&](const TDebugVariable& variable) {
    return MySQLValueLiteral(writer, variable.Value, variable, EffectiveCollation(variable, root));
  };
  const std::string number = QuoteMySQLIdentifier(kRowNumberColumn);
  // A new row takes the next number: the row change finds it by that, whatever its key.
  const std::uint64_t row_number = root.HasOldRow() ? row.Number : next_row_number_++;
  std::string columns = number;
  std::string values = std::to_string(row_number);
  std::string changes;
  for (std::size_t i = 0; i < root.Columns.size(); ++i) {
    const TDebugRowColumn& column = root.Columns[i];
    const TDebugVariable* old_value = root.HasOldRow() ? &StartVariable(*column.Old) : nullptr;
    if (!root.HasNewRow() || !column.GenerationExpression.empty()) continue;
    const std::string name = QuoteMySQLIdentifier(column.Name);
    const TDebugVariable& new_value = new_row != nullptr ? *new_row->FindColumn(column.Name)->New
                                                         : StartVariable(*column.New);
    std::string written = literal(new_value);
    // A row the statement leaves to the counter (0 until the server numbers it) is numbered.
    if (column.AutoIncrement && old_value == nullptr &&
        (new_value.Value.IsNull() || written == "0")) {
      written = "NULL";
    }
    columns += ", " + name;
    values += ", " + written;
    if (old_value != nullptr && literal(*old_value) != written) {
      changes += (changes.empty() ? "" : ", ") + name + " = " + written;
    }
  }
  const std::string table = table_.QualifiedName();
  const std::string found = number + " = " + std::to_string(row_number);
  if (!root.HasOldRow()) {
    // The server decides for the row, as for the statement's own: skipped, or the existing
    // row updated instead.
    SendRowStatement(std::string("INSERT ") + (statement_.Ignore ? "IGNORE " : "") + "INTO " +
                     table + " (" + columns + ") VALUES (" + values + ")" +
                     (statement_.OnDuplicate.empty()
                          ? ""
                          : " ON DUPLICATE KEY UPDATE " + statement_.OnDuplicate));
  } else if (!root.HasNewRow()) {
    SendRowStatement("DELETE FROM " + table + " WHERE " + found);
  } else if (!changes.empty()) {
    SendRowStatement("UPDATE " + table + " SET " + changes + " WHERE " + found);
  }
  return found;
}

bool TTriggerDiffDebugger::ReadBackNew(const std::string& where) {
  TDebugTriggerMySQL& root = Root();
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(&connection_).Client();
  const mysql::TMySQLOutcome outcome =
      client.Query("SELECT * FROM " + table_.QualifiedName() + " WHERE " + where);
  const mysql::TMySQLResultSet& result = outcome.results.at(0);
  if (result.rows.empty()) return false;
  for (std::size_t i = 0; i < result.columns.size(); ++i) {
    const TDebugRowColumn* column = root.FindColumn(result.columns[i].name);
    AssignDebugVariable(root, StartVariable(*column->New),
                        mysql::CellToValue(result.columns[i], result.rows.at(0).at(i)), sql_mode_,
                        TDebugStoreKind::RowValue);
  }
  return true;
}

void TTriggerDiffDebugger::Fail(const TDiffError& error) {
  error_ = error;
  XNR_AsMySQLConnection(&connection_).Client().Query(std::string("ROLLBACK TO SAVEPOINT ") +
                                                     kStatementSavepoint);
}

std::optional<TDiffRunEnd> TTriggerDiffDebugger::StepTrigger(TMySQLDebugger& debugger,
                                                              TDebugTriggerMySQL* new_row,
                                                              std::int64_t max_steps) {
  TDebugTriggerMySQL& root = Root(debugger);
  for (const TDebugRowColumn& column : root.Columns) {
    // The table's triggers share its columns: their row variables have the same names.
    if (&debugger != &debugger_) {
      if (root.HasOldRow()) {
        StartVariable(debugger, *column.Old).Value = StartVariable(*column.Old).Value;
      }
      if (root.HasNewRow()) {
        StartVariable(debugger, *column.New).Value = StartVariable(*column.New).Value;
      }
    }
    if (new_row != nullptr && root.HasNewRow()) {
      StartVariable(debugger, *column.New).Value = new_row->FindColumn(column.Name)->New->Value;
    }
  }
  debugger.ResetExecute();
  debugger.StepLimit = static_cast<std::uint64_t>(std::max<std::int64_t>(max_steps - steps_, 1));
  debugger.Run(kRunToEnd);
  steps_ += static_cast<std::int64_t>(debugger.StepsTaken());
  if (!debugger.IsFinished()) {
    return steps_ >= max_steps ? TDiffRunEnd::StepLimit : TDiffRunEnd::Interrupted;
  }
  if (debugger.ExceptionPending()) {
    // The failing statement's area reaches the triggering statement with the error.
    KeepWarnings(DiffConditionsOf(debugger.OutermostInstance()->Diagnostics), true);
    const TExceptionInfo info = debugger.GetExceptionInfo();
    Fail({static_cast<unsigned>(std::stoul(info.ErrorCode.empty() ? "0" : info.ErrorCode)),
          info.SQLState, info.Message});
    return TDiffRunEnd::Finished;
  }
  return std::nullopt;
}

TDiffRunEnd TTriggerDiffDebugger::RunToEnd(std::int64_t max_steps) {
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(&connection_).Client();
  client.Query(std::string("SAVEPOINT ") + kStatementSavepoint);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (interrupted_) return TDiffRunEnd::Interrupted;
    if (!FillRow(rows_[i], i + 1)) return TDiffRunEnd::Finished;
    try {
      // NEW as the last BEFORE trigger left it; none: as the statement gives it.
      TDebugTriggerMySQL* new_row = nullptr;
      bool changed = false;
      for (TMySQLDebugger* debugger : firing_) {
        const bool before = Root(*debugger).IsBefore();
        if (!before && !changed) {
          changed = true;
          const std::string written = ChangeRow(rows_[i], new_row);
          new_row = nullptr;
          // An AFTER trigger fires for a row the server wrote: not for one INSERT IGNORE
          // skipped or ON DUPLICATE KEY UPDATE turned into an update.
          if (Root().HasNewRow() && !ReadBackNew(written)) break;
        }
        if (const auto end = StepTrigger(*debugger, new_row, max_steps)) return *end;
        if (before) new_row = dynamic_cast<TDebugTriggerMySQL*>(debugger->OutermostInstance());
      }
      if (!changed) ChangeRow(rows_[i], new_row);
    } catch (const mysql::EMyError& error) {
      if (!error.FromServer()) throw;
      // The row change failed (a duplicate key, a NULL in NOT NULL), maybe after warnings.
      KeepWarnings(ReadServerConditions(client), true);
      Fail(ErrorOf(error));
      return TDiffRunEnd::Finished;
    }
  }
  return TDiffRunEnd::Finished;
}

void TTriggerDiffDebugger::Interrupt() {
  interrupted_ = true;
  for (TMySQLDebugger* debugger : firing_) debugger->Interrupt();
}

void TTriggerDiffDebugger::Abort() {
  bool ended = false;
  for (TMySQLDebugger* debugger : firing_) {
    if (!debugger->Executing) continue;
    debugger->AbortExecute();
    ended = true;
  }
  if (!ended) XNR_AsMySQLConnection(&connection_).Client().Query("ROLLBACK");
}

std::vector<TDiffCondition> TTriggerDiffDebugger::Warnings() const {
  std::vector<TDiffCondition> area = warnings_;
  if (error_) area.push_back({"Error", error_->Number});
  return area;
}

}  // namespace quelmo::test
