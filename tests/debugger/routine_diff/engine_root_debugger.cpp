/*
 * Runs a routine statement by statement with the debugger engine and collects what it produced in
 * the types the comparison uses. Prepare must come first, since it builds and parses the root and
 * reads the session's settings; then come the start parameters, Reset, RunToEnd, the result
 * getters and finally Abort. An argument that cannot be stored is kept as the run's error, and no
 * statement is then stepped. Interrupt works beside a running step, through an atomic flag and a
 * second connection.
 */
#include "engine_root_debugger.h"

#include <stdexcept>

#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_error.h"
#include "debugger/data_statements.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_routines.h"
#include "debugger/mysql/mysql_declared_type.h"

namespace quelmo::test {

namespace {

mysql::TMySQLClient& ClientOf(TXNR_Connection& connection) {
  return XNR_AsMySQLConnection(&connection).Client();
}

// The at calls throw std::out_of_range when the query gives no result set, row or column, so an
// empty optional can only mean an SQL NULL.
std::optional<std::string> FirstCell(mysql::TMySQLClient& client, const std::string& sql) {
  const auto outcome = client.Query(sql);
  return outcome.results.at(0).rows.at(0).at(0);
}

}  // namespace

std::unique_ptr<TDebugProcedureMySQL> NewRoutineRoot(TXNR_Connection& connection,
                                                     const TDiffRoutine& routine) {
  auto root = std::make_unique<TDebugProcedureMySQL>();
  root->RoutineName = routine.Name;
  root->SchemaName = routine.Schema;
  root->Connection = &connection;
  root->SqlMode = routine.SqlMode;
  root->CollationConnection = routine.CollationConnection;
  // These two variables follow the connection's default database, so the routine's schema has to
  // be the default one for them to describe it.
  const auto outcome =
      ClientOf(connection).Query("SELECT @@character_set_database, @@collation_database");
  const auto& row = outcome.results.at(0).rows.at(0);
  root->DatabaseCharacterSet = row.at(0).value_or("");
  root->DatabaseCollation = row.at(1).value_or("");
  for (const TDiffParameter& parameter : routine.Parameters) {
    TDebugVariable& variable = root->AddVariable();
    // Assigns only the data type part of the variable; the name and kind are filled in separately
    // below.
    static_cast<TDebugDatatype&>(variable) = MySQLDeclaredType(parameter.TypeText);
    variable.Name = parameter.Name;
    variable.Kind = parameter.Kind;
  }
  return root;
}

// The connection is held by reference and must outlive this object; the options for the control
// connection are copied.
TEngineRootDiffDebugger::TEngineRootDiffDebugger(TXNR_Connection& connection,
                                                 const mysql::TMySQLConnectOptions& control)
    : connection_(connection), control_(control) {}

void TEngineRootDiffDebugger::Prepare(const TDiffRoutine& routine) {
  root_ = NewRoutineRoot(connection_, routine);
  // Taken before the parse, while the root holds just the declared parameters, so an index here is
  // a parameter position. The pointers are valid as long as root_ lives. Nothing clears the list,
  // so one object prepares one routine.
  for (const auto& variable : root_->Variables) parameters_.push_back(variable.get());
  parse_ = FbDebug_ParseExecutionTree(*root_, routine.Body);
  if (parse_.ErrorCount() > 0) {
    std::string text = "The routine does not parse:";
    for (const TParserMessage& message : parse_.Messages) {
      if (message.Severity != TDebugMessageSeverity::Error) continue;
      text += " line " + std::to_string(message.Source.Line + 1) + ": " + message.Text;
    }
    throw std::runtime_error(text);
  }
  mysql::TMySQLClient& client = ClientOf(connection_);
  // Read before anything is stepped: Abort puts the mode and collation back, arguments are stored
  // under the caller's mode, and Interrupt needs the connection id to find the running statement.
  const auto session = client.Query(
      "SELECT @@SESSION.sql_mode, @@SESSION.collation_connection, "
      "CONNECTION_ID()");
  const auto& row = session.results.at(0).rows.at(0);
  caller_sql_mode_ = row.at(0).value_or("");
  caller_collation_ = row.at(1).value_or("");
  thread_id_ = std::stoul(row.at(2).value_or("0"));
  // The engine calls this for each result set the routine sends to the client. Capturing this is
  // sound because the atomic member keeps the object from being copied or moved, and root_ belongs
  // to it.
  root_->OnOutputResults = [this](TDebugProcedure&, const TDebugResultSet& result) {
    TDiffResultSet& set = result_sets_.emplace_back();
    set.Columns = result.ColumnNames;
    for (const auto& row : result.Rows) {
      auto& values = set.Rows.emplace_back();
      for (const TSqlValue& value : row) values.push_back(DiffValueOf(value));
    }
  };
}

void TEngineRootDiffDebugger::SetStartParameter(std::size_t index, const std::string& sql) {
  TDebugVariable& variable = *parameters_.at(index);
  // An OUT parameter starts without the caller's value, so its expression is not evaluated. After
  // the first argument that fails, the later ones are skipped and that error stands.
  if (variable.Kind == TDebugVariableKind::Out || argument_error_) return;
  try {
    // The caller's SQL mode applies, not the routine's, because arguments are converted before the
    // routine's own settings take effect.
    AssignDebugVariable(*root_, variable, root_->Evaluate(sql, &variable), caller_sql_mode_,
                        TDebugStoreKind::Argument);
  } catch (const EDebuggerServerRuntimeError& error) {  // an argument that does not fit
    argument_error_ = TDiffError{error.ErrorNumber(), error.SqlState(), error.ErrorText()};
  }
}

void TEngineRootDiffDebugger::Reset(const std::string& call_text) {
  root_->CallText = call_text;
  // A START TRANSACTION would commit the transaction that is open.
  mysql::TMySQLClient& client = ClientOf(connection_);
  if (!client.InTransaction()) client.Query("START TRANSACTION");
  // Set even when the transaction was already open, so Abort rolls back in both cases.
  started_ = true;
  // The driver's last statement before the start on both sides is a SET: ROW_COUNT() 0.
  root_->SetSpecialVariable("ROW_COUNT", 0);
  // The root itself is the first thing to step; RunToEnd goes on from here.
  current_ = root_.get();
}

// Each Step returns the statement to run next, or null after the last. The limit is checked before
// a step: with max_steps 3, a routine whose third step returns null counts as finished, while one
// that still has a statement gives StepLimit. EndRun is called only for a run that reached its
// end.
TDiffRunEnd TEngineRootDiffDebugger::RunToEnd(std::int64_t max_steps) {
  // A failed argument means the call never enters the routine. The run counts as finished, and
  // RoutineError then supplies the error.
  if (argument_error_) return TDiffRunEnd::Finished;
  while (current_ != nullptr) {
    if (pause_) return TDiffRunEnd::Interrupted;
    if (steps_ >= max_steps) return TDiffRunEnd::StepLimit;
    current_ = current_->Step();
    ++steps_;
  }
  root_->EndRun();
  return TDiffRunEnd::Finished;
}

void TEngineRootDiffDebugger::Interrupt() {
  // Set before the server is contacted, so no further step begins even if the kill fails or comes
  // too late.
  pause_ = true;
  // KILL QUERY ID hits only the statement running now; a finished one answers 1957.
  try {
    // A second connection is needed because the first is busy with the statement that is to be
    // stopped.
    mysql::TMySQLClient control;
    control.Connect(control_);
    // MAX always returns one row, and IFNULL turns it into 0 when the thread is not in the list,
    // so the lookup in FirstCell does not fail.
    const auto query_id = FirstCell(control,
                                    "SELECT IFNULL(MAX(QUERY_ID), 0) FROM "
                                    "information_schema.PROCESSLIST WHERE ID = " +
                                        std::to_string(thread_id_));
    control.Query("KILL QUERY ID " + query_id.value_or("0"));
  } catch (const mysql::EMyError&) {
    // Nothing running any more, or no way to reach the server: the pause stops the run.
  }
}

// Rolls back first, then restores the session settings that stepping may have changed. Clearing
// started_ keeps a second call from sending another ROLLBACK; the settings are simply set again.
void TEngineRootDiffDebugger::Abort() {
  mysql::TMySQLClient& client = ClientOf(connection_);
  if (started_) client.Query("ROLLBACK");
  started_ = false;
  client.Query(
      "SET SESSION sql_mode = " + connection_.ValueLiteral(TSqlValue::FromText(caller_sql_mode_)) +
      ", collation_connection = " +
      connection_.ValueLiteral(TSqlValue::FromText(caller_collation_)));
}

// An argument error comes first, since the routine was not stepped in that case. An exception
// without a code is reported as number 0, because stoul would throw on empty text.
std::optional<TDiffError> TEngineRootDiffDebugger::RoutineError() const {
  if (argument_error_) return argument_error_;
  if (!root_->HasException()) return std::nullopt;
  const TExceptionInfo& info = root_->ExceptionInfo;
  return TDiffError{
      static_cast<unsigned>(std::stoul(info.ErrorCode.empty() ? "0" : info.ErrorCode)),
      info.SQLState, info.Message};
}

// Keeps the declared order, which CompareSides relies on when it compares the two lists position
// by position.
std::vector<std::pair<std::string, TSqlValue>> TEngineRootDiffDebugger::OutValues() const {
  std::vector<std::pair<std::string, TSqlValue>> values;
  for (const TDebugVariable* variable : parameters_) {
    if (variable->Kind == TDebugVariableKind::Out || variable->Kind == TDebugVariableKind::InOut) {
      values.emplace_back(variable->Name, variable->Value);
    }
  }
  return values;
}

TSqlValue TEngineRootDiffDebugger::ReturnValue() const {
  for (const TDebugVariable* variable : parameters_) {
    if (variable->Kind == TDebugVariableKind::FunctionResult) return variable->Value;
  }
  // A procedure has no variable of kind FunctionResult and gives a default value.
  return {};
}

std::vector<TDiffCondition> TEngineRootDiffDebugger::Warnings() const {
  std::vector<TDiffCondition> warnings;
  for (const TDebugRaisedCondition& raised : root_->Diagnostics) {
    const TDebugCondition& condition = raised.Condition;
    // Errors are dropped here, so the list holds only warnings and notes. The level words must
    // match those used for the native side, because conditions are compared as text and code.
    if (condition.Level == TDebugConditionLevel::Error) continue;
    warnings.push_back(
        {condition.Level == TDebugConditionLevel::Note ? "Note" : "Warning", condition.Number});
  }
  return warnings;
}

std::unique_ptr<IDiffDebugger> CreateDiffDebugger(TXNR_Connection& connection,
                                                  const mysql::TMySQLConnectOptions& control) {
  return std::make_unique<TEngineRootDiffDebugger>(connection, control);
}

}  // namespace quelmo::test
