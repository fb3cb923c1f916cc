#include "routine_diff.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "db/connectivity_factory.h"
#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_connectivity.h"
#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_literal_writer.h"
#include "db/mysql/mysql_statement_cancel.h"
#include "debugger/mysql/mysql_debug_routines.h"
#include "debugger/mysql/mysql_debug_trigger.h"
#include "debugger/mysql/parser/routine_parser.h"
#include "diff_debugger.h"
#include "foundation/ascii_text.h"
#include "foundation/file_io.h"
#include "mysql_diff_debugger.h"
#include "routine_root.h"
#include "schema/database_session.h"
#include "schema/interface_list.h"
#include "schema/schema_interface_support.h"
#include "schema/schema_routine_interfaces.h"
#include "schema/mysql/mysql_identifier.h"
#include "schema/mysql/mysql_schema.h"
#include "table_state.h"
#include "trigger_diff_debugger.h"
#include "triggering_statement.h"
#include "value_render.h"

namespace quelmo::test {

namespace {

using Clock = std::chrono::steady_clock;

// A run that outlives its limit is interrupted; one that has not returned this long after that
// loses its connection.
constexpr std::chrono::seconds kKillGrace{2};
// A run whose interrupt the server refused (a SQL SECURITY DEFINER routine of another account
// runs as its definer, whose thread the driver's account may not kill) is given this long for
// the server's own statement time limit to end it; far above the normal, for a loaded machine.
constexpr std::chrono::seconds kServerLimitGrace{15};
// The driver's own questions (table checksums, a kill) give up on a server that does not answer
// for this long.
constexpr unsigned kControlTimeoutSeconds = 30;
// "Query execution was interrupted (max_statement_time exceeded)".
constexpr int kStatementTimeout = 1969;
// The server's own statement limit comes this long after the driver's, so the driver's interrupt
// is first wherever the server takes it: the server's limit is only for a refused interrupt. At
// the same moment the two race, and a handler of the routine may take the server's error.
constexpr double kServerLimitAfterSeconds = 1;

// How a run under the time limit ended. When the server did not answer the interrupt, the run's
// connection was cut and nothing more is asked of the server: `Silent` says why. `Refused`: the
// server's answer when it refused the interrupt.
struct TLimitedRun {
  bool Limited = false;
  std::string Silent;
  std::string Refused;
  std::string SilentMessage() const {
    return "The time limit was reached and the server did not answer the interrupt (" + Silent +
           "); the run's connection was cut.";
  }
  // `ended`: what ended the run that reached the limit.
  std::string LimitMessage(const std::string& ended) const {
    std::string text = "The time limit was reached; " + ended;
    if (!Refused.empty()) text += " (the server refused the interrupt: " + Refused + ")";
    return text + ".";
  }
};

std::int64_t MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string FirstCell(mysql::TMySQLClient& client, const std::string& sql) {
  return client.Query(sql).results.at(0).rows.at(0).at(0).value_or("");
}

// Runs `work` on a worker thread. At the limit `interrupt` is called. When the server does not
// answer it, `cut` (which cuts the run's connection without asking the server); when the worker
// has not returned kKillGrace later (kServerLimitGrace when the server refused the interrupt),
// `cut` and `kill` (which ends the session on the server). Then the worker is waited for. An
// exception of the worker is raised again only when the limit was not reached.
TLimitedRun RunUnderTimeLimit(const std::function<void()>& work, double seconds,
                              const std::function<void()>& interrupt,
                              const std::function<void()>& cut, const std::function<void()>& kill) {
  auto worker = std::async(std::launch::async, work);
  if (worker.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready) {
    worker.get();
    return {};
  }
  TLimitedRun limited{true, {}, {}};
  try {
    interrupt();
  } catch (const mysql::EMyError& error) {
    (error.FromServer() ? limited.Refused : limited.Silent) = error.ErrorText();
  } catch (const std::exception& error) {
    limited.Silent = error.what();
  }
  if (!limited.Silent.empty()) {
    cut();
  } else if (worker.wait_for(limited.Refused.empty() ? std::chrono::seconds(kKillGrace)
                                                     : kServerLimitGrace) !=
             std::future_status::ready) {
    cut();
    kill();
  }
  try {
    worker.get();
  } catch (const std::exception&) {
    // What the interruption caused.
  }
  return limited;
}

// The client library's own errors: the connection failed, not the routine.
bool IsConnectionError(const mysql::EMyError& error) {
  return !error.FromServer();
}

const char* SeverityName(TDebugMessageSeverity severity) {
  switch (severity) {
    case TDebugMessageSeverity::Hint:
      return "hint";
    case TDebugMessageSeverity::Warning:
      return "warning";
    case TDebugMessageSeverity::Error:
      return "error";
  }
  return "?";
}

// A call's arguments as both sides evaluate them: the statements before the call (OUT and INOUT
// arguments into user variables, then the SET the routine starts after), the argument list as
// written in the call, and each argument's expression for the debugger's start frame (an INOUT's
// user variable, none for an OUT).
struct TCallArguments {
  std::vector<std::string> Prelude;
  std::string Text;
  std::vector<std::string> Expressions;
  std::vector<std::string> OutVariables;  // of the OUT and INOUT parameters, in order
};

void RegisterDriverProducts() {
  XNR_RegisterMySQLConnectivity();
  RegisterMySQLSchemaType();
  RegisterMySQLDebugRoutines();
}

class TRoutineDiffRun {
 public:
  TRoutineDiffRun(const TDiffOptions& options, const mysql::TMySQLConnectOptions& server)
      : options_(options), server_(server) {
    RegisterDriverProducts();
    schema_connection_ = Connect();
    session_ = TXNR_DatabaseSession::Create(schema_connection_.get());
    database_ = session_->GetDatabase();
    schema_ = dynamic_cast<TMySQLSchema*>(database_->GetDefaultSchema());
    if (schema_ == nullptr) throw std::runtime_error("No MySQL schema for " + options.Schema + ".");
    mysql::TMySQLConnectOptions control = server_;
    control.timeout_seconds = kControlTimeoutSeconds;
    control_.Connect(control);
    try {
      control_.Query("SELECT @@max_statement_time");
      server_limits_statements_ = true;
    } catch (const mysql::EMyError& error) {
      if (!error.FromServer()) throw;  // else a server without it (MySQL)
    }
  }

