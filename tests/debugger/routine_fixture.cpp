/*
 * Loads a fixture file, creates its routine on the server and runs one argument line in two ways:
 * with CALL or SELECT, and by stepping a debugger root. Both ways give a TRunOutcome, which
 * Describe turns into text so that two runs can be compared as strings. The routine must exist
 * before either run, since its parameters are read back from information_schema. Both runs share
 * the client's session and keep the same order: open a transaction, apply the session lines, run,
 * read the checks, roll back, reset the session.
 */
#include "routine_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_literal_writer.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_routines.h"
#include "debugger/mysql/mysql_builtin_functions.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "foundation/ascii_text.h"
#include "schema/mysql/mysql_identifier.h"
#include "routine_root.h"
#include "tree_builder.h"

namespace quelmo::test {

namespace {

// The line must start with the directive at its first column; value is left as it was when it does
// not. The colon is part of the prefix, so no directive name can match as the beginning of
// another, and "-- run: 1, 'a'" gives "1, 'a'".
bool TakeDirective(const std::string& line, const std::string& name, std::string& value) {
  const std::string prefix = "-- " + name + ":";
  if (!line.starts_with(prefix)) return false;
  value = std::string(TrimBlanks(std::string_view(line).substr(prefix.size())));
  return true;
}

std::string Literal(mysql::TMySQLClient& client, const std::string& text) {
  return mysql::TMySQLLiteralWriter(client).Text(text);
}

void AppendRows(std::ostringstream& out, const TRows& rows) {
  for (const auto& row : rows) {
    out << "  (";
    for (std::size_t i = 0; i < row.size(); ++i) out << (i ? ", " : "") << row[i].value_or("NULL");
    out << ")\n";
  }
}

}  // namespace

// The SELECT list, the row indexes and the fields of TSessionSettings are matched by position
// alone, so a setting added to one has to be added at the same place in the others.
TSessionSettings ReadSession(mysql::TMySQLClient& client) {
  const auto outcome =
      client.Query("SELECT @@SESSION.sql_mode, @@SESSION.character_set_client, "
                   "@@SESSION.collation_connection, @@SESSION.sql_select_limit, "
                   "@@SESSION.max_error_count");
  const auto& row = outcome.results.at(0).rows.at(0);
  return {row.at(0).value_or(""), row.at(1).value_or(""), row.at(2).value_or(""),
          row.at(3).value_or(""), row.at(4).value_or("")};
}

// The first three settings are written whatever they hold, quoted as text. The two limits are
// numbers and go in bare, because the server takes no quoted text for them.
void WriteSession(mysql::TMySQLClient& client, const TSessionSettings& settings) {
  std::string sql = "SET SESSION sql_mode = " + Literal(client, settings.SqlMode) +
                    ", character_set_client = " + Literal(client, settings.CharacterSetClient) +
                    ", collation_connection = " + Literal(client, settings.CollationConnection);
  // An empty limit means leave it alone, which is how CreateFixtureRoutine changes the mode and
  // character sets without touching the limits.
  if (!settings.SelectLimit.empty()) sql += ", sql_select_limit = " + settings.SelectLimit;
  if (!settings.MaxErrorCount.empty()) sql += ", max_error_count = " + settings.MaxErrorCount;
  client.Query(sql);
}

// Call this after the ROLLBACK: setting autocommit from 0 to 1 commits an open transaction, which
// would keep what the run changed.
void ResetSession(mysql::TMySQLClient& client) {
  client.Query(
      "SET SESSION sql_select_limit = DEFAULT, max_error_count = DEFAULT, "
      "max_sp_recursion_depth = DEFAULT, time_zone = DEFAULT, autocommit = 1");
}

// Gives the first result set only, so it suits statements that return a single one.
TRows Rows(mysql::TMySQLClient& client, const std::string& sql) {
  return client.Query(sql).results.at(0).rows.ToVector();
}

// Puts an engine value into the form the client gives a column in, with nullopt for NULL, so that
// both sides compare as text. Bytes are passed through unconverted.
std::optional<std::string> ValueText(const TSqlValue& value) {
  if (value.IsNull()) return std::nullopt;
  if (value.Kind() == TSqlValueKind::Bytes) return value.AsBytes();
  return value.AsText();
}

// A text kept as its own bytes reads as the server shows the variable: converted to UTF-8.
TSqlValue ShownValue(TDebugProcedureMySQL& root, const TDebugVariable& variable) {
  // Bytes under a type that is not a string one, and values of other kinds, are returned
  // unchanged. The rest are written as a literal and evaluated through the root, so the root must
  // still be usable.
  if (variable.Value.Kind() != TSqlValueKind::Bytes || !IsStringDatatype(variable.DataType)) {
    return variable.Value;
  }
  return root.Evaluate(TDebugRoutines::GetRoutinesClass().VariableLiteral(root, variable), nullptr);
}

void RunChecks(mysql::TMySQLClient& client, const TRoutineFixture& fixture, TRunOutcome& outcome) {
  for (const std::string& check : fixture.Checks) outcome.Checks.push_back(Rows(client, check));
}

std::string FixtureDirectory() {
  return QUELMO_ROUTINE_FIXTURES;
}

std::vector<std::string> FixtureNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(FixtureDirectory())) {
    if (entry.path().extension() == ".sql") names.push_back(entry.path().stem().string());
  }
  // A directory iterator gives no fixed order; sorting keeps the list the same from run to run.
  // Subdirectories are not entered.
  std::sort(names.begin(), names.end());
  return names;
}

