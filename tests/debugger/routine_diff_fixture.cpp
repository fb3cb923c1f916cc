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

void RoutineDiffServerTest::RunScript(const std::string& script) {
  for (const std::string& statement : SetupStatements(script)) client_->Query(statement);
}

}  // namespace quelmo::test
