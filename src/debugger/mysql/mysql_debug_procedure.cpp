#include "debugger/mysql/mysql_debug_procedure.h"

#include <algorithm>
#include <mutex>

#include "db/mysql/mysql_client.h"
#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_literal_writer.h"
#include "db/mysql/mysql_prepared.h"
#include "db/mysql/mysql_value_conversion.h"
#include "db/sql_number_text.h"
#include "debugger/call_checks.h"
#include "debugger/data_statements.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_trigger.h"
#include "debugger/debug_routines.h"
#include "debugger/debug_text.h"
#include "debugger/mysql/mysql_builtin_functions.h"
#include "debugger/mysql/mysql_call_statement.h"
#include "debugger/mysql/mysql_conditions.h"
#include "debugger/mysql/mysql_expression_writer.h"
#include "debugger/mysql/mysql_statement_recursion.h"
#include "debugger/mysql/mysql_text_reading.h"
#include "debugger/mysql/mysql_routine_traits.h"
#include "debugger/mysql/mysql_variable_frame.h"
#include "debugger/mysql/mysql_variable_literal.h"
#include "debugger/mysql/mysql_variable_store.h"
#include "debugger/server_row_counter.h"
#include "foundation/ascii_text.h"
#include "foundation/assertion.h"
#include "foundation/qualified_name.h"
#include "foundation/token_string.h"
#include "foundation/tokenizer.h"
#include "schema/mysql/mysql_identifier.h"
#include "schema/mysql/mysql_sql_mode.h"