  ~TRoutineDiffRun() {
    debugger_.reset();
    debugger_connection_.reset();
    database_.reset();
    session_.reset();
  }

  TDiffReport Compare();
  TDiffReport ParseOnly();

 private:
  std::unique_ptr<TXNR_Connection> Connect() const;
  mysql::TMySQLConnectOptions SideOptions() const;
  void CheckArguments() const;
  // The call's arguments as both sides take them.
  TCallArguments CallArguments(const mysql::TMySQLLiteralWriter& writer) const;
  // The parameters a call passes, in declared order.
  std::vector<const TDiffParameter*> CallParameters() const {
    std::vector<const TDiffParameter*> parameters;
    for (const TDiffParameter& parameter : routine_.Parameters) {
      if (parameter.Kind != TDebugVariableKind::FunctionResult) parameters.push_back(&parameter);
    }
    return parameters;
  }
  void RunSetup(mysql::TMySQLClient& client) const;
  // The schema's triggers of that name (without regard to case), or all when it is empty.
  std::vector<IXNR_Trigger*> Triggers(const std::string& name) const;
  // The trigger, its statement and its table; what the run cannot follow in cannot_follow_.
  void PrepareTrigger();
  // The table's triggers the statement fires, in the order they fire.
  std::vector<IXNR_Trigger*> FiringTriggers() const;
  // The side ended: its tables compared with how it found them, the counters put back.
  void AfterSide(TSideOutcome& side, const std::map<std::string, std::string>& before);
  TSideOutcome RunNatively();
  TSideOutcome RunDebugger();
  // Ends the side's session on the server, after its connection was cut.
  void Kill(const std::string& thread_id);
  // The server's own statement time limit in seconds, as SQL writes it.
  std::string TimeLimitSeconds() const;
  double ServerLimitSeconds() const;
  // "SET STATEMENT max_statement_time = N FOR ", which makes the server end a statement at the
  // time limit itself; empty on a server without the setting.
  std::string StatementTimeLimit() const {
    return server_limits_statements_
               ? "SET STATEMENT max_statement_time = " + TimeLimitSeconds() + " FOR "
               : std::string();
  }
  // The OUT and INOUT parameters in declared order.
  std::vector<const TDiffParameter*> OutParameters() const {
    std::vector<const TDiffParameter*> outs;
    for (const TDiffParameter& parameter : routine_.Parameters) {
      if (parameter.Kind == TDebugVariableKind::Out ||
          parameter.Kind == TDebugVariableKind::InOut) {
        outs.push_back(&parameter);
      }
    }
    return outs;
  }
  // Their declared types, then a function's result type when asked for.
  std::vector<std::string> OutTypes(bool with_result) const {
    std::vector<std::string> types;
    for (const TDiffParameter* parameter : OutParameters()) types.push_back(parameter->TypeText);
    if (with_result) types.push_back(routine_.Parameters.back().TypeText);
    return types;
  }
  // Qualified, so that a function named like a built-in one (pi) is the schema's own.
  std::string CallText(const std::string& arguments) const {
    return QuoteMySQLIdentifier(routine_.Schema) + "." + QuoteMySQLIdentifier(routine_.Name) +
           "(" + arguments + ")";
  }