// Turns the directive lines into fields and gathers the remaining lines as the CREATE statement,
// whose header then gives the routine's kind and name. A list directive adds an entry each time it
// appears; for a single value the last line wins.
TRoutineFixture LoadRoutineFixture(const std::string& name) {
  std::ifstream file(FixtureDirectory() + "/" + name + ".sql");
  if (!file) throw std::runtime_error("No fixture " + name);
  TRoutineFixture fixture;
  fixture.Name = name;
  std::string line;
  std::string value;
  while (std::getline(file, line)) {
    if (TakeDirective(line, "sql_mode", value)) {
      fixture.SqlMode = value;
    } else if (TakeDirective(line, "collation_connection", value)) {
      fixture.CollationConnection = value;
    } else if (TakeDirective(line, "character_set_client", value)) {
      fixture.CharacterSetClient = value;
    } else if (TakeDirective(line, "setup", value)) {
      fixture.Setup.push_back(value);
    } else if (TakeDirective(line, "after", value)) {
      fixture.After.push_back(value);
    } else if (TakeDirective(line, "rerun after", value)) {
      fixture.RerunAfter.push_back(value);
    } else if (TakeDirective(line, "session", value)) {
      fixture.Session.push_back(value);
    } else if (TakeDirective(line, "check", value)) {
      fixture.Checks.push_back(value);
    } else if (TakeDirective(line, "row", value)) {
      fixture.RowQuery = value;
    } else if (TakeDirective(line, "run", value)) {
      fixture.Runs.push_back(value);
    } else if (TakeDirective(line, "calls", value)) {
      // The flag is set by this exact wording; other text leaves it false. The "followed" line
      // works the same way.
      fixture.CallsByDebugger = value == "by the debugger";
    } else if (TakeDirective(line, "followed", value)) {
      fixture.FollowedByTheDriver = value == "by the driver";
    } else if (TakeDirective(line, "refused", value)) {
      fixture.Refusal = value;
    } else {
      // A line with an unknown directive ends up here too and is sent along with the statement.
      // getline removed the line break, so it is put back.
      fixture.CreateText += line + "\n";
    }
  }
  fixture.CreateText = std::string(TrimBlanksAndControls(fixture.CreateText));
  // The kind must follow CREATE directly, so a DEFINER clause between them finds no match and the
  // fixture is rejected. The regex is static to be compiled once, and the backquotes stay outside
  // the captured name.
  static const std::regex header(R"(CREATE\s+(PROCEDURE|FUNCTION|TRIGGER)\s+`?(\w+)`?)",
                                 std::regex::icase);
  std::smatch match;
  if (!std::regex_search(fixture.CreateText, match, header)) {
    throw std::runtime_error("Fixture " + name + " creates no procedure, function or trigger");
  }
  // The header matches in any letter case, so the captured word may be "function" as well as
  // "FUNCTION".
  fixture.IsFunction = SameTextAscii(match[1].str(), "FUNCTION");
  fixture.IsTrigger = SameTextAscii(match[1].str(), "TRIGGER");
  fixture.RoutineName = match[2].str();
  return fixture;
}