namespace quelmo {

namespace {

constexpr unsigned kResignalOutsideHandler = 1645;
constexpr unsigned kOperandColumns = 1241;
constexpr unsigned kNativeFunctionName = 1585;

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The routine's text of an expression: the parser marks conditions with a leading "?".
std::string_view ExpressionText(std::string_view text) {
  text = TrimBlanks(text);
  if (text.starts_with('?')) text = TrimBlanks(text.substr(1));
  return text;
}

// Whether a number is true, as IS TRUE reads it: not zero. NULL is not true. Empty for any other
// value, whose truth is the server's conversion.
std::optional<bool> NumberTruth(const TSqlValue& value) {
  switch (value.Kind()) {
    case TSqlValueKind::Null:
      return false;
    case TSqlValueKind::Int64:
      return value.AsInt64() != 0;
    case TSqlValueKind::UInt64:
      return value.AsUInt64() != 0;
    case TSqlValueKind::Double:
      return value.AsDouble() != 0;
    case TSqlValueKind::Decimal: {
      const std::string text = value.AsDecimalText();
      return text.find_first_not_of("-0.") != std::string::npos;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<TSqlValue> MySQLLiteralValue(std::string_view text) {
  text = TrimBlanks(text);
  if (SameTextAscii(text, "NULL")) return TSqlValue::Null();
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
    const std::string_view inner = text.substr(1, text.size() - 2);
    // Escapes read by the sql_mode, and quotes not doubled, are the server's to read.
    if (inner.find('\\') != std::string_view::npos) return std::nullopt;
    for (std::size_t quote = inner.find('\''); quote != std::string_view::npos;
         quote = inner.find('\'', quote + 2)) {
      if (quote + 1 >= inner.size() || inner[quote + 1] != '\'') return std::nullopt;
    }
    return TSqlValue::FromText(DequoteText(text));
  }
  const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  if (AllDigits(digits) && digits.size() <= 18) {
    std::int64_t number = 0;
    if (TryTextToInt64(std::string(text), number)) return TSqlValue::FromInt64(number);
  }
  const std::size_t point = digits.find('.');
  if (point != std::string_view::npos && point > 0 && AllDigits(digits.substr(0, point)) &&
      AllDigits(digits.substr(point + 1)) && digits.size() <= 60) {
    return TSqlValue::FromDecimal(text);
  }
  return std::nullopt;
}

std::unique_ptr<TDebugProcedure> TDebugProcedureMySQL::CreateInstance() const {
  return std::make_unique<TDebugProcedureMySQL>();
}

void TDebugProcedureMySQL::Reset() {
  TDebugProcedure::Reset();
  *out_functions_ = {};
  settings_applied_ = false;
  run_started_ = false;
  user_session_read_ = false;
  call_savepoint_set_ = false;
  last_insert_id_kept_ = false;
}

TSavepoint TDebugProcedureMySQL::CallSavepoint(mysql::TMySQLClient& client) const {
  return TSavepoint(
      TSavepointScope::Call, [&client](const std::string& sql) { client.Query(sql); }, CallDepth);
}

void TDebugProcedureMySQL::TakeSessionFrom(const TDebugProcedure& other) {
  const auto* mysql = dynamic_cast<const TDebugProcedureMySQL*>(&other);
  settings_applied_ = mysql != nullptr && mysql->settings_applied_ && mysql->SqlMode == SqlMode &&
                      mysql->CollationConnection == CollationConnection &&
                      mysql->SchemaName == SchemaName &&
                      mysql->session_client_.value_or("") == SessionCharacterSetClient();
}

std::vector<TDebugCondition> TDebugProcedureMySQL::CallNotes(std::string_view written) const {
  if (RoutineObjectType() != TXNR_ObjectType::Function || !IsBuiltInFunctionName(RoutineName)) {
    return {};
  }
  const std::string name = SplitQualifiedName(written).Name;
  return {{TDebugConditionLevel::Note, kNativeFunctionName, "HY000",
           "This function '" + (name.empty() ? RoutineName : name) +
               "' has the same name as a native function"}};
}

void TDebugProcedureMySQL::ApplySessionSettings() {
  TXNR_MySQLConnection& connection = XNR_AsMySQLConnection(&GetConnection());
  // The outermost routine starts from the user's session; a traced callee from its caller's.
  if (!run_started_ && CallDepth == 0 && !user_session_read_) ReadUserSession(connection);
  if (!settings_applied_) SetSessionSettings(connection);
  if (!run_started_) StartRun(connection);
}

void TDebugProcedureMySQL::AnswerOutsideRun() {
  outside_run_ = true;
  // No savepoints and no session read for a run: there is none.
  run_started_ = true;
  settings_applied_ = false;
}

void TDebugProcedureMySQL::PrepareSession() {
  ApplySessionSettings();
}

void TDebugProcedureMySQL::KnowUserSession() {
  if (run_started_ || CallDepth != 0 || user_session_read_) return;
  ReadUserSession(XNR_AsMySQLConnection(&GetConnection()));
}

void TDebugProcedureMySQL::ReadUserSession(TXNR_MySQLConnection& connection) {
  user_session_read_ = true;
  const mysql::TMySQLOutcome read = connection.Client().Query(
      "SELECT @@SESSION.autocommit, @@SESSION.max_error_count, "
      "@@SESSION.max_sp_recursion_depth, @@SESSION.time_zone");
  const mysql::TMySQLRow& row = read.results.at(0).rows.at(0);
  Session.Autocommit = row.at(0).value_or("1") != "0";
  Session.MaxErrorCount = std::stoull(row.at(1).value_or("64"));
  Session.MaxRecursionDepth = std::stoll(row.at(2).value_or("0"));
  Session.TimeZone = row.at(3).value_or("");
}

void TDebugProcedureMySQL::SessionVariablesSet() {
  const mysql::TMySQLOutcome read = XNR_AsMySQLConnection(&GetConnection())
                                        .Client()
                                        .Query("SELECT @@SESSION.sql_mode, "
                                               "@@SESSION.max_sp_recursion_depth, "
                                               "@@SESSION.time_zone");
  const mysql::TMySQLRow& row = read.results.at(0).rows.at(0);
  // Later statements and stores follow the mode the routine set, until it returns.
  SqlMode = row.at(0).value_or("");
  Session.MaxRecursionDepth = std::stoll(row.at(1).value_or("0"));
  const std::string time_zone = row.at(2).value_or("");
  if (time_zone != Session.TimeZone) {
    ShowTimestampsIn(Session.TimeZone, time_zone);
    Session.TimeZone = time_zone;
  }
}

void TDebugProcedureMySQL::ShowTimestampsIn(const std::string& from, const std::string& to) {
  // A TIMESTAMP variable holds a point in time: every one on the stack reads in the new zone.
  std::vector<TDebugVariable*> timestamps;
  for (TDebugProcedure* frame = this; frame != nullptr; frame = frame->CallerProcedure) {
    std::vector<TDebugBeginEndBlock*> blocks{frame};
    for (TInterpretedDebugStatement* statement : frame->GetStatements()) {
      if (auto* block = dynamic_cast<TDebugBeginEndBlock*>(statement)) blocks.push_back(block);
    }
    for (TDebugBeginEndBlock* block : blocks) {
      for (const auto& variable : block->Variables) {
        if (variable->DataType == TXNR_Datatype::Timestamp && !variable->Value.IsNull()) {
          timestamps.push_back(variable.get());
        }
      }
    }
  }
  if (timestamps.empty()) return;
  TXNR_MySQLConnection& connection = XNR_AsMySQLConnection(&GetConnection());
  const mysql::TMySQLLiteralWriter& writer = connection.LiteralWriter();
  std::string sql = "SELECT ";
  for (const TDebugVariable* variable : timestamps) {
    if (sql.size() > 7) sql += ", ";
    sql += "CONVERT_TZ(" + connection.ValueLiteral(variable->Value) + ", " + writer.Text(from) +
           ", " + writer.Text(to) + ")";
  }
  const mysql::TMySQLOutcome read = connection.Client().Query(sql);
  const mysql::TMySQLResultSet& converted = read.results.at(0);
  for (std::size_t i = 0; i < timestamps.size(); ++i) {
    // NULL: a zone the server cannot convert between; the value stays.
    if (!converted.rows.at(0).at(i)) continue;
    timestamps[i]->Value = mysql::CellToValue(converted.columns[i], converted.rows[0][i]);
  }
}

bool TDebugProcedureMySQL::IsTemporaryTable(const std::string& table) {
  if (table.empty()) return false;
  try {
    const mysql::TMySQLOutcome shown =
        XNR_AsMySQLConnection(&GetConnection()).Client().Query("SHOW CREATE TABLE " + table);
    const std::optional<std::string>& create = shown.results.at(0).rows.at(0).at(1);
    return create && create->starts_with("CREATE TEMPORARY");
  } catch (const mysql::EMyError& error) {
    if (!error.FromServer()) throw;
    // No such table (or a view): the statement's own error is the server's to raise.
    return true;
  }
}

void TDebugProcedureMySQL::SetSessionSettings(TXNR_MySQLConnection& connection) {
  const mysql::TMySQLLiteralWriter& writer = connection.LiteralWriter();
  // A session's sql_select_limit does not apply inside routines, and the engine reads every
  // warning of its statements (the user's max_error_count is kept on the routine's area).
  std::string sql = "SET SESSION sql_mode = " + writer.Text(SqlMode) +
                    ", sql_select_limit = DEFAULT, max_error_count = GREATEST("
                    "@@SESSION.max_error_count, 64)";
  if (!CollationConnection.empty()) {
    sql += ", collation_connection = " + writer.Text(CollationConnection);
  }
  // Set on every pass when the routine needs its own: the SQL editor may have changed it.
  const std::string client = SessionCharacterSetClient();
  if (!client.empty() || client != Session.CharacterSetClient) {
    sql += ", character_set_client = " + writer.Text(client.empty() ? "utf8mb4" : client);
  }
  try {
    connection.Client().Query(sql);
    Session.CharacterSetClient = client;
    // The routine's schema is the current database while it runs, as for the server's CALL.
    if (!SchemaName.empty()) connection.Client().Query("USE " + QuoteMySQLIdentifier(SchemaName));
  } catch (const mysql::EMyError& error) {
    if (!error.FromServer()) throw;
    throw EDebuggerInternalError("The routine's settings cannot be applied: " +
                                 DebuggerErrorText(error));
  }
  settings_applied_ = true;
}

void TDebugProcedureMySQL::StartRun(TXNR_MySQLConnection& connection) {
  run_started_ = true;
  // The routines its statements may call are read now, so no read comes between two of its
  // statements later (a read resets the ROW_COUNT() a function the next statement calls reads).
  OpenNamedRoutines(*this);
  if (CallDepth == 0) LoadFunctionsWithOutParameters();
  // Before the routine's first statement reaches the server: where its ROLLBACK (one its
  // dynamic SQL runs too) goes back to, and that of a traced callee, which natively undoes its caller's work too. A callee
  // keeps its caller's.
  if (CallDepth == 0 && (HasTransactionStatements(this, true) ||
                         (MySQLRoutineTraits(*this) & kTraitDynamicSql) != 0)) {
    mysql::TMySQLClient& client = connection.Client();
    TSavepoint(TSavepointScope::Routine, [&client](const std::string& sql) { client.Query(sql); })
        .Set();
  }
  // A function or trigger is part of one statement of its caller: failing, it leaves nothing
  // behind when that statement is rolled back, which the server does only to a statement outside
  // any function or trigger (a procedure's, or the outermost); a sub-statement's work stays.
  // Its LAST_INSERT_ID() is put back when it ends, as the server puts back a function's or a
  // trigger's.
  if (UndoesFailedRun()) {
    mysql::TMySQLClient& client = connection.Client();
    if (CallerProcedure == nullptr || SubStatementContext(*CallerProcedure) == nullptr) {
      CallSavepoint(client).Set();
      call_savepoint_set_ = true;
    }
    const mysql::TMySQLOutcome id = client.Query("SELECT LAST_INSERT_ID()");
    last_insert_id_before_ = id.results.at(0).rows.at(0).at(0).value_or("0");
    last_insert_id_kept_ = true;
  }
}

bool TDebugProcedureMySQL::UndoesFailedRun() const {
  return HasVariableOfKind(*this, TDebugVariableKind::FunctionResult);
}

void TDebugProcedureMySQL::CloseServerCursors() {
  for (TCursorInfo* cursor : std::exchange(server_cursors_, {})) {
    if (cursor->IsOpen && !cursor->Table.empty()) cursor->Close();
  }
}

void TDebugProcedureMySQL::EndRun() {
  // Cursors left open, also by an error that ended the run, drop their tables.
  CloseServerCursors();
  if (!last_insert_id_kept_) return;
  last_insert_id_kept_ = false;
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(&GetConnection()).Client();
  if (call_savepoint_set_) {
    call_savepoint_set_ = false;
    if (HasException()) {
      CallSavepoint(client).RollBack();
    } else if (CallDepth > 0) {
      CallSavepoint(client).Release();
    }
  }
  client.Query("SELECT LAST_INSERT_ID(" +
               std::to_string(std::stoull(last_insert_id_before_)) + ")");
}

mysql::TMySQLOutcome TDebugProcedureMySQL::RunWith(
    std::string_view sql,
    const std::function<void(mysql::TMySQLClient&, mysql::TMySQLOutcome&)>& send,
    const std::function<void(const mysql::TMySQLOutcome&)>& failed, const TStoreRow& store_row) {
  ApplySessionSettings();
  // Outside a run no routine runs that a statement could enter again.
  if (!outside_run_) CheckStatementRecursion(*this, sql);
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(&GetConnection()).Client();
  // The engine's store counts a row of its own; the server's names the routine's, asked once
  // when a message names one, before the statement's conditions empty the area.
  std::optional<std::optional<std::int64_t>> row;
  auto name_row = [&](std::string& text) {
    if (!store_row) return;
    if (!row) row = store_row();
    if (*row) NameServerRow(text, **row);
  };
  std::vector<TDebugCondition> warnings;
  mysql::TMySQLOutcome outcome;
  {
    std::lock_guard lock(client.Mutex());
    try {
      send(client, outcome);
    } catch (const mysql::EMyError& error) {
      if (failed && error.FromServer()) failed(outcome);
      // What the statement raised before its error is in the area when a handler takes it;
      // read before anything else reaches the server.
      std::vector<TDebugCondition> before = ReadConditionsBeforeError(client, error);
      std::string text = error.ErrorText();
      const bool routine_error = error.FromServer() && error.ErrorNumber() != kQueryInterrupted;
      if (routine_error) name_row(text);
      for (TDebugCondition& warning : before) {
        name_row(warning.Message);
        AddCondition(warning);
      }
      if (!routine_error) RaiseAsRoutineCondition(error);
      throw EDebuggerServerRuntimeError(error.ErrorNumber(), error.SqlState(), text);
    }
    if (outcome.warning_count > 0) warnings = ReadMySQLWarnings(client);
  }
  for (TDebugCondition& warning : warnings) {
    name_row(warning.Message);
    AddCondition(warning);
  }
  return outcome;
}

std::optional<std::int64_t> TDebugProcedureMySQL::ReadRowCounter(const std::string& read) {
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(&GetConnection()).Client();
  if (!client.IsMariaDB()) return std::nullopt;
  ApplySessionSettings();
  // The read again as the routine ran it (its error taken as the routine's handler took it),
  // then a store that notes the row: a note in every sql_mode.
  const std::string sql =
      "BEGIN NOT ATOMIC BEGIN DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END; " + read +
      "\n; END; BEGIN DECLARE `quelmo row` DECIMAL(2,1); DECLARE `quelmo note` TEXT; "
      "SET `quelmo row` = 0.25; GET DIAGNOSTICS CONDITION 1 `quelmo note` = MESSAGE_TEXT; "
      "SELECT `quelmo note`; END; END";
  mysql::TMySQLOutcome outcome;
  try {
    std::lock_guard lock(client.Mutex());
    outcome = client.Query(sql);
  } catch (const mysql::EMyError& error) {
    if (!error.FromServer() || error.ErrorNumber() == kQueryInterrupted) throw;
    return std::nullopt;
  }
  if (outcome.results.empty() || outcome.results.back().rows.size() != 1) return std::nullopt;
  const std::string note = outcome.results.back().rows[0].at(0).value_or("");
  const std::size_t at = note.rfind(" at row ");
  if (at == std::string::npos) return std::nullopt;
  std::int64_t row = 0;
  if (!TryTextToInt64(note.substr(at + 8), row)) return std::nullopt;
  return row;
}

std::string TDebugProcedureMySQL::ReadAgain(std::string_view text, std::string_view sql) {
  if (!XNR_AsMySQLConnection(&GetConnection()).Client().IsMariaDB() ||
      !ReadMySQLText(text, SqlMode)->ReadsOnly) {
    return {};
  }
  return std::string(sql);
}

void TDebugProcedureMySQL::CountEvaluation(const TMySQLVariableFrame& frame,
                                           std::string_view expression,
                                           std::string_view written) {
  if (HasTableSubquery(expression)) {
    RowCounter().Examined(
        ReadAgain(expression, frame.Wrap("SELECT " + std::string(written))), 1);
  }
  for (const std::string& called : ReadMySQLText(expression, SqlMode)->StoredCalls) {
    ServerRanRoutine(called, TXNR_ObjectType::Function);
  }
}

mysql::TMySQLOutcome TDebugProcedureMySQL::RunStatement(
    std::string_view sql, const std::function<void(const mysql::TMySQLOutcome&)>& failed) {
  return RunWith(
      sql,
      [sql](mysql::TMySQLClient& client, mysql::TMySQLOutcome& outcome) {
        client.QueryInto(sql, outcome);
      },
      failed);
}

mysql::TMySQLOutcome TDebugProcedureMySQL::RunPrepared(std::string_view sql,
                                                       const std::vector<TSqlValue>& params,
                                                       const TFailed& failed) {
  return RunWith(
      sql,
      [sql, &params](mysql::TMySQLClient& client, mysql::TMySQLOutcome& outcome) {
        mysql::TMySQLPreparedStatement statement(client);
        if (!statement.Prepare(sql)) {
          throw EDebuggerInternalError("The server cannot prepare: " + std::string(sql));
        }
        std::vector<mysql::TMySQLBindValue> binds;
        binds.reserve(params.size());
        for (const TSqlValue& value : params) binds.push_back(mysql::ValueToBind(value));
        statement.ExecuteInto(binds, outcome);
      },
      failed);
}

namespace {

// A cell of a result set the routine returns, as the server shows it: a BIT its bytes, a
// ZEROFILL number with its zeros (the prepared protocol sends it without).
TSqlValue ShownCell(const mysql::TMySQLColumn& column, const mysql::TMySQLCell& cell) {
  if (cell && column.type == MYSQL_TYPE_BIT) return TSqlValue::FromBytes(*cell);
  if (cell && (column.flags & ZEROFILL_FLAG) != 0 && mysql::IsIntegerType(column.type)) {
    const std::size_t width = column.length;
    return TSqlValue::FromText(
        cell->size() < width ? std::string(width - cell->size(), '0') + *cell : *cell);
  }
  return mysql::CellAsShown(column, cell);
}

// `shown`: the result sets go to the routine's caller; else their values are stored.
TDebugStatementResult StatementResult(const mysql::TMySQLOutcome& outcome, bool shown = false) {
  TDebugStatementResult result;
  result.AffectedRows = static_cast<std::int64_t>(outcome.affected_rows);
  for (const mysql::TMySQLResultSet& set : outcome.results) {
    TDebugResultSet& converted = result.ResultSets.emplace_back();
    for (const mysql::TMySQLColumn& column : set.columns)
      converted.ColumnNames.push_back(column.name);
    converted.Rows.reserve(set.rows.size());
    for (const mysql::TMySQLRow& row : set.rows) {
      std::vector<TSqlValue>& values = converted.Rows.emplace_back();
      values.reserve(row.size());
      for (std::size_t i = 0; i < row.size(); ++i) {
        values.push_back(shown ? ShownCell(set.columns[i], row[i])
                               : mysql::CellAsShown(set.columns[i], row[i]));
      }
    }
  }
  return result;
}

}  // namespace

TDebugStatementResult TDebugProcedureMySQL::RunDataStatement(std::string_view sql) {
  return StatementResult(RunStatement(sql));
}

TDebugStatementResult TDebugProcedureMySQL::RunResultStatement(std::string_view sql) {
  mysql::TMySQLOutcome outcome;
  RunShowingResults(outcome, [&](const TFailed& failed) { outcome = RunStatement(sql, failed); });
  return StatementResult(outcome, true);
}

void TDebugProcedureMySQL::RunShowingResults(mysql::TMySQLOutcome& outcome,
                                             const std::function<void(const TFailed&)>& run) {
  try {
    run([&outcome](const mysql::TMySQLOutcome& arrived) { outcome = arrived; });
  } catch (const EDebuggerServerRuntimeError&) {
    // The result sets that arrived before the error reach the caller, as the server's do.
    for (const TDebugResultSet& set : StatementResult(outcome, true).ResultSets) {
      DoOutputResults(set);
    }
    throw;
  }
}

TDebugStatementResult TDebugProcedureMySQL::RunCall(std::string_view sql,
                                                    const std::vector<TSqlValue>& params,
                                                    std::vector<TSqlValue>& out_values) {
  mysql::TMySQLOutcome outcome;
  RunShowingResults(outcome, [&](const TFailed& failed) {
    outcome = params.empty() ? RunStatement(sql, failed) : RunPrepared(sql, params, failed);
  });
  if (outcome.out_params && !outcome.out_params->rows.empty()) {
    const mysql::TMySQLResultSet& out = *outcome.out_params;
    for (std::size_t i = 0; i < out.columns.size(); ++i) {
      out_values.push_back(mysql::CellToValue(out.columns[i], out.rows[0][i]));
    }
  }
  return StatementResult(outcome, true);
}

std::optional<mysql::TMySQLResultSet> TDebugProcedureMySQL::SelectWithoutBlock(
    TMySQLVariableFrame& frame, std::string_view expression) {
  const std::optional<std::string> literal = frame.LiteralExpression(expression);
  if (!literal) return std::nullopt;
  ApplySessionSettings();
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(&GetConnection()).Client();
  mysql::TMySQLOutcome outcome;
  try {
    std::lock_guard lock(client.Mutex());
    client.QueryInto("SELECT " + *literal, outcome);
  } catch (const mysql::EMyError& error) {
    if (!error.FromServer() || error.ErrorNumber() == kQueryInterrupted) throw;
    // The block raises it again, its text naming the variables as the server names them.
    return std::nullopt;
  }
  // A condition's text may name a variable too: the block raises it.
  if (outcome.warning_count > 0) return std::nullopt;
  Assert(outcome.results.size() == 1 && outcome.results[0].rows.size() == 1,
         "An evaluation without its one row");
  return std::move(outcome.results[0]);
}

mysql::TMySQLResultSet TDebugProcedureMySQL::SelectRow(const std::string& sql) {
  mysql::TMySQLOutcome outcome = RunStatement(sql);
  Assert(outcome.results.size() == 1 && outcome.results[0].rows.size() == 1,
         "An evaluation without its one row");
  return std::move(outcome.results[0]);
}

std::optional<TSqlValue> TDebugProcedureMySQL::ClientLiteral(std::string_view expression) const {
  std::optional<TSqlValue> literal = MySQLLiteralValue(expression);
  if (literal && literal->Kind() == TSqlValueKind::Text && literal->AsText().empty() &&
      SqlModeHas(SqlMode, "EMPTY_STRING_IS_NULL")) {
    return TSqlValue::Null();
  }
  return literal;
}

TSqlValue TDebugProcedureMySQL::Evaluate(std::string_view text, const TDebugDatatype* type) {
  const std::string_view expression = ExpressionText(text);
  if (auto literal = ClientLiteral(expression)) return std::move(*literal);
  const std::size_t earlier = StatementConditionCount();
  TMySQLVariableFrame frame(*this);
  // A text for a variable of a character set other than Unicode, in that very character set,
  // reaches it as its bytes (its text may not convert back to them); evaluated once.
  std::optional<TTextCollation> own_bytes;
  if (type != nullptr) {
    own_bytes = EffectiveCollation(*type, *this);
    if (!KeepsOwnBytes(*type, *own_bytes)) own_bytes.reset();
  }
  if (!own_bytes) {
    if (auto plain = SelectWithoutBlock(frame, expression)) {
      return mysql::CellToValue(plain->columns[0], plain->rows[0][0]);
    }
  }
  const std::string written = frame.Expression(expression);
  CountEvaluation(frame, expression, written);
  const mysql::TMySQLResultSet row =
      SelectRow(frame.Wrap(own_bytes ? "SELECT q.c, CHARSET(q.c), BINARY q.c FROM (SELECT (" +
                                           written + ") AS c) AS q"
                                     : "SELECT " + written));
  // A store under a strict sql_mode turns the evaluation's warnings into the error (notes stay).
  if (type != nullptr && IsStrictSqlMode(SqlMode)) {
    for (std::size_t i = earlier; i < StatementConditionCount(); ++i) {
      const TDebugCondition warning = Diagnostics[i].Condition;
      if (warning.Level != TDebugConditionLevel::Warning) continue;
      Diagnostics.resize(earlier);
      throw EDebuggerServerRuntimeError(warning.Number, warning.SqlState, warning.Message);
    }
  }
  const mysql::TMySQLRow& cells = row.rows[0];
  if (own_bytes && cells[1] == std::string(own_bytes->CharacterSet) && cells[2]) {
    return TSqlValue::FromBytes(*cells[2]);
  }
  return mysql::CellToValue(row.columns[0], cells[0]);
}

TDebugTruth TDebugProcedureMySQL::EvaluateCondition(std::string_view text) {
  TMySQLVariableFrame frame(*this);
  if (UsesFoundRows() && HasTableSubquery(ExpressionText(text)) &&
      XNR_AsMySQLConnection(&GetConnection()).Client().IsMariaDB()) {
    // The subquery's count is what FOUND_ROWS() reads next, which a SELECT around the condition
    // would replace: the server's own IF takes it, and its truth stands for its value.
    const std::string written = frame.Expression(ExpressionText(text));
    CountEvaluation(frame, ExpressionText(text), written);
    const std::string test = "IF (" + written +
                             ") THEN SELECT 1, FOUND_ROWS(); ELSE SELECT 0, FOUND_ROWS(); END IF";
    std::string sql = frame.Wrap(test);
    if (sql == test) sql = "BEGIN NOT ATOMIC " + test + "; END";
    const mysql::TMySQLOutcome outcome = RunStatement(sql);
    Assert(!outcome.results.empty() && outcome.results.back().rows.size() == 1,
           "A condition without its row");
    const mysql::TMySQLRow& row = outcome.results.back().rows[0];
    AfterRowsSelected(std::stoll(row.at(1).value_or("0")));
    const bool truth = row.at(0) == "1";
    return {TSqlValue::FromInt64(truth ? 1 : 0), truth};
  }
  if (auto plain = SelectWithoutBlock(frame, ExpressionText(text))) {
    // A number is true when it is not zero, NULL is not; the truth of anything else is the
    // server's.
    TSqlValue value = mysql::CellToValue(plain->columns[0], plain->rows[0][0]);
    if (auto truth = NumberTruth(value)) return {std::move(value), *truth};
  }
  // Value and truth of one evaluation: a condition calling a function calls it once.
  const std::string written = frame.Expression(ExpressionText(text));
  CountEvaluation(frame, ExpressionText(text), written);
  const mysql::TMySQLResultSet row =
      SelectRow(frame.Wrap("SELECT q.c, q.c IS TRUE FROM (SELECT (" + written + ") AS c) AS q"));
  return {mysql::CellToValue(row.columns[0], row.rows[0][0]), row.rows[0][1] == "1"};
}

std::pair<TSqlValue, int> TDebugProcedureMySQL::EvaluateSimpleCase(
    std::string_view value, const std::vector<std::string>& whens) {
  TMySQLVariableFrame frame(*this);
  std::string choice = "0";
  if (!whens.empty()) {
    choice = "CASE";
    for (std::size_t i = 0; i < whens.size(); ++i) {
      const std::string written = frame.Expression(ExpressionText(whens[i]));
      CountEvaluation(frame, ExpressionText(whens[i]), written);
      choice += " WHEN q.v = (" + written + ") THEN " + std::to_string(i + 1);
    }
    choice += " ELSE 0 END";
  }
  const std::string written = frame.Expression(ExpressionText(value));
  CountEvaluation(frame, ExpressionText(value), written);
  const mysql::TMySQLResultSet row = SelectRow(
      frame.Wrap("SELECT q.v, " + choice + " FROM (SELECT (" + written + ") AS v) AS q"));
  const int index = std::stoi(row.rows[0][1].value_or("0")) - 1;
  return {mysql::CellToValue(row.columns[0], row.rows[0][0]), index};
}

void TDebugProcedureMySQL::AssignUserVariable(std::string_view name, std::string_view expression) {
  const std::string_view bare = name.starts_with('@') ? name.substr(1) : name;
  TMySQLVariableFrame frame(*this);
  const std::string written = frame.Expression(ExpressionText(expression));
  CountEvaluation(frame, ExpressionText(expression), written);
  RunStatement(frame.Wrap("SET @" + QuoteMySQLIdentifier(bare) + " = " + written));
}

void TDebugProcedureMySQL::AssignExpression(TDebugVariable& variable, std::string_view text) {
  // The server refuses the statement before it evaluates anything.
  if (variable.UnknownColumn) RaiseUnknownRowColumn(variable);
  const std::string_view expression = ExpressionText(text);
  // SET v = DEFAULT stores the declared default again, NULL where there is none.
  if (!variable.IsRowVariable && SameTextAscii(expression, "DEFAULT")) {
    AssignExpression(variable, variable.DefaultText.empty() ? "NULL" : variable.DefaultText);
    return;
  }
  TMySQLVariableFrame frame(*this);
  if (!frame.Holds(variable) || ClientLiteral(expression)) {
    try {
      TDebugProcedure::AssignExpression(variable, text);
    } catch (const EDebuggerServerRuntimeError& error) {
      // A trigger's NEW.col, named as its column.
      if (variable.IsRowVariable && !variable.TypeText.empty()) {
        RaiseRowStore(error, expression, variable,
                      variable.Name.substr(variable.Name.find('.') + 1));
      }
      throw;
    }
    return;
  }
  // Where the value stores as it is, the server's SET would store just that; anything it would
  // convert, the SET in the block converts.
  if (auto plain = SelectWithoutBlock(frame, expression)) {
    const TSqlValue value = mysql::CellToValue(plain->columns[0], plain->rows[0][0]);
    if (auto stored = StoredValueWithoutServer(variable, value,
                                               EffectiveCollation(variable, *this), SqlMode)) {
      variable.Value = std::move(*stored);
      return;
    }
  }
  const std::string value = frame.Expression(expression);
  if (frame.NameTakenBesides(variable)) {
    TDebugProcedure::AssignExpression(variable, text);
    return;
  }
  frame.Add(variable);
  std::vector<TDebugVariable*> targets = {&variable};
  // A stored function with OUT or INOUT parameters (MariaDB) hands values back to the variables
  // passed there: every variable the value reads is read back.
  if (CallsFunctionWithOutParameters(expression)) {
    for (const TDebugVariable* read : frame.Variables()) {
      TDebugVariable* found = FindVariable(read->Name);
      if (found == read && found != &variable) targets.push_back(found);
    }
  }
  CountEvaluation(frame, expression, value);
  // Its messages name the routine's row; a stored function's own errors name its own, which
  // the block leaves as they are.
  TStoreRow store_row;
  if (ReadMySQLText(expression, SqlMode)->StoredCalls.empty()) {
    store_row = [this, &variable] { return StoreRow(variable, TDebugStoreKind::Assignment); };
  }
  // A subquery on a table leaves its count for FOUND_ROWS(); any other SET leaves it alone.
  const bool counts_rows = HasTableSubquery(expression);
  const mysql::TMySQLRow row =
      StoreByServer(frame, "SET " + QuoteMySQLIdentifier(variable.Name) + " = " + value, targets,
                    counts_rows ? ", FOUND_ROWS()" : "", nullptr, store_row);
  if (counts_rows) AfterRowsSelected(std::stoll(row.at(0).value_or("0")));
}

void TDebugProcedureMySQL::LoadFunctionsWithOutParameters() {
  if (out_functions_->Loaded) return;
  out_functions_->Names = ReadFunctionsWithOutParameters();
  out_functions_->Loaded = true;
}

bool TDebugProcedureMySQL::CallsFunctionWithOutParameters(std::string_view expression) {
  for (const std::string& called : ReadMySQLText(expression, SqlMode)->CalledNames) {
    LoadFunctionsWithOutParameters();
    // db.f( names f; the schema is not compared.
    std::string_view written = called;
    if (const std::size_t dot = written.rfind('.'); dot != std::string_view::npos) {
      written.remove_prefix(dot + 1);
    }
    const std::string name = DequoteIfEnclosed(written, '`');
    if (std::any_of(out_functions_->Names.begin(), out_functions_->Names.end(),
                    [&](const std::string& known) { return SameTextAscii(known, name); })) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> TDebugProcedureMySQL::ReadFunctionsWithOutParameters() {
  TXNR_MySQLConnection& connection = XNR_AsMySQLConnection(&GetConnection());
  if (!connection.Client().IsMariaDB()) return {};
  const std::string schema =
      SchemaName.empty() ? "DATABASE()" : connection.LiteralWriter().Text(SchemaName);
  const mysql::TMySQLOutcome read = connection.Client().Query(
      "SELECT DISTINCT SPECIFIC_NAME FROM information_schema.PARAMETERS WHERE SPECIFIC_SCHEMA = "
      "BINARY " +
      schema + " AND ROUTINE_TYPE = 'FUNCTION' AND PARAMETER_MODE IN ('OUT', 'INOUT')");
  std::vector<std::string> names;
  for (const mysql::TMySQLRow& row : read.results.at(0).rows) names.push_back(row.at(0).value_or(""));
  return names;
}

TSqlValue TDebugProcedureMySQL::EvaluateArgument(std::string_view text,
                                                 const TDebugVariable& parameter) {
  try {
    return Evaluate(text, &parameter);
  } catch (const EDebuggerServerRuntimeError& error) {
    RaiseRowStore(error, text, parameter, parameter.Name);
    throw;
  }
}

void TDebugProcedureMySQL::RaiseRowStore(const EDebuggerServerRuntimeError& error,
                                         std::string_view text, const TDebugVariable& target,
                                         const std::string& name) {
  if (error.ErrorNumber() != kOperandColumns ||
      !XNR_AsMySQLConnection(&GetConnection()).Client().IsMariaDB()) {
    return;
  }
  // A row where one value stands: the store fails, as the server words it when it stores the
  // value into a variable declared as the target.
  TMySQLVariableFrame frame(*this);
  const std::string store = "BEGIN DECLARE " + QuoteMySQLIdentifier(name) + " " +
                            target.TypeText + "; SET " + QuoteMySQLIdentifier(name) + " = " +
                            frame.Expression(ExpressionText(text)) + "; END";
  std::string sql = frame.Wrap(store);
  if (sql == store) sql = "BEGIN NOT ATOMIC " + store + "; END";
  try {
    RunStatement(sql);
  } catch (const EDebuggerServerRuntimeError& stored) {
    throw EDebuggerServerRuntimeError(stored.ErrorNumber(), stored.SqlState(),
                                      StoreText(target, stored.ErrorText()));
  }
}

std::optional<TDebugProcedure::TSelectIntoCounts> TDebugProcedureMySQL::SelectIntoByServer(
    std::string_view text, std::size_t into_at, std::span<const TVariableReference> references,
    std::span<TDebugVariable* const> targets, std::string& executed_sql) {
  TMySQLVariableFrame frame(*this);
  std::string into = " INTO ";
  for (const TDebugVariable* target : targets) {
    if (target == nullptr || !frame.Holds(*target)) return std::nullopt;
    if (into.size() > 6) into += ", ";
    into += QuoteMySQLIdentifier(target->Name);
  }
  into += ' ';
  std::vector<TVariableReference> moved(references.begin(), references.end());
  for (TVariableReference& reference : moved) {
    if (reference.Begin < into_at) continue;
    reference.Begin += into.size();
    reference.End += into.size();
  }
  const std::string written =
      std::string(text.substr(0, into_at)) + into + std::string(text.substr(into_at));
  const std::string statement = frame.Statement(written, moved);
  for (TDebugVariable* target : targets) {
    if (frame.NameTakenBesides(*target)) return std::nullopt;
    frame.Add(*target);
  }
  BeginTableStatement(text);
  // Sent again for the row counter, the SELECT stores into the block's own variables, which
  // hold the values it read.
  const std::string read = UsesTables(text) ? frame.Wrap(statement) : std::string();
  const auto count = [&](std::int64_t rows) { CountRows(text, rows, read); };
  mysql::TMySQLRow row;
  try {
    row = StoreByServer(frame, statement, targets, ", ROW_COUNT(), FOUND_ROWS()", &executed_sql);
  } catch (const EDebuggerServerRuntimeError& error) {
    if (!FailsBeforeEvaluation(error)) count(0);
    throw;
  }
  DropStatementConditions(IsDeprecatedIntoPlacement);
  const TSelectIntoCounts counts{std::stoll(row.at(0).value_or("0")),
                                 std::stoll(row.at(1).value_or("0"))};
  count(counts.RowCount);
  return counts;
}

mysql::TMySQLRow TDebugProcedureMySQL::StoreByServer(const TMySQLVariableFrame& frame,
                                                     std::string_view statement,
                                                     std::span<TDebugVariable* const> targets,
                                                     std::string_view more, std::string* sent,
                                                     const TStoreRow& store_row) {
  std::string names;
  for (const TDebugVariable* target : targets) {
    if (!names.empty()) names += ", ";
    names += ReadBackColumns(QuoteMySQLIdentifier(target->Name), *target,
                             EffectiveCollation(*target, *this));
  }
  // A failing store leaves its targets as the server does (the failing one NULL, the earlier
  // ones stored): the handler reads them, then passes the error on.
  const std::string sql = frame.Wrap("BEGIN DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN SELECT " +
                                     names + "; RESIGNAL; END; " + std::string(statement) +
                                     "\n; END; SELECT " + names + std::string(more));
  if (sent != nullptr) *sent = sql;
  std::size_t read_columns = 0;
  auto take = [this, &targets, &read_columns](const mysql::TMySQLOutcome& outcome) {
    if (outcome.results.empty() || outcome.results.back().rows.size() != 1) return;
    const mysql::TMySQLResultSet& read = outcome.results.back();
    read_columns = 0;
    for (TDebugVariable* target : targets) {
      if (read_columns >= read.columns.size()) break;
      target->Value =
          ReadBackValue(read, read_columns, *target, EffectiveCollation(*target, *this));
    }
  };
  const mysql::TMySQLOutcome outcome = RunWith(
      sql, [&sql](mysql::TMySQLClient& client, mysql::TMySQLOutcome& into) {
        client.QueryInto(sql, into);
      },
      take, store_row);
  Assert(!outcome.results.empty() && outcome.results.back().rows.size() == 1,
         "A store without the row of its targets");
  take(outcome);
  const mysql::TMySQLRow& row = outcome.results.back().rows[0];
  return mysql::TMySQLRow(row.begin() + static_cast<std::ptrdiff_t>(read_columns), row.end());
}

bool TDebugProcedureMySQL::FailsBeforeEvaluation(const EDebuggerServerRuntimeError& error) const {
  return IsErrorBeforeEvaluation(error.ErrorNumber());
}

bool TDebugProcedureMySQL::IsStrictMode() const {
  return IsStrictSqlMode(SqlMode);
}

bool TDebugProcedureMySQL::HasStoredRoutine(const std::string& schema, const std::string& name,
                                            bool function) {
  // Read once per run, kept by the run's outermost instance.
  TDebugProcedure* outermost = this;
  while (outermost->CallerProcedure != nullptr) outermost = outermost->CallerProcedure;
  auto* owner = dynamic_cast<TDebugProcedureMySQL*>(outermost);
  if (owner == nullptr) owner = this;
  auto found = owner->routine_names_.find(schema);
  if (found == owner->routine_names_.end()) {
    TXNR_MySQLConnection& connection = XNR_AsMySQLConnection(&GetConnection());
    const mysql::TMySQLOutcome read = connection.Client().Query(
        "SELECT ROUTINE_TYPE, ROUTINE_NAME FROM information_schema.ROUTINES WHERE BINARY "
        "ROUTINE_SCHEMA = " +
        connection.LiteralWriter().Text(schema) + " LIMIT 18446744073709551615");
    std::vector<std::string> names;
    for (const mysql::TMySQLRow& row : read.results.at(0).rows) {
      names.push_back(row.at(0).value_or("") + " " + LowerAscii(row.at(1).value_or("")));
    }
    found = owner->routine_names_.emplace(schema, std::move(names)).first;
  }
  const std::string wanted = (function ? "FUNCTION " : "PROCEDURE ") + LowerAscii(name);
  return std::find(found->second.begin(), found->second.end(), wanted) != found->second.end();
}

unsigned TDebugProcedureMySQL::RoutineTraits() {
  if (!traits_) traits_ = MySQLRoutineTraits(*this);
  return *traits_;
}

TInterpretedDebugStatement* TMySQLDebugReraiseExceptionStatement::Step() {
  TDebugProcedure& root = Root();
  TDebugExceptionHandler* handler = FindEnclosingHandler();
  root.BeginStatement(this);
  TDebugRaisedCondition condition;
  if (handler == nullptr) {
    condition.Condition = {TDebugConditionLevel::Error, kResignalOutsideHandler, "0K000",
                           "RESIGNAL when handler not active"};
    return Signal(condition, "RESIGNAL");
  }
  try {
    if (Expression.empty()) {
      condition = handler->Activation;
      // The raised condition joins the area; the handled ones leave it when the handler ends.
      root.AppendToDiagnostics();
    } else {
      // A new SQLSTATE keeps the handled condition's text, and the area for good: the new
      // condition joins the handled one (put back when a statement since emptied the area).
      condition = NewCondition(SignalledValue().SqlState);
      condition.Condition.Message = handler->Activation.Condition.Message;
      handler->KeepHandledConditions();
      root.JoinDiagnostics(handler->Activation);
    }
    ApplyItems(condition);
  } catch (const EDebuggerServerRuntimeError& error) {
    return root.HandleException(error, this);
  }
  Message = condition.Condition.Message;
  SQLState = condition.Condition.SqlState;
  ErrorCode = std::to_string(condition.Condition.Number);
  if (!Expression.empty()) ExceptionName = Expression;
  return Signal(condition, ExceptionName.empty() ? "RESIGNAL" : ExceptionName);
}

}  // namespace quelmo
