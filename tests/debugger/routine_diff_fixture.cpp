/*
 * Runs the routine_diff driver in process against the test's database and takes back the
 * process-wide registrations afterwards. Diff goes through the command-line parser, while tests
 * that fill TDiffOptions themselves enter at DiffWith.
 */
#include "routine_diff_fixture.h"

#include "db/connectivity_factory.h"
#include "debugger/debug_routines.h"
#include "schema/schema_factory.h"

namespace quelmo::test {

void RoutineDiffServerTest::TearDown() {
  // The driver registered the MySQL products for its run.
  TXNR_SchemaFactory::Instance().Unregister(kDatasourceKindMySQL);
  TDebugRoutines::SetRoutinesClass(nullptr);
  XNR_FreeConnectivityFactory();
  MySQLClientTest::TearDown();
}

TDiffReport RoutineDiffServerTest::Diff(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"--schema", database_});
  return DiffWith(ParseDiffCommandLine(arguments));
}

TDiffReport RoutineDiffServerTest::DiffWith(const TDiffOptions& options) {
  return RunRoutineDiff(options, TestConnectOptions(server_));
}

TDiffOptions RoutineDiffServerTest::RunOptions(const std::string& routine, bool function,
                                               bool trace_into_all) const {
  // Whatever is not set here keeps its default, so a test adds its arguments, files or probes to
  // the returned copy.
  TDiffOptions options;
  options.Schema = database_;
  options.Routine = routine;
  options.IsFunction = function;
  options.TraceIntoAll = trace_into_all;
  options.TimeoutSeconds = 60;
  return options;
}

void RoutineDiffServerTest::RunScript(const std::string& script) {
  // The statements go one by one over the test's own client; one that throws leaves the rest
  // unrun.
  for (const std::string& statement : SetupStatements(script)) client_->Query(statement);
}

}  // namespace quelmo::test