// Splits at commas outside quotes and parentheses: "1, f(2, 3), 'a,b'" gives 1, f(2, 3) and 'a,b'.
// Quotes and parentheses stay in the pieces, which are later used as SQL expressions.
std::vector<std::string> SplitArguments(const std::string& run) {
  std::vector<std::string> arguments;
  std::string current;
  int depth = 0;
  char quote = 0;
  for (char c : run) {
    if (quote != 0) {
      // A doubled quote needs no case of its own: in 'it''s' the second quote closes the text and
      // the third opens it again, with no comma in between.
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 0) {
      arguments.emplace_back(TrimBlanks(current));
      current.clear();
      continue;
    }
    current += c;
  }
  // An empty run line gives no arguments, and a comma at the very end adds none, whereas an empty
  // place between two commas is kept as an empty argument.
  if (!TrimBlanks(current).empty()) arguments.emplace_back(TrimBlanks(current));
  return arguments;
}

// The server stores the sql_mode, client character set and collation in force at CREATE with the
// routine, so the session is switched for that one statement. Setup and After run under the
// session's own settings.
void CreateFixtureRoutine(mysql::TMySQLClient& client, const TRoutineFixture& fixture) {
  for (const std::string& statement : fixture.Setup) client.Query(statement);
  const TSessionSettings saved = ReadSession(client);
  TSessionSettings routine;
  // The mode is taken from the fixture as it is, while a missing character set or collation falls
  // back to the session's current one.
  routine.SqlMode = fixture.SqlMode;
  routine.CharacterSetClient = fixture.CharacterSetClient.empty() ? saved.CharacterSetClient
                                                                   : fixture.CharacterSetClient;
  routine.CollationConnection = fixture.CollationConnection.empty()
                                    ? saved.CollationConnection
                                    : fixture.CollationConnection;
  WriteSession(client, routine);
  try {
    client.Query(fixture.CreateText);
  } catch (...) {
    WriteSession(client, saved);
    throw;
  }
  WriteSession(client, saved);
  for (const std::string& statement : fixture.After) client.Query(statement);
}

std::vector<TFixtureParameter> FixtureParameters(mysql::TMySQLClient& client,
                                                 const TRoutineFixture& fixture) {
  // A function's result has ordinal position 0. Sorting by "ORDINAL_POSITION = 0" first moves it
  // to the end, so positions 0, 1, 2 come out as 1, 2, 0 and argument i of a run line belongs to
  // parameter i.
  const TRows rows =
      Rows(client,
           "SELECT PARAMETER_MODE, PARAMETER_NAME, DTD_IDENTIFIER, ORDINAL_POSITION, "
           "CHARACTER_SET_NAME, COLLATION_NAME FROM "
           "information_schema.PARAMETERS WHERE SPECIFIC_SCHEMA = DATABASE() AND "
           "SPECIFIC_NAME = " +
               Literal(client, fixture.RoutineName) +
               " ORDER BY ORDINAL_POSITION = 0, "
               "ORDINAL_POSITION");
  std::vector<TFixtureParameter> parameters;
  for (const auto& row : rows) {
    TFixtureParameter parameter;
    // As the debugger reads it: with the character set and collation of a text parameter.
    parameter.TypeText = row.at(2).value_or("");
    if (row.at(4)) parameter.TypeText += " CHARACTER SET " + *row.at(4);
    if (row.at(5)) parameter.TypeText += " COLLATE " + *row.at(5);
    if (row.at(3) == "0") {
      // The server stores no name for a function's result, so the routine's name stands in.
      parameter.Kind = TDebugVariableKind::FunctionResult;
      parameter.Name = fixture.RoutineName;
    } else {
      parameter.Name = row.at(1).value_or("");
      const std::string mode = row.at(0).value_or("IN");
      parameter.Kind = mode == "OUT"     ? TDebugVariableKind::Out
                       : mode == "INOUT" ? TDebugVariableKind::InOut
                                         : TDebugVariableKind::In;
    }
    parameters.push_back(parameter);
  }
  return parameters;
}

