// The differential suite: every routine fixture run natively and by the debugger through the
// routine_diff driver, once stepping over calls and once tracing into every one.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <tuple>

#include "diff_debugger.h"
#include "routine_diff_fixture.h"
#include "routine_fixture.h"
#include "trigger_fixture.h"

namespace quelmo::test {
namespace {

// Differences the engine still shows, each with its fixture, run and what differs. Remove an
// entry once the engine agrees.
struct TKnownDifference {
  const char* Fixture;
  const char* Run;
  const char* Difference;
};
const TKnownDifference kKnownDifferences[] = {
    // DDL commits implicitly on the server whoever sends it; the engine says so when it runs it.
    {"implicit_commit", "*", "debugger: the rollback left table ic changed"},
};

bool IsKnownDifference(const std::string& fixture, const std::string& run,
                       const std::string& difference) {
  return std::any_of(std::begin(kKnownDifferences), std::end(kKnownDifferences),
                     [&](const TKnownDifference& known) {
                       return fixture == known.Fixture &&
                              (run == known.Run || std::string(known.Run) == "*") &&
                              difference == known.Difference;
                     });
}

class RoutineDiffSuiteTest : public RoutineDiffServerTest,
                             public ::testing::WithParamInterface<std::tuple<std::string, bool>> {
 protected:
  // Each run of the fixture ends alike natively and through the debugger.
  void ExpectEqualThroughTheDriver(const std::vector<std::string>& probes = {});
};

TEST_P(RoutineDiffSuiteTest, EqualThroughTheDriver) {
  ExpectEqualThroughTheDriver();
}

void RoutineDiffSuiteTest::ExpectEqualThroughTheDriver(const std::vector<std::string>& probes) {
  const auto& [name, trace_into_all] = GetParam();
  const TRoutineFixture fixture = LoadRoutineFixture(name);
  ASSERT_FALSE(fixture.Runs.empty());
  CreateFixtureRoutine(*client_, fixture);
  const auto parameters = FixtureParameters(*client_, fixture);
  // The fixture's session lines reach the driver as its setup file, run on both sides.
  // One file per test: the two variants of a fixture may run at once.
  const auto statements_file = [&name, trace = trace_into_all](
                                   const char* what, const std::vector<std::string>& statements) {
    if (statements.empty()) return std::string();
    const std::string file = ::testing::TempDir() + "quelmo_" + what + "_" + name +
                             (trace ? "_all" : "_none") + ".sql";
    std::ofstream out(file);
    for (const std::string& statement : statements) out << statement << ";\n";
    return file;
  };
  const std::string setup_file = statements_file("session", fixture.Session);
  const std::string rerun_after_file = statements_file("rerun_after", fixture.RerunAfter);
  for (const std::string& run : fixture.Runs) {
    TDiffOptions options = RunOptions(fixture.RoutineName, fixture.IsFunction, trace_into_all);
    options.SetupFile = setup_file;
    options.RerunAfterFile = rerun_after_file;
    options.Probes = probes;
    const auto arguments = SplitArguments(run);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      if (parameters[i].Kind == TDebugVariableKind::FunctionResult) continue;
      options.Arguments.push_back(TDiffArgument::Parse(
          parameters[i].Kind == TDebugVariableKind::Out ? "out" : "sql:" + arguments.at(i)));
    }
    const TDiffReport report = DiffWith(options);
    if (!fixture.Refusal.empty()) {
      // The debugger ends the run with its refusal, and nothing it sent stays.
      EXPECT_EQ(report.ExitCode, kDiffDriverError) << report.Json.Write();
      EXPECT_NE(report.Json["debugger"]["message"].AsString().find(fixture.Refusal),
                std::string::npos)
          << report.Json.Write();
      EXPECT_TRUE(report.Json["debugger"]["implicit_commit"].Items().empty())
          << report.Json.Write();
      continue;
    }
    bool known = false;
    for (const TJsonValue& difference : report.Json["differences"].Items()) {
      known = IsKnownDifference(name, run, difference.AsString());
      EXPECT_TRUE(known) << "run: " << run << "\n" << difference.AsString();
    }
    EXPECT_EQ(report.ExitCode, known ? kDiffDifferent : kDiffEqual) << "run: " << run << "\n"
                                                                    << report.Json.Write();
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RoutineDiffSuiteTest,
                         ::testing::Combine(::testing::ValuesIn(FixtureNames()), ::testing::Bool()),
                         [](const auto& info) {
                           return std::get<0>(info.param) +
                                  (std::get<1>(info.param) ? "_TraceIntoAll" : "_StepOver");
                         });

// Every trigger fixture: each run's statement natively against the trigger stepped by the
// debugger for each row it touches, once stepping over calls and once tracing into every one.
class RoutineDiffTriggerSuiteTest
    : public RoutineDiffServerTest,
      public ::testing::WithParamInterface<std::tuple<std::string, bool>> {};

TEST_P(RoutineDiffTriggerSuiteTest, EqualThroughTheDriver) {
  const auto& [name, trace_into_all] = GetParam();
  const TRoutineFixture fixture = LoadRoutineFixture(name);
  ASSERT_TRUE(fixture.IsTrigger);
  ASSERT_FALSE(fixture.Runs.empty());
  CreateFixtureRoutine(*client_, fixture);
  for (const std::string& run : fixture.Runs) {
    TDiffOptions options = RunOptions(fixture.RoutineName, false, trace_into_all);
    options.IsTrigger = true;
    options.Statement = run;
    const TDiffReport report = DiffWith(options);
    EXPECT_EQ(report.ExitCode, kDiffEqual) << "run: " << run << "\n" << report.Json.Write();
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RoutineDiffTriggerSuiteTest,
                         ::testing::Combine(::testing::ValuesIn(TriggerFixtureNames()),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           const std::string& name = std::get<0>(info.param);
                           return name.substr(name.find('/') + 1) +
                                  (std::get<1>(info.param) ? "_TraceIntoAll" : "_StepOver");
                         });

// Watches and Evaluate between every two statements change nothing the routine sees: a probe
// that warns, one that fails, and ones that read what the routine reads.
class RoutineDiffProbesTest : public RoutineDiffSuiteTest {};

TEST_P(RoutineDiffProbesTest, EqualWithWatchesAndEvaluateBetweenSteps) {
  ExpectEqualThroughTheDriver(
      {"1/0", "no_such_column", "ROW_COUNT()", "FOUND_ROWS()", "CAST('1x' AS SIGNED)"});
}

const char* const kProbedFixtures[] = {"get_diagnostics",        "found_rows",
                                       "diagnostics_area",       "diagnostics_statements",
                                       "warnings_activate_handlers", "row_count_kinds"};

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RoutineDiffProbesTest,
    ::testing::Combine(::testing::ValuesIn(std::vector<std::string>(std::begin(kProbedFixtures),
                                                                    std::end(kProbedFixtures))),
                       ::testing::Bool()),
    [](const auto& info) {
      return std::get<0>(info.param) + (std::get<1>(info.param) ? "_TraceIntoAll" : "_StepOver");
    });

}  // namespace
}  // namespace quelmo::test
