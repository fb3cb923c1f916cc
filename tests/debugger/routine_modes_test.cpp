// A routine whose stored sql_mode the debugger cannot follow is refused before its first
// statement, the mode named.
#include <gtest/gtest.h>

#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "debugger_session.h"

namespace quelmo::test {
namespace {

class RoutineModesTest : public DebuggerSessionTest {};

TEST_F(RoutineModesTest, AnOracleModeRoutineIsRefusedNamingItsMode) {
  const std::string mode = Single("SELECT @@SESSION.sql_mode").AsText();
  Run("SET SESSION sql_mode = 'ORACLE'");
  Create({"CREATE PROCEDURE om AS BEGIN NULL; END"});
  Run("SET SESSION sql_mode = '" + mode + "'");
  try {
    TMySQLDebugger& debugger = Prepare("om");
    debugger.ResetExecute();
    debugger.Run(kRunToEnd);
    ADD_FAILURE() << "the routine ran";
  } catch (const EDebuggerError& error) {
    EXPECT_EQ(std::string(error.what()),
              "The sql_mode ORACLE of om is not supported by the debugger.");
  }
}

}  // namespace
}  // namespace quelmo::test
