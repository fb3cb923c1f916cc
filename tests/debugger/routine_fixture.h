// Differential routine fixtures: a routine run natively by the server and stepped by the engine,
// each in a transaction that is rolled back, and what both ended with.
//
// A fixture file (tests/debugger/fixtures/NAME.sql) holds, as lines starting with "-- ":
//   -- sql_mode: MODE              the sql_mode the routine is created (and stored) with
//   -- collation_connection: COLL  the collation_connection it is created with (optional)
//   -- character_set_client: CS    the client character set it is created over (optional)
//   -- setup: STATEMENT            run once before the routine is created (tables, helpers)
//   -- session: STATEMENT          run on the session before each run, on both sides (a
//                                  session setting the routine starts with)
//   -- check: SELECT ...           run after each run, before the rollback (table contents)
//   -- rerun after: STATEMENT      through the routine_diff driver only: the debugger runs the
//                                  routine once first, then this runs (a routine made again),
//                                  then both sides run; the debugger keeps what it read
//   -- run: ARG, ARG, ...          one run: one argument per parameter in declared order
//                                  (an OUT parameter's is ignored; INOUT ones are set first)
//   -- refused: TEXT               the debugger refuses a statement of the routine before it is
//                                  sent (the run ends with an error holding TEXT, not the
//                                  server's), where the server runs it
//   -- calls: by the debugger      the routine's calls end as natively only when the debugger
//                                  runs them (traced, or unseen where the server would run them
//                                  otherwise); a root stepped alone leaves them to the server
// Every other line belongs to the CREATE PROCEDURE or CREATE FUNCTION statement, which is sent
// as it stands (no DELIMITER). Trigger fixtures (fixtures/triggers) hold a CREATE TRIGGER
// statement instead; each run line is then the triggering statement (see trigger_fixture.h)
// and one more line reads the row it wrote:
//   -- row: SELECT ...             the written row's columns, compared with the final NEW
//   -- followed: by the driver     the statements touch many rows or let the server decide
//                                  for each (IGNORE, ON DUPLICATE KEY UPDATE): only the
//                                  routine_diff driver follows them, not one row's run
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/mysql/mysql_client.h"
#include "debugger/debug_variable.h"
#include "diff_routine.h"

namespace quelmo {
class TDebugProcedure;
class TDebugProcedureMySQL;
class TXNR_Connection;
}  // namespace quelmo

namespace quelmo::test {

struct TRoutineFixture {
  std::string Name;  // the file name without .sql
  std::string SqlMode;
  std::string CollationConnection;
  std::string CharacterSetClient;
  std::vector<std::string> Setup;
  // Run once the routine is made (a column dropped that a trigger names).
  std::vector<std::string> After;
  std::vector<std::string> RerunAfter;
  std::vector<std::string> Session;
  std::vector<std::string> Checks;
  std::string CreateText;
  std::vector<std::string> Runs;  // each the argument text of one run
  bool IsFunction = false;
  bool IsTrigger = false;
  std::string RoutineName;
  std::string RowQuery;  // triggers: reads the row the triggering statement wrote
  bool CallsByDebugger = false;
  bool FollowedByTheDriver = false;  // triggers
  std::string Refusal;
};

using TFixtureParameter = TDiffParameter;

// What a run ended with, on either side.
struct TRunOutcome {
  std::vector<std::optional<std::string>> OutValues;  // OUT/INOUT values, or the function's
  std::vector<std::vector<std::vector<std::optional<std::string>>>> ResultSets;
  std::vector<std::vector<std::vector<std::optional<std::string>>>> Checks;
  unsigned ErrorNumber = 0;  // 0: none
  std::string SqlState;
  std::string ErrorText;
  // The engine's refusal that ended the run (no server condition).
  std::string Refusal;

  // The error's number, SQLSTATE and text (a server error, or the engine's of one).
  template <class Error>
  void TakeError(const Error& error) {
    ErrorNumber = error.ErrorNumber();
    SqlState = error.SqlState();
    ErrorText = error.ErrorText();
  }
};

std::string FixtureDirectory();
std::vector<std::string> FixtureNames();
TRoutineFixture LoadRoutineFixture(const std::string& name);
// The arguments of a run line, split at top-level commas.
std::vector<std::string> SplitArguments(const std::string& run);

// Runs the setup and creates the routine under its sql_mode and collation.
void CreateFixtureRoutine(mysql::TMySQLClient& client, const TRoutineFixture& fixture);
// The parameters as the server stored them, in declared order (a function's result last, of
// kind FunctionResult).
std::vector<TFixtureParameter> FixtureParameters(mysql::TMySQLClient& client,
                                                 const TRoutineFixture& fixture);

TRunOutcome RunNatively(mysql::TMySQLClient& client, const TRoutineFixture& fixture,
                        const std::string& run);

class TTreeBuilder;
// Builds the routine's body under the root that holds its parameters.
using TTreeBuild = std::function<void(TTreeBuilder&)>;

// A fresh root with the fixture's settings and parameters, its body built, stepped to its end.
TRunOutcome RunByEngine(TXNR_Connection& connection, const TRoutineFixture& fixture,
                        const TTreeBuild& build, const std::string& run);

std::string Describe(const TRunOutcome& outcome);

// Steps the root's run to its end; an unhandled exception goes into the outcome. Answers
// whether the run ended without one.
bool StepToEnd(TDebugProcedure& root, TRunOutcome& outcome);

// Shared by the routine and trigger runs.
using TRows = std::vector<std::vector<std::optional<std::string>>>;
struct TSessionSettings {
  std::string SqlMode;
  std::string CharacterSetClient;
  std::string CollationConnection;
  // As the server printed them; empty: left alone.
  std::string SelectLimit;
  std::string MaxErrorCount;
};
TSessionSettings ReadSession(mysql::TMySQLClient& client);
void WriteSession(mysql::TMySQLClient& client, const TSessionSettings& settings);
// The session settings a fixture's session lines or routine may change, back to the server's.
void ResetSession(mysql::TMySQLClient& client);
TRows Rows(mysql::TMySQLClient& client, const std::string& sql);
std::optional<std::string> ValueText(const TSqlValue& value);
void RunChecks(mysql::TMySQLClient& client, const TRoutineFixture& fixture, TRunOutcome& outcome);

}  // namespace quelmo::test