// Arguments are placed into the call as SQL text, while OUT and INOUT parameters go through user
// variables. For an IN and an OUT parameter and the run "5, x" it sends CALL p(5, @quelmo_arg_1)
// and then selects @quelmo_arg_1.
TRunOutcome RunNatively(mysql::TMySQLClient& client, const TRoutineFixture& fixture,
                        const std::string& run) {
  const auto parameters = FixtureParameters(client, fixture);
  const auto arguments = SplitArguments(run);
  TRunOutcome outcome;
  client.Query("START TRANSACTION");
  for (const std::string& statement : fixture.Session) client.Query(statement);
  try {
    std::string call;
    std::string outs;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      const TFixtureParameter& parameter = parameters[i];
      if (parameter.Kind == TDebugVariableKind::FunctionResult) continue;
      const std::string argument = i < arguments.size() ? arguments[i] : "NULL";
      const std::string user_variable = "@quelmo_arg_" + std::to_string(i);
      if (!call.empty()) call += ", ";
      if (parameter.Kind == TDebugVariableKind::In) {
        call += argument;
        continue;
      }
      // An OUT variable is cleared because user variables outlive a rollback: a value from an
      // earlier run could otherwise be taken for this one's.
      client.Query("SET " + user_variable + " = " +
                   (parameter.Kind == TDebugVariableKind::InOut ? argument : "NULL"));
      call += user_variable;
      outs += (outs.empty() ? "" : ", ") + user_variable;
    }
    if (fixture.IsFunction) {
      // A function named like a built-in one (pi) is the schema's own only by its qualified name.
      std::string function = fixture.RoutineName;
      if (IsBuiltInFunctionName(function)) {
        function = QuoteMySQLIdentifier(Rows(client, "SELECT DATABASE()").at(0).at(0).value_or("")) +
                   "." + QuoteMySQLIdentifier(function);
      }
      const TRows rows = Rows(client, "SELECT " + function + "(" + call + ")");
      outcome.OutValues.push_back(rows.at(0).at(0));
    } else {
      for (const auto& result :
           client.Query("CALL " + fixture.RoutineName + "(" + call + ")").results) {
        outcome.ResultSets.push_back(result.rows.ToVector());
      }
      if (!outs.empty()) outcome.OutValues = Rows(client, "SELECT " + outs).at(0);
    }
  } catch (const mysql::EMyError& error) {
    // A server error is a way for the routine to end and is recorded. Other errors say nothing
    // about the routine and are passed on.
    if (!error.FromServer()) throw;
    outcome.TakeError(error);
  }
  // Reached after a server error as well, so what a failed routine left in the tables is compared
  // too. It has to come before the ROLLBACK.
  RunChecks(client, fixture, outcome);
  client.Query("ROLLBACK");
  ResetSession(client);
  return outcome;
}

// Step answers with the statement to go on from, or null at the end. The count stops a routine
// that loops forever from hanging the tests.
bool StepToEnd(TDebugProcedure& root, TRunOutcome& outcome) {
  TInterpretedDebugStatement* at = root.Step();
  for (int steps = 0; at != nullptr; ++steps) {
    if (steps > 1000000) throw std::runtime_error("The run does not end");
    at = at->Step();
  }
  root.EndRun();
  if (!root.HasException()) return true;
  // The engine keeps the error code as text; stoul throws if it is not a number.
  outcome.ErrorNumber = static_cast<unsigned>(std::stoul(root.ExceptionInfo.ErrorCode));
  outcome.SqlState = root.ExceptionInfo.SQLState;
  outcome.ErrorText = root.ExceptionInfo.Message;
  return false;
}

