#include "mysql_diff_debugger.h"

#include <algorithm>
#include <stdexcept>

#include "db/connection.h"
#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_value_conversion.h"
#include "debugger/call_stack.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "debugger/debug_routines.h"
#include "debugger/debug_watch_values.h"
#include "debugger/mysql/mysql_variable_literal.h"
#include "debugger/mysql/parser/parser_registration.h"
#include "schema/mysql/mysql_identifier.h"

namespace quelmo::test {

namespace {

// "Operand should contain 1 column(s)".
constexpr int kOperandColumnsError = 1241;

bool IsOutput(const TDebugVariable& variable) {
  return variable.Kind == TDebugVariableKind::Out || variable.Kind == TDebugVariableKind::InOut;
}

// Declared order: parameters by position, a function's result (position 0) last.
std::vector<TDebugVariable*> InDeclaredOrder(const TDebugVariableList& variables) {
  std::vector<TDebugVariable*> parameters;
  for (const auto& variable : variables) {
    if (variable->Kind == TDebugVariableKind::FunctionResult || variable->Position > 0) {
      parameters.push_back(variable.get());
    }
  }
  std::ranges::stable_sort(parameters, [](const TDebugVariable* a, const TDebugVariable* b) {
    const auto place = [](const TDebugVariable* v) {
      return v->Kind == TDebugVariableKind::FunctionResult ? INT32_MAX : v->Position;
    };
    return place(a) < place(b);
  });
  return parameters;
}

}  // namespace

TMySQLDiffDebugger::TMySQLDiffDebugger(TXNR_Connection& connection)
    : connection_(connection), transaction_(connection.CreateTransaction()) {
  debugger_.Transaction = transaction_.get();
  debugger_.OnOutputResults = [this](TDebugProcedure*, TDebugProcedure*,
                                     const TDebugResultSet& result) {
    TDiffResultSet& set = result_sets_.emplace_back();
    set.Columns = result.ColumnNames;
    for (const auto& row : result.Rows) {
      auto& values = set.Rows.emplace_back();
      for (const TSqlValue& value : row) values.push_back(DiffValueOf(value));
    }
  };
}

TMySQLDiffDebugger::~TMySQLDiffDebugger() {
  try {
    if (debugger_.Executing) debugger_.AbortExecute();
    debugger_.StopDebugger();
  } catch (const std::exception&) {
    // A killed connection: the server rolled back.
  }
}

void TMySQLDiffDebugger::Prepare(const TDiffRoutine& routine) {
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(&connection_).Client();
  caller_sql_mode_ =
      client.Query("SELECT @@SESSION.sql_mode").results.at(0).rows.at(0).at(0).value_or("");
  routine_ = (routine.IsFunction ? "FUNCTION " : "PROCEDURE ") + routine.Schema + "." + routine.Name;
  try {
    debugger_.PrepareRoutine(routine.Schema, routine.Name, routine.IsFunction);
  } catch (const std::exception& error) {
    throw std::runtime_error(error.what());
  }
  RaiseParseErrors(debugger_.OuterProcedure, "routine");
}

bool TMySQLDiffDebugger::SetTraceIntoCalls(bool on) {
  SetTraceIntoCallsOption(debugger_, on);
  return true;
}

void TMySQLDiffDebugger::SetStartArguments(const std::vector<std::string>& arguments) {
  argument_error_.reset();
  std::vector<TDebugVariable*> parameters;
  for (TDebugVariable* parameter : InDeclaredOrder(debugger_.StartCallStackItem->Variables)) {
    if (parameter->Kind != TDebugVariableKind::FunctionResult) parameters.push_back(parameter);
  }
  if (parameters.size() != arguments.size()) {
    argument_error_ = TDiffError{1318, "42000",
                                 "Incorrect number of arguments for " + routine_ + "; expected " +
                                     std::to_string(parameters.size()) + ", got " +
                                     std::to_string(arguments.size())};
    return;
  }
  std::vector<std::pair<TDebugVariable*, std::string>> read;  // the parameters that take a value
  std::string select;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i]->Kind == TDebugVariableKind::Out || arguments[i].empty()) continue;
    select += (read.empty() ? "SELECT " : ", ") + arguments[i];
    read.emplace_back(parameters[i], arguments[i]);
  }
  if (read.empty()) return;
  // The arguments are the caller's expressions, evaluated in the caller's session as the CALL
  // evaluates them, then stored as the server stores an argument.
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(&connection_).Client();
  debugger_.OuterProcedure->BeginStartValues();
  try {
    const mysql::TMySQLOutcome outcome = client.Query(select);
    const mysql::TMySQLResultSet& row = outcome.results.at(0);
    std::vector<TSqlValue> values;
    for (std::size_t i = 0; i < read.size(); ++i) {
      values.push_back(OwnBytesArgument(*read[i].first, read[i].second)
                           .value_or(mysql::CellToValue(row.columns.at(i), row.rows.at(0).at(i))));
    }
    for (std::size_t i = 0; i < read.size(); ++i) {
      AssignDebugVariable(*debugger_.OuterProcedure, *read[i].first, values[i], caller_sql_mode_,
                          TDebugStoreKind::OutermostArgument);
    }
  } catch (const mysql::EMyError& error) {
    if (!error.FromServer()) throw;
    argument_error_ = ArgumentError(error, read);
  } catch (const EDebuggerServerRuntimeError& error) {  // an argument that does not fit
    argument_error_ = TDiffError{error.ErrorNumber(), error.SqlState(), error.ErrorText()};
  }
}