  const TDiffOptions& options_;
  mysql::TMySQLConnectOptions server_;
  std::unique_ptr<TXNR_Connection> schema_connection_;
  // The debugger side, kept from the first of two runs (--rerun-after).
  std::unique_ptr<TXNR_Connection> debugger_connection_;
  std::unique_ptr<IDiffDebugger> debugger_;
  std::shared_ptr<TXNR_DatabaseSession> session_;
  std::shared_ptr<IXNR_Database> database_;
  TMySQLSchema* schema_ = nullptr;
  mysql::TMySQLClient control_;
  TDiffRoutine routine_;
  std::unique_ptr<TTableState> tables_;
  std::map<std::string, std::uint64_t> counters_;
  std::vector<std::string> setup_;
  // A side's server did not answer the interrupt at its time limit.
  bool server_silent_ = false;
  // The server has max_statement_time (MariaDB).
  bool server_limits_statements_ = false;
  // With --trigger.
  IXNR_Trigger* trigger_ = nullptr;
  TTriggeringStatement statement_;
  TTriggerTable trigger_table_;
  std::string cannot_follow_;
};

std::unique_ptr<TXNR_Connection> TRoutineDiffRun::Connect() const {
  auto connection = XNR_CreateConnection(ctMySQL);
  connection->SetServer(server_.host);
  connection->SetUserName(server_.user);
  connection->SetPassword(server_.password);
  connection->SetDatabase(options_.Schema);
  connection->Params().SetValue("PORT", std::to_string(server_.port));
  connection->Connect();
  return connection;
}

mysql::TMySQLConnectOptions TRoutineDiffRun::SideOptions() const {
  mysql::TMySQLConnectOptions options = server_;
  options.database = options_.Schema;
  return options;
}

void TRoutineDiffRun::CheckArguments() const {
  const std::vector<const TDiffParameter*> parameters = CallParameters();
  for (std::size_t i = 0; i < options_.Arguments.size(); ++i) {
    const bool out = options_.Arguments[i].ArgumentKind == TDiffArgument::Kind::Out;
    // A count that differs runs: the server's CALL refuses it, and so must the debugger's side.
    if (i >= parameters.size()) {
      if (out) throw EDiffUsageError("argument " + std::to_string(i + 1) + " has no parameter");
      continue;
    }
    const TDiffParameter& parameter = *parameters[i];
    if (out && parameter.Kind == TDebugVariableKind::In) {
      throw EDiffUsageError("the IN parameter " + parameter.Name + " takes a value, not out");
    }
    if (!out && parameter.Kind == TDebugVariableKind::Out) {
      throw EDiffUsageError("the OUT parameter " + parameter.Name + " takes out");
    }
  }
}

TCallArguments TRoutineDiffRun::CallArguments(const mysql::TMySQLLiteralWriter& writer) const {
  const std::vector<const TDiffParameter*> parameters = CallParameters();
  TCallArguments call;
  std::string set;
  for (std::size_t i = 0; i < options_.Arguments.size(); ++i) {
    const TDiffArgument& argument = options_.Arguments[i];
    const TDebugVariableKind kind =
        i < parameters.size() ? parameters[i]->Kind : TDebugVariableKind::In;
    if (!call.Text.empty()) call.Text += ", ";
    if (kind == TDebugVariableKind::In) {
      call.Text += argument.SqlText(writer);
      call.Expressions.push_back(argument.SqlText(writer));
      continue;
    }
    const std::string variable = "@quelmo_diff_" + std::to_string(i);
    const bool given = argument.ArgumentKind != TDiffArgument::Kind::Out;
    set += (set.empty() ? "SET " : ", ") + variable + " = " +
           (given ? argument.SqlText(writer) : "NULL");
    call.Text += variable;
    call.Expressions.push_back(kind == TDebugVariableKind::InOut ? variable : "");
    call.OutVariables.push_back(variable);
  }
  if (!set.empty()) call.Prelude.push_back(set);
  // The routine starts after a SET, on both sides: ROW_COUNT() 0, no conditions.
  call.Prelude.emplace_back("SET @quelmo_diff_start = 0");
  return call;
}

void TRoutineDiffRun::RunSetup(mysql::TMySQLClient& client) const {
  for (const std::string& statement : setup_) client.Query(statement);
}

std::vector<IXNR_Trigger*> TRoutineDiffRun::Triggers(const std::string& name) const {
  std::vector<IXNR_Trigger*> triggers;
  TXNR_InterfaceList* list = schema_->GetTriggers();
  for (int i = 0; list != nullptr && i < list->Count(); ++i) {
    auto* trigger = Supports<IXNR_Trigger>(list->GetItem(i));
    if (trigger != nullptr && (name.empty() || SameTextAscii(name, trigger->GetName()))) {
      triggers.push_back(trigger);
    }
  }
  return triggers;
}

void TRoutineDiffRun::PrepareTrigger() {
  const std::vector<IXNR_Trigger*> found = Triggers(options_.Routine);
  if (found.empty()) {
    throw std::runtime_error("The schema " + options_.Schema + " has no trigger " +
                             options_.Routine + ".");
  }
  trigger_ = found.front();
  routine_.Schema = options_.Schema;
  routine_.Name = trigger_->GetName();
  const auto event_name = [](TXNR_TriggerEvent event) {
    return event == kTriggerInsert ? "INSERT" : event == kTriggerUpdate ? "UPDATE" : "DELETE";
  };
  try {
    statement_ = ReadTriggeringStatement(options_.Statement);
    const std::string table = trigger_->GetRelationName();
    if (statement_.Table != table ||
        (!statement_.Schema.empty() && statement_.Schema != options_.Schema)) {
      throw EDiffUsageError("the statement changes " + statement_.Table + "; the trigger " +
                            routine_.Name + " is on " + table);
    }
    if (statement_.Event != trigger_->GetEvent()) {
      throw EDiffUsageError(std::string("the statement is an ") + event_name(statement_.Event) +
                            "; the trigger " + routine_.Name + " fires on " +
                            event_name(trigger_->GetEvent()));
    }
    trigger_table_ = ReadTriggerTable(control_, options_.Schema, table, routine_.Name, statement_);
  } catch (const ECannotFollow& error) {
    cannot_follow_ = error.what();
  }
}

std::vector<IXNR_Trigger*> TRoutineDiffRun::FiringTriggers() const {
  std::vector<IXNR_Trigger*> firing;
  for (const std::string& name : trigger_table_.Firing) {
    const std::vector<IXNR_Trigger*> found = Triggers(name);
    if (found.empty()) throw std::runtime_error("The schema lists no trigger " + name + ".");
    firing.push_back(found.front());
  }
  return firing;
}

void TRoutineDiffRun::AfterSide(TSideOutcome& side,
                                const std::map<std::string, std::string>& before) {
  for (const auto& [table, sum] : tables_->Checksums(control_)) {
    const auto found = before.find(table);
    if (found == before.end() || found->second != sum) side.ImplicitCommit.push_back(table);
  }
  tables_->PutBackAutoIncrements(control_, counters_);
}

void TRoutineDiffRun::Kill(const std::string& thread_id) {
  try {
    control_.Query("KILL " + thread_id);
  } catch (const mysql::EMyError& error) {
    // A session that ended meanwhile is no failure; a server that does not answer is.
    if (!error.FromServer()) throw;
  }
}

double TRoutineDiffRun::ServerLimitSeconds() const {
  return options_.TimeoutSeconds + kServerLimitAfterSeconds;
}

std::string TRoutineDiffRun::TimeLimitSeconds() const {
  // The server's largest (a year): beyond it the setting would warn in the routine's area.
  constexpr double kLargest = 31536000;
  char text[32];
  const auto written =
      std::to_chars(std::begin(text), std::end(text), std::min(ServerLimitSeconds(), kLargest));
  return std::string(text, written.ptr);
}

TSideOutcome TRoutineDiffRun::RunNatively() {
  TSideOutcome side;
  const auto before = tables_->Checksums(control_);
  mysql::TMySQLClient client;
  client.Connect(SideOptions());
  // The setup's changes belong to the side's transaction and go with its rollback.
  client.Query("START TRANSACTION");
  RunSetup(client);
  const std::string thread_id = FirstCell(client, "SELECT CONNECTION_ID()");
  const TCallArguments call = CallArguments(mysql::TMySQLLiteralWriter(client));
  for (const std::string& statement : call.Prelude) client.Query(statement);
  const std::string sql =
      StatementTimeLimit() + (options_.IsTrigger ? options_.Statement
                                                 : (routine_.IsFunction ? "SELECT " : "CALL ") +
                                                       CallText(call.Text));
  const auto sent = client.StatementsSent();
  const auto start = Clock::now();
  mysql::TMySQLOutcome outcome;
  const TLimitedRun limited = RunUnderTimeLimit(
      [&] {
        try {
          outcome = client.Query(sql);
        } catch (const mysql::EMyError& error) {
          // A routine may raise any number from 5000 up (SIGNAL ... MYSQL_ERRNO); only a lost
          // connection is the driver's.
          if (IsConnectionError(error)) throw;
          side.Outcome = TDiffOutcomeKind::Error;
          side.Error = TDiffError{static_cast<unsigned>(error.ErrorNumber()), error.SqlState(),
                                  error.ErrorText()};
          side.Warnings = ComparedWarnings(ReadServerConditions(client), true);
        }
      },
      options_.TimeoutSeconds, [&] { mysql::CancelRunningStatement(client); },
      [&] { client.AbortConnection(); }, [&] { Kill(thread_id); });
  side.WallMs = MillisecondsSince(start);
  side.RoundTrips = client.StatementsSent() - sent;
  // The server's own limit may end the statement before the driver's (a driver late on a loaded
  // machine). A handler of the routine may take that error and the CALL then returns as if
  // finished: a statement that ran past the server's limit was cut short by it, whatever it
  // returned.
  const bool server_limit =
      !StatementTimeLimit().empty() &&
      ((side.Error && side.Error->Number == kStatementTimeout) ||
       side.WallMs >= static_cast<std::int64_t>(ServerLimitSeconds() * 1000));
  if (limited.Limited || server_limit) {
    side = TSideOutcome{};
    side.Outcome = TDiffOutcomeKind::TimeLimit;
    side.WallMs = MillisecondsSince(start);
    side.RoundTrips = 1;
    if (!limited.Silent.empty()) {
      side.DriverMessage = limited.SilentMessage();
      server_silent_ = true;
      return side;
    }
    side.DriverMessage = limited.LimitMessage(
        server_limit ? "the server's own statement time limit ended the statement"
                     : "the statement was killed");
    client.Close();
    AfterSide(side, before);
    return side;
  }
  if (side.Outcome == TDiffOutcomeKind::Finished) {
    if (outcome.warning_count > 0) {
      side.Warnings = ComparedWarnings(ReadServerConditions(client), false);
    }
    if (routine_.IsFunction) {
      side.HasReturnValue = true;
      side.ReturnValue = DiffResultSetOf(outcome.results.at(0)).Rows.at(0).at(0);
    } else {
      for (const auto& result : outcome.results) side.ResultSets.push_back(DiffResultSetOf(result));
      const auto values = RenderInDeclaredTypes(client, OutTypes(false), call.OutVariables, routine_.SqlMode);
      const auto parameters = OutParameters();
      for (std::size_t i = 0; i < values.size(); ++i) {
        side.OutValues.emplace_back(parameters[i]->Name, values[i]);
      }
    }
  }
  side.Checksums = tables_->Checksums(client);
  client.Query("ROLLBACK");
  AfterSide(side, before);
  return side;
}

TSideOutcome TRoutineDiffRun::RunDebugger() {
  TSideOutcome side;
  const auto before = tables_->Checksums(control_);
  // A second run (after --rerun-after's first) goes on with the same debugger.
  const bool first = debugger_ == nullptr;
  if (first) debugger_connection_ = Connect();
  TXNR_Connection* connection = debugger_connection_.get();
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(connection).Client();
  // The debugger continues the transaction that is open when it starts.
  client.Query("START TRANSACTION");
  RunSetup(client);
  // Each statement the debugger sends ends on the server at the limit, as the native CALL does:
  // a callee run as its definer may refuse the driver's interrupt. The routine reads the same
  // limit on both sides.
  if (!StatementTimeLimit().empty()) {
    client.Query("SET SESSION max_statement_time = " + TimeLimitSeconds());
  }
  const std::string thread_id = FirstCell(client, "SELECT CONNECTION_ID()");
  if (first) {
    debugger_ = options_.IsTrigger
                    ? std::make_unique<TTriggerDiffDebugger>(*connection, *trigger_,
                                                             FiringTriggers(), trigger_table_,
                                                             statement_)
                    : CreateDiffDebugger(*connection);
  }
  IDiffDebugger* debugger = debugger_.get();
  const auto refuse = [&](const std::string& message,
                          TDiffOutcomeKind kind = TDiffOutcomeKind::DriverError) {
    side.Outcome = kind;
    side.DriverMessage = message;
    client.Query("ROLLBACK");
    AfterSide(side, before);
    return side;
  };
  if (first) {
    try {
      debugger->Prepare(routine_);
    } catch (const std::runtime_error& error) {
      return refuse(error.what());
    }
  }
  if (!debugger->SetTraceIntoCalls(options_.TraceIntoAll)) {
    return refuse("Tracing into every call is not available in this debugger.");
  }
  debugger->SetProbes(options_.Probes);
  const TCallArguments call = CallArguments(mysql::TMySQLLiteralWriter(client));
  for (const std::string& statement : call.Prelude) client.Query(statement);
  debugger->SetStartArguments(call.Expressions);
  try {
    debugger->Reset(CallText(call.Text));
  } catch (const ECannotFollow& error) {
    return refuse(std::string("The trigger run cannot follow the statement: ") + error.what(),
                  TDiffOutcomeKind::CannotFollow);
  }
  client.Query("SET @quelmo_diff_start = 0");
  const auto sent = client.StatementsSent();
  const auto start = Clock::now();
  TDiffRunEnd end = TDiffRunEnd::Finished;
  TLimitedRun limited;
  try {
    limited = RunUnderTimeLimit([&] { end = debugger->RunToEnd(options_.MaxSteps); },
                                options_.TimeoutSeconds, [&] { debugger->Interrupt(); },
                                [&] { connection->AbortConnection(); }, [&] { Kill(thread_id); });
  } catch (const std::exception& error) {
    side.Outcome = TDiffOutcomeKind::DriverError;
    side.DriverMessage = error.what();
  }
  side.WallMs = MillisecondsSince(start);
  side.RoundTrips = client.StatementsSent() - sent;
  side.Steps = debugger->Steps();
  if (!limited.Silent.empty()) {
    side.Outcome = TDiffOutcomeKind::TimeLimit;
    side.DriverMessage = limited.SilentMessage();
    server_silent_ = true;
    return side;
  }
  if (limited.Limited) {
    side.Outcome = TDiffOutcomeKind::TimeLimit;
    // A refused interrupt leaves the statement to the server's own limit.
    side.DriverMessage =
        limited.LimitMessage(limited.Refused.empty()
                                 ? "the run was interrupted"
                                 : "the server's own statement time limit ended the statement");
  } else if (end == TDiffRunEnd::StepLimit) {
    side.Outcome = TDiffOutcomeKind::StepLimit;
    side.DriverMessage = "The step limit was reached; the run was paused.";
  } else if (side.Outcome != TDiffOutcomeKind::DriverError) {
    side.Error = debugger->RoutineError();
    side.Warnings = ComparedWarnings(debugger->Warnings(), side.Error.has_value());
    if (side.Error) {
      side.Outcome = TDiffOutcomeKind::Error;
    } else {
      std::vector<std::string> literals;
      for (const auto& [name, value] : debugger->OutValues()) {
        side.OutValues.emplace_back(name, std::nullopt);
        literals.push_back(connection->ValueLiteral(value));
      }
      if (routine_.IsFunction)
        literals.push_back(connection->ValueLiteral(debugger->ReturnValue()));
      const auto values = RenderInDeclaredTypes(client, OutTypes(routine_.IsFunction), literals,
                                                routine_.SqlMode);
      for (std::size_t i = 0; i < side.OutValues.size(); ++i) side.OutValues[i].second = values[i];
      side.HasReturnValue = routine_.IsFunction;
      if (routine_.IsFunction) side.ReturnValue = values.back();
      side.ResultSets = debugger->ResultSets();
    }
  }
  try {
    side.Checksums = tables_->Checksums(client);
    debugger->Abort();
  } catch (const mysql::EMyError&) {
    // The connection was killed: the server rolled back.
  }
  AfterSide(side, before);
  return side;
}

TDiffReport TRoutineDiffRun::Compare() {
  if (options_.IsTrigger) {
    PrepareTrigger();
  } else {
    routine_ = ReadDiffRoutine(*schema_, options_.Routine, options_.IsFunction);
    CheckArguments();
  }
  if (!options_.SetupFile.empty()) {
    std::string text;
    try {
      text = ReadFileBytes(options_.SetupFile);
    } catch (const std::exception& error) {
      throw std::runtime_error("Cannot read the setup file " + options_.SetupFile + ": " +
                               error.what());
    }
    setup_ = SetupStatements(text);
  }
  std::vector<std::string> rerun_after;
  if (!options_.RerunAfterFile.empty()) {
    try {
      rerun_after = SetupStatements(ReadFileBytes(options_.RerunAfterFile));
    } catch (const std::exception& error) {
      throw std::runtime_error("Cannot read the file " + options_.RerunAfterFile + ": " +
                               error.what());
    }
  }
  tables_ = std::make_unique<TTableState>(control_, options_.Schema, options_.Tables);
  counters_ = tables_->AutoIncrements(control_);

  TSideOutcome native;
  TSideOutcome debugger;
  if (!cannot_follow_.empty()) {
    native.Outcome = debugger.Outcome = TDiffOutcomeKind::CannotFollow;
    native.DriverMessage = "Not run: the trigger run cannot follow the statement.";
    debugger.DriverMessage = "The trigger run cannot follow the statement: " + cannot_follow_;
  } else {
    bool first_failed = false;
    if (!options_.RerunAfterFile.empty()) {
      // The earlier run: what it ended with counts only when the debugger could not run it.
      debugger = RunDebugger();
      first_failed = debugger.Outcome != TDiffOutcomeKind::Finished &&
                     debugger.Outcome != TDiffOutcomeKind::Error;
      if (!first_failed) {
        mysql::TMySQLClient between;
        between.Connect(SideOptions());
        for (const std::string& statement : rerun_after) between.Query(statement);
      }
    }
    // The debugger's side first: nothing it runs may become permanent, so the native side starts
    // from the same tables, while a native COMMIT is permanent and would change the debugger's
    // start. Should the debugger make something permanent, the native start differs and shows.
    if (!first_failed) debugger = RunDebugger();
    if (server_silent_) {
      // The server stopped answering: the other side cannot run, and the limit ended both.
      native.Outcome = TDiffOutcomeKind::TimeLimit;
      native.DriverMessage = "Not run: the server stopped answering during the debugger's run.";
    } else {
      native = RunNatively();
    }
  }
  const std::vector<std::string> differences = CompareSides(native, debugger);

  TDiffReport report;
  report.Json = TJsonValue::Object();
  report.Json.Set("schema", options_.Schema);
  report.Json.Set("routine", routine_.Name);
  report.Json.Set("kind", options_.IsTrigger    ? "trigger"
                          : routine_.IsFunction ? "function"
                                                : "procedure");
  TJsonValue arguments = TJsonValue::Array();
  for (const TDiffArgument& argument : options_.Arguments) arguments.Append(argument.Describe());
  report.Json.Set("arguments", std::move(arguments));
  if (options_.IsTrigger) report.Json.Set("statement", options_.Statement);
  report.Json.Set("trace_into", options_.TraceIntoAll ? "all" : "none");
  report.Json.Set("native", SideJson(native));
  report.Json.Set("debugger", SideJson(debugger));
  TJsonValue listed = TJsonValue::Array();
  for (const std::string& difference : differences) listed.Append(difference);
  report.Json.Set("differences", std::move(listed));
  const auto limit = [](const TSideOutcome& side) {
    return side.Outcome == TDiffOutcomeKind::StepLimit ||
           side.Outcome == TDiffOutcomeKind::TimeLimit;
  };
  const auto either = [&](TDiffOutcomeKind kind) {
    return native.Outcome == kind || debugger.Outcome == kind;
  };
  const bool equal = differences.empty() && !limit(native) && !limit(debugger) &&
                     !either(TDiffOutcomeKind::DriverError) &&
                     !either(TDiffOutcomeKind::CannotFollow);
  report.Json.Set("equal", equal);
  if (either(TDiffOutcomeKind::CannotFollow)) {
    report.ExitCode = kDiffCannotFollow;
  } else if (native.Outcome == TDiffOutcomeKind::DriverError ||
      debugger.Outcome == TDiffOutcomeKind::DriverError) {
    report.ExitCode = kDiffDriverError;
  } else if (limit(native) || limit(debugger)) {
    report.ExitCode = kDiffLimitReached;
  } else {
    report.ExitCode = equal ? kDiffEqual : kDiffDifferent;
  }
  return report;
}

TDiffReport TRoutineDiffRun::ParseOnly() {
  std::vector<std::pair<std::string, bool>> names;  // name, function
  for (const bool function : {false, true}) {
    for (const std::string& name : DiffRoutineNames(*schema_, function)) {
      if (options_.Routine.empty() || SameTextAscii(options_.Routine, name)) {
        names.emplace_back(name, function);
      }
    }
  }
  const std::vector<IXNR_Trigger*> triggers = Triggers(options_.Routine);
  if (!options_.Routine.empty() && names.empty() && triggers.empty()) {
    throw std::runtime_error("The schema " + options_.Schema + " has no routine or trigger " +
                             options_.Routine + ".");
  }
  TDiffReport report;
  report.Json = TJsonValue::Object();
  report.Json.Set("schema", options_.Schema);
  std::int64_t errors = 0;
  // One parsed routine or trigger with where its parser's messages stand.
  const auto list = [&errors](TJsonValue& items, const std::string& name, const char* kind,
                              TDebugProcedureMySQL& root, const std::string& body) {
    const auto start = Clock::now();
    const TRoutineParse parse = FbDebug_ParseExecutionTree(root, body);
    const auto parse_us =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    TJsonValue& item = items.Append(TJsonValue::Object());
    item.Set("name", name);
    item.Set("kind", kind);
    item.Set("bytes", static_cast<std::int64_t>(body.size()));
    item.Set("statements", static_cast<std::int64_t>(root.GetStatements().size()));
    item.Set("parse_us", static_cast<std::int64_t>(parse_us));
    TJsonValue messages = TJsonValue::Array();
    for (const TParserMessage& message : parse.Messages) {
      TJsonValue& entry = messages.Append(TJsonValue::Object());
      entry.Set("severity", SeverityName(message.Severity));
      entry.Set("text", message.Text);
      entry.Set("offset", message.Source.Position);
      entry.Set("line", message.Source.Line + 1);
      entry.Set("column", message.Source.Column + 1);
    }
    item.Set("messages", std::move(messages));
    errors += parse.ErrorCount();
  };
  TJsonValue routines = TJsonValue::Array();
  for (const auto& [name, function] : names) {
    const TDiffRoutine routine = ReadDiffRoutine(*schema_, name, function);
    auto root = NewRoutineRoot(*schema_connection_, routine);
    list(routines, name, function ? "function" : "procedure", *root, routine.Body);
  }
  TJsonValue trigger_items = TJsonValue::Array();
  for (IXNR_Trigger* trigger : triggers) {
    // As a debug of the trigger builds it: its table's row as OLD and NEW, its stored settings.
    TDebugTriggerMySQL root;
    root.SetSourceObject(trigger);
    root.Connection = schema_connection_.get();
    root.LoadRowVariables(*trigger);
    list(trigger_items, trigger->GetName(), "trigger", root, root.GetSource());
  }
  report.Json.Set("routine_count", static_cast<std::int64_t>(names.size()));
  report.Json.Set("routines", std::move(routines));
  report.Json.Set("trigger_count", static_cast<std::int64_t>(triggers.size()));
  report.Json.Set("triggers", std::move(trigger_items));
  report.Json.Set("errors", errors);
  report.ExitCode = errors > 0 ? kDiffDifferent : kDiffEqual;
  return report;
}

}  // namespace

mysql::TMySQLConnectOptions DiffConnectOptionsFromEnvironment() {
  std::string missing;
  const auto variable = [&missing](const char* name) -> std::string {
    const char* value = std::getenv(name);
    if (value == nullptr) missing += std::string(missing.empty() ? "" : ", ") + name;
    return value != nullptr ? value : "";
  };
  mysql::TMySQLConnectOptions options;
  options.host = variable("QUELMO_TEST_MYSQL_HOST");
  const std::string port = variable("QUELMO_TEST_MYSQL_PORT");
  options.user = variable("QUELMO_TEST_MYSQL_USER");
  options.password = variable("QUELMO_TEST_MYSQL_PASSWORD");
  if (!missing.empty()) throw std::runtime_error("The server is not set: " + missing + " missing.");
  options.port = static_cast<unsigned>(std::strtoul(port.c_str(), nullptr, 10));
  return options;
}

TDiffReport RunRoutineDiff(const TDiffOptions& options, const mysql::TMySQLConnectOptions& server) {
  TRoutineDiffRun run(options, server);
  return options.ParseOnly ? run.ParseOnly() : run.Compare();
}

std::vector<std::string> SetupStatements(const std::string& text) {
  std::vector<std::string> statements;
  std::string delimiter = ";";
  std::string statement;
  for (const std::string& line : SplitLines(text)) {
    const std::string_view trimmed = TrimBlanks(line);
    if (StartsWithAscii(trimmed, "DELIMITER ")) {
      delimiter = std::string(TrimBlanks(trimmed.substr(10)));
      continue;
    }
    statement += line + "\n";
    if (!trimmed.ends_with(delimiter)) continue;
    std::string_view complete = TrimBlanks(statement);
    complete.remove_suffix(delimiter.size());
    if (!TrimBlanks(complete).empty()) statements.emplace_back(TrimBlanks(complete));
    statement.clear();
  }
  if (!TrimBlanks(statement).empty()) statements.emplace_back(TrimBlanks(statement));
  return statements;
}

int RoutineDiffMain(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err) {
  TDiffOptions options;
  try {
    options = ParseDiffCommandLine(arguments);
    if (options.Help) {
      out << DiffUsageText();
      return kDiffEqual;
    }
    const TDiffReport report = RunRoutineDiff(options, DiffConnectOptionsFromEnvironment());
    out << report.Json.Write() << "\n";
    return report.ExitCode;
  } catch (const EDiffUsageError& error) {
    err << "routine_diff: " << error.what() << "\n" << DiffUsageText();
  } catch (const std::exception& error) {
    err << "routine_diff: " << error.what() << "\n";
  }
  return kDiffDriverError;
}

}  // namespace quelmo::test
