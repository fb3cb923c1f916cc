// The demo database's cursor loop, loaded as the window debugs it, compared with its native run
// by the routine_diff driver under the demo account.
#include <gtest/gtest.h>

#include "demo_window_fixture.h"
#include "mysql_test_support.h"
#include "routine_diff.h"

namespace quelmo {
namespace {

class DemoRoutineDiffTest : public app_test::MainWindowDemoTest {};

TEST_F(DemoRoutineDiffTest, TheCursorLoopEndsAsTheNativeCallUnderTheDriver) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  mysql::TMySQLConnectOptions account = test::TestConnectOptions(server);
  account.user = name_.toStdString();
  account.password = password_.toStdString();
  for (const char* minimum : {"num:100", "num:0"}) {
    for (const bool trace_into_all : {false, true}) {
      SCOPED_TRACE(std::string(minimum) + (trace_into_all ? " tracing into calls" : ""));
      test::TDiffOptions options;
      options.Schema = name_.toStdString();
      options.Routine = "report_customers";
      options.TraceIntoAll = trace_into_all;
      options.Arguments = {test::TDiffArgument::Parse(minimum), test::TDiffArgument::Parse("out")};
      const test::TDiffReport report = test::RunRoutineDiff(options, account);
      EXPECT_EQ(report.ExitCode, test::kDiffEqual) << report.Json.Write();
      EXPECT_GT(report.Json["debugger"]["steps"].AsInteger(), 10) << report.Json.Write();
    }
  }
}

}  // namespace
}  // namespace quelmo