std::optional<TSqlValue> TMySQLDiffDebugger::OwnBytesArgument(const TDebugVariable& parameter,
                                                              const std::string& expression) {
  const TTextCollation collation = EffectiveCollation(parameter, *debugger_.OuterProcedure);
  if (!KeepsOwnBytes(parameter, collation)) return std::nullopt;
  // A text in the parameter's own character set reaches it as its bytes, unconverted (cp932
  // 0xED40 would come back from UTF-8 as 0xFA5C).
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(&connection_).Client();
  const mysql::TMySQLRow row =
      client.Query("SELECT CHARSET(" + expression + "), BINARY (" + expression + ")")
          .results.at(0)
          .rows.at(0);
  if (row.at(0) != std::string(collation.CharacterSet) || !row.at(1)) return std::nullopt;
  return TSqlValue::FromBytes(*row.at(1));
}

TDiffError TMySQLDiffDebugger::ArgumentError(
    const mysql::EMyError& error, const std::vector<std::pair<TDebugVariable*, std::string>>& read) {
  TDiffError argument{static_cast<unsigned>(error.ErrorNumber()), error.SqlState(),
                      error.ErrorText()};
  if (error.ErrorNumber() == kOperandColumnsError) {
    // A row where one value stands: the CALL fails storing it into its parameter. The server
    // words that itself when a block of its own stores the argument into a variable declared
    // as the parameter is.
    mysql::TMySQLClient& client = XNR_AsMySQLConnection(&connection_).Client();
    for (const auto& [parameter, expression] : read) {
      const std::string name = QuoteMySQLIdentifier(parameter->Name);
      try {
        client.Query("BEGIN NOT ATOMIC DECLARE " + name + " " + parameter->TypeText + "; SET " +
                     name + " = " + expression + "; END");
      } catch (const mysql::EMyError& stored) {
        if (!stored.FromServer()) throw;
        return TDiffError{static_cast<unsigned>(stored.ErrorNumber()), stored.SqlState(),
                          stored.ErrorText()};
      }
    }
    return argument;
  }
  // The server names the clause an argument stands in: a CALL's are read in 'CALL', where the
  // driver's own SELECT reads them in 'SELECT' (as a function's call does).
  constexpr std::string_view kSelectClause = " in 'SELECT'";
  if (routine_.starts_with("PROCEDURE ") && argument.Message.ends_with(kSelectClause)) {
    argument.Message.resize(argument.Message.size() - kSelectClause.size());
    argument.Message += " in 'CALL'";
  }
  return argument;
}

void TMySQLDiffDebugger::Reset(const std::string& call_text) {
  result_sets_.clear();  // an earlier run's
  debugger_.OuterProcedure->CallText = call_text;
  // Outside a run the routine itself answers: nothing of that may reach the run.
  Probe();
  debugger_.ResetExecute();
  // The driver's last statement before the start on both sides is a SET: ROW_COUNT() 0.
  debugger_.RunningInstance->SetSpecialVariable("ROW_COUNT", 0);
}

TDiffRunEnd TMySQLDiffDebugger::RunToEnd(std::int64_t max_steps) {
  if (argument_error_) return TDiffRunEnd::Finished;
  if (!probes_.empty()) return RunProbing(max_steps);
  debugger_.StepLimit = max_steps > 0 ? static_cast<std::uint64_t>(max_steps) : 0;
  debugger_.Run(kRunToEnd);
  if (debugger_.IsFinished()) return TDiffRunEnd::Finished;
  if (debugger_.StepLimit > 0 && debugger_.StepsTaken() >= debugger_.StepLimit) {
    return TDiffRunEnd::StepLimit;
  }
  return TDiffRunEnd::Interrupted;
}

void TMySQLDiffDebugger::Probe() {
  if (probes_.empty()) return;
  debugger_.Probe([&] {
    EvaluateForCurrentFrame(debugger_, [&](TDebugProcedure* evaluator, TCallStackItem* frame) {
      for (const std::string& probe : probes_) {
        WatchValueText(evaluator, probe);
        EvaluateInFrame(evaluator, frame, probe);
      }
    });
  });
}

TDiffRunEnd TMySQLDiffDebugger::RunProbing(std::int64_t max_steps) {
  // One step per run, as the run would take it (tracing as set), the probes after each.
  for (;;) {
    Probe();
    const std::uint64_t taken = debugger_.StepsTaken();
    if (max_steps > 0 && taken >= static_cast<std::uint64_t>(max_steps)) {
      return TDiffRunEnd::StepLimit;
    }
    debugger_.StepLimit = taken + 1;
    debugger_.Run(kRunToEnd);
    if (debugger_.IsFinished()) return TDiffRunEnd::Finished;
    if (debugger_.StepsTaken() < debugger_.StepLimit) return TDiffRunEnd::Interrupted;
  }
}

