// Tests of the routine_diff driver: a fresh database named after the test, and the driver run
// on it in process.
#pragma once

#include <string>
#include <vector>

#include "mysql_test_support.h"
#include "routine_diff.h"

namespace quelmo::test {

class RoutineDiffServerTest : public MySQLClientTest {
 protected:
  void TearDown() override;
  // The driver with these command-line arguments (--schema is the test's database).
  TDiffReport Diff(std::vector<std::string> arguments);
  TDiffReport DiffWith(const TDiffOptions& options);
  // The options of a run of the test database's routine, its arguments still to add.
  TDiffOptions RunOptions(const std::string& routine, bool function, bool trace_into_all) const;
  // Runs a script on the test's database: statements separated as in a setup file.
  void RunScript(const std::string& script);
};

}  // namespace quelmo::test
