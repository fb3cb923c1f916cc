// The demo database's routines, as a new user first debugs them: each run natively and by the
// debugger through the routine_diff driver, stepping over calls and tracing into every one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/file_io.h"
#include "routine_diff_fixture.h"

namespace quelmo::test {
namespace {

// share/demo/demo.sql from its tables on, in the test's own database, the routines owned by the
// test's account (the demo account does not exist here).
std::string DemoTablesAndRoutines() {
  std::string script = ReadFileBytes(QUELMO_DEMO_SCRIPT);
  const std::string use = "USE quelmo_demo;";
  const std::size_t start = script.find(use);
  if (start == std::string::npos) throw std::runtime_error("demo.sql has no USE quelmo_demo");
  script.erase(0, start + use.size());
  const std::string definer = "DEFINER = 'quelmo_demo'@'127.0.0.1' ";
  for (std::size_t at = script.find(definer); at != std::string::npos; at = script.find(definer))
    script.erase(at, definer.size());
  return script;
}

struct TDemoRun {
  const char* Routine;
  bool IsFunction;
  std::vector<std::string> Arguments;
  bool ReachesACall = false;  // tracing into it then takes more steps
};

const TDemoRun kDemoRuns[] = {
    {"customer_totals", false, {"sql:4", "out", "out"}},
    {"customer_totals", false, {"sql:99", "out", "out"}},
    {"credit_rating", true, {"num:6000"}},
    {"credit_rating", true, {"num:1000.00"}},
    {"credit_rating", true, {"num:0.01"}},
    {"credit_rating", true, {"null"}},
    {"report_customers", false, {"num:500", "out"}, true},
    {"report_customers", false, {"num:0", "out"}, true},
    {"place_order", false, {"sql:1", "num:100", "out"}, true},  // inserts; the trigger logs it
    {"place_order", false, {"sql:1", "num:-5", "out"}},         // not positive
    {"place_order", false, {"sql:99", "num:5", "out"}},         // no such customer
    {"place_order", false, {"sql:3", "num:500", "out"}},        // over the credit limit
    {"count_slowly", false, {"sql:200", "out"}},
};

class DemoRoutinesTest : public RoutineDiffServerTest {
 protected:
  // Every demo run ends alike natively and through the debugger, with `probes` evaluated as a
  // watch and as Evaluate before the start and between every two steps.
  void ExpectEachRoutineEndsAsTheServerRunsIt(const std::vector<std::string>& probes);
};

TEST_F(DemoRoutinesTest, EachRoutineEndsAsTheServerRunsIt) {
  ExpectEachRoutineEndsAsTheServerRunsIt({});
}

// Watches and Evaluate change nothing the routines see: probes that warn, fail, read tables and
// read what the routines read.
TEST_F(DemoRoutinesTest, EachRoutineEndsAsTheServerRunsItWithWatchesBetweenSteps) {
  ExpectEachRoutineEndsAsTheServerRunsIt({"1/0", "no_such_column", "ROW_COUNT()", "FOUND_ROWS()",
                                          "CAST('1x' AS SIGNED)", "(SELECT COUNT(*) FROM orders)",
                                          "LAST_INSERT_ID()", "p_amount * 2", "v_limit",
                                          "credit_rating(v_limit)"});
}

void DemoRoutinesTest::ExpectEachRoutineEndsAsTheServerRunsIt(
    const std::vector<std::string>& probes) {
  RunScript(DemoTablesAndRoutines());
  for (const TDemoRun& run : kDemoRuns) {
    std::int64_t steps_over = 0;
    for (const bool trace_into_all : {false, true}) {
      TDiffOptions options = RunOptions(run.Routine, run.IsFunction, trace_into_all);
      for (const std::string& argument : run.Arguments)
        options.Arguments.push_back(TDiffArgument::Parse(argument));
      options.Probes = probes;
      const TDiffReport report = DiffWith(options);
      EXPECT_EQ(report.ExitCode, kDiffEqual) << report.Json.Write();
      // Stepped for real, statement by statement.
      const std::int64_t steps = report.Json["debugger"]["steps"].AsInteger();
      EXPECT_GT(steps, 1) << report.Json.Write();
      if (!trace_into_all) steps_over = steps;
      if (trace_into_all && run.ReachesACall) {
        EXPECT_GT(steps, steps_over) << run.Routine;
      }
    }
  }
}

}  // namespace
}  // namespace quelmo::test