void TMySQLDiffDebugger::Abort() {
  if (debugger_.Executing) debugger_.AbortExecute();
}

std::vector<TDebugVariable*> TMySQLDiffDebugger::Parameters() const {
  TDebugProcedure* outermost = debugger_.OutermostInstance();
  if (outermost == nullptr) return {};
  return InDeclaredOrder(outermost->Variables);
}

std::optional<TDiffError> TMySQLDiffDebugger::RoutineError() const {
  if (argument_error_) return argument_error_;
  if (!debugger_.ExceptionPending()) return std::nullopt;
  const TExceptionInfo info = debugger_.GetExceptionInfo();
  return TDiffError{
      static_cast<unsigned>(std::stoul(info.ErrorCode.empty() ? "0" : info.ErrorCode)),
      info.SQLState, info.Message};
}

std::vector<std::pair<std::string, TSqlValue>> TMySQLDiffDebugger::OutValues() const {
  std::vector<std::pair<std::string, TSqlValue>> values;
  for (const TDebugVariable* variable : Parameters()) {
    if (IsOutput(*variable)) values.emplace_back(variable->Name, variable->Value);
  }
  return values;
}

TSqlValue TMySQLDiffDebugger::ReturnValue() const {
  for (const TDebugVariable* variable : Parameters()) {
    if (variable->Kind == TDebugVariableKind::FunctionResult) return variable->Value;
  }
  return {};
}

std::vector<TDiffCondition> TMySQLDiffDebugger::Warnings() const {
  TDebugProcedure* outermost = debugger_.OutermostInstance();
  if (outermost == nullptr) return {};
  if (outermost->RoutineObjectType() != TXNR_ObjectType::Procedure) {
    // A function's call hands its caller the conditions of the call, of storing the arguments
    // and of its RETURN, as a traced call's does; an error it ends with comes with the area of
    // the statement that raised it.
    std::vector<TDebugRaisedCondition> left = outermost->ArgumentConditions;
    const std::vector<TDebugRaisedCondition> last =
        debugger_.ExceptionPending() ? outermost->Diagnostics : outermost->ReturnConditions();
    left.insert(left.end(), last.begin(), last.end());
    return DiffConditionsOf(left);
  }
  // The CALL's own conditions (storing its arguments), then the procedure's area when its
  // statements changed it.
  std::vector<TDebugRaisedCondition> left = debugger_.OuterProcedure->Diagnostics;
  if (outermost->DiagnosticsGeneration() != outermost->CallAreaGeneration) {
    left.insert(left.end(), outermost->Diagnostics.begin(), outermost->Diagnostics.end());
  }
  return DiffConditionsOf(left);
}

void RaiseParseErrors(TDebugProcedure* root, const std::string& what) {
  auto* parsed = dynamic_cast<TInterpretedDebugProcedure*>(root);
  if (parsed == nullptr || !parsed->HasHintOfSeverity({TDebugMessageSeverity::Error})) return;
  std::string text = "The " + what + " does not parse:";
  for (const auto& [message, at] : parsed->Hints) {
    if (at == nullptr || at->MaxSeverity != TDebugMessageSeverity::Error) continue;
    text += " line " + std::to_string(at->Line + 1) + ": " + message;
  }
  throw std::runtime_error(text);
}

void SetTraceIntoCallsOption(TMySQLDebugger& debugger, bool on) {
  std::erase(debugger.Options, std::string("TRACE_INTO_CALLS"));
  if (on) debugger.Options.emplace_back("TRACE_INTO_CALLS");
}

std::vector<TDiffCondition> DiffConditionsOf(const std::vector<TDebugRaisedCondition>& area) {
  std::vector<TDiffCondition> conditions;
  for (const TDebugRaisedCondition& raised : area) {
    const TDebugCondition& condition = raised.Condition;
    const char* level = condition.Level == TDebugConditionLevel::Error  ? "Error"
                        : condition.Level == TDebugConditionLevel::Note ? "Note"
                                                                        : "Warning";
    conditions.push_back({level, condition.Number});
  }
  return conditions;
}

std::vector<TDiffCondition> ReadServerConditions(mysql::TMySQLClient& client) {
  std::vector<TDiffCondition> conditions;
  const auto shown = client.Query("SHOW WARNINGS");
  for (const auto& row : shown.results.at(0).rows) {
    conditions.push_back(
        {row.at(0).value_or(""), static_cast<unsigned>(std::stoul(row.at(1).value_or("0")))});
  }
  return conditions;
}

std::unique_ptr<IDiffDebugger> CreateDiffDebugger(TXNR_Connection& connection) {
  // As start-up does: the roots parse their text with the routine parser.
  RegisterMySQLRoutineParser();
  return std::make_unique<TMySQLDiffDebugger>(connection);
}

}  // namespace quelmo::test