TRunOutcome RunByEngine(TXNR_Connection& connection, const TRoutineFixture& fixture,
                        const TTreeBuild& build, const std::string& run) {
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(&connection).Client();
  const auto parameters = FixtureParameters(client, fixture);
  const auto arguments = SplitArguments(run);
  client.Query("START TRANSACTION");
  for (const std::string& statement : fixture.Session) client.Query(statement);
  // What the debugger puts back when the run ends.
  const TSessionSettings caller = ReadSession(client);

  TDiffRoutine routine;
  routine.Name = fixture.RoutineName;
  routine.IsFunction = fixture.IsFunction;
  routine.Parameters = parameters;
  routine.SqlMode = fixture.SqlMode;
  routine.CharacterSetClient = fixture.CharacterSetClient;
  routine.CollationConnection = fixture.CollationConnection;
  const auto made = NewRoutineRoot(connection, routine);
  TDebugProcedureMySQL& root = *made;
  if (fixture.IsFunction) root.CallText = fixture.RoutineName + "(" + run + ")";
  // Collected before the body is built, so the list holds what the root starts with and no
  // variable the body might add. The pointers are valid as long as made owns the root.
  std::vector<TDebugVariable*> variables;
  for (const auto& variable : root.Variables) variables.push_back(variable.get());
  TTreeBuilder builder(root);
  build(builder);

  TRunOutcome outcome;
  std::vector<TRows> result_sets;
  // The handler writes into a local by reference, so result_sets has to outlive the stepping
  // below.
  root.OnOutputResults = [&result_sets](TDebugProcedure&, const TDebugResultSet& result) {
    TRows& rows = result_sets.emplace_back();
    for (const auto& row : result.Rows) {
      auto& texts = rows.emplace_back();
      for (const TSqlValue& value : row) texts.push_back(ValueText(value));
    }
  };
  try {
    for (std::size_t i = 0; i < variables.size(); ++i) {
      TDebugVariable& variable = *variables[i];
      if (variable.Kind != TDebugVariableKind::In && variable.Kind != TDebugVariableKind::InOut) {
        continue;
      }
      const std::string argument = i < arguments.size() ? arguments[i] : "NULL";
      // The argument is stored under the caller's sql_mode, not the one the routine was created
      // with. An error here skips the stepping and goes to the handlers below.
      AssignDebugVariable(root, variable, root.Evaluate(argument, &variable), caller.SqlMode,
                          TDebugStoreKind::OutermostArgument);
    }
    // Values and result sets are taken over only from a run without an error. RunNatively has none
    // after a failed call either, so sets sent before the error do not count as a difference.
    if (StepToEnd(root, outcome)) {
      for (TDebugVariable* variable : variables) {
        if (variable->Kind != TDebugVariableKind::In) {
          outcome.OutValues.push_back(ValueText(ShownValue(root, *variable)));
        }
      }
      outcome.ResultSets = result_sets;
    }
  } catch (const EDebuggerServerRuntimeError& error) {  // an argument that does not fit
    outcome.TakeError(error);
  } catch (const EDebuggerCodeRuntimeError& error) {
    // ErrorNumber stays 0 here, so Describe prints a "refused" line and no error line.
    outcome.Refusal = error.what();
  }
  // Restored before the checks, so that they read the tables under the caller's settings whatever
  // the run left on the session.
  WriteSession(client, caller);
  RunChecks(client, fixture, outcome);
  client.Query("ROLLBACK");
  ResetSession(client);
  return outcome;
}

// The text holds everything that is compared, so a field added to TRunOutcome counts only once it
// is printed here. RunNatively never sets Refusal, so a refused run cannot match a native one.
std::string Describe(const TRunOutcome& outcome) {
  std::ostringstream out;
  out << "out:";
  for (const auto& value : outcome.OutValues) out << " [" << value.value_or("NULL") << "]";
  out << "\n";
  for (const auto& result : outcome.ResultSets) {
    out << "result set:\n";
    AppendRows(out, result);
  }
  for (const auto& check : outcome.Checks) {
    out << "check:\n";
    AppendRows(out, check);
  }
  if (outcome.ErrorNumber != 0) {
    out << "error " << outcome.ErrorNumber << " (" << outcome.SqlState << "): " << outcome.ErrorText
        << "\n";
  }
  if (!outcome.Refusal.empty()) out << "refused: " << outcome.Refusal << "\n";
  return out.str();
}

}  // namespace quelmo::test
