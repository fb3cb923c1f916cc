// The routine's transaction statements and autocommit, written or run as dynamic SQL, never end
// the debugging transaction: it is still open when the run ends, and its rollback leaves nothing
// another connection can see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/debug_procedure.h"
#include "debugger_session.h"
#include "mysql_test_support.h"

namespace quelmo::test {
namespace {

class RoutineTransactionTest : public DebuggerSessionTest {};

TEST_F(RoutineTransactionTest, TheDebuggingTransactionOutlivesTheRoutinesTransactionStatements) {
  Create({"CREATE TABLE rt (a INT) ENGINE=InnoDB",
          // autocommit off, its ROLLBACK, then on again (which natively commits)
          "CREATE PROCEDURE rt_off_rollback() BEGIN ROLLBACK; SET autocommit = 0; "
          "INSERT INTO rt VALUES (1); ROLLBACK; INSERT INTO rt VALUES (2); SET autocommit = 1; "
          "END",
          // autocommit off, COMMIT, an insert, ROLLBACK
          "CREATE PROCEDURE rt_off_commit() BEGIN SET autocommit = 0; COMMIT; "
          "INSERT INTO rt VALUES (3); ROLLBACK; INSERT INTO rt VALUES (4); SET autocommit = 1; "
          "END",
          // switching autocommit on after an insert, then more inserts
          "CREATE PROCEDURE rt_on() BEGIN SET autocommit = 0; INSERT INTO rt VALUES (5); "
          "SET autocommit = 1; INSERT INTO rt VALUES (6); COMMIT; END",
          "CREATE PROCEDURE rt_caller() BEGIN CALL rt_on(); CALL rt_off_commit(); END",
          // a callee's COMMIT, then the caller's ROLLBACK
          "CREATE PROCEDURE rt_commit() COMMIT",
          "CREATE PROCEDURE rt_commit_caller() BEGIN INSERT INTO rt VALUES (7); CALL rt_commit(); "
          "ROLLBACK; END",
          // the same through dynamic SQL, in the routine and in a callee
          "CREATE PROCEDURE rt_dynamic() BEGIN INSERT INTO rt VALUES (8); "
          "EXECUTE IMMEDIATE 'COMMIT'; PREPARE s FROM 'SET autocommit = 0'; EXECUTE s; "
          "INSERT INTO rt VALUES (9); EXECUTE IMMEDIATE 'SET autocommit = 1'; END",
          "CREATE PROCEDURE rt_dynamic_caller() BEGIN INSERT INTO rt VALUES (10); "
          "CALL rt_dynamic(); END"});
  // A callee stepped over that can end a transaction is run by the engine unseen, so its
  // transaction statements stay on the savepoint as a traced callee's do.
  const std::unique_ptr<mysql::TMySQLClient> other = Connect();
  other->Query("USE " + Single("SELECT DATABASE()").AsText());
  for (const char* procedure :
       {"rt_off_rollback", "rt_off_commit", "rt_on", "rt_caller", "rt_commit_caller", "rt_dynamic",
        "rt_dynamic_caller"}) {
    for (const bool trace_into : {false, true}) {
      SCOPED_TRACE(std::string(procedure) + (trace_into ? " traced" : " stepped over"));
      TMySQLDebugger& debugger = Prepare(procedure);
      if (trace_into) debugger.Options.push_back("TRACE_INTO_CALLS");
      debugger.ResetExecute();
      ASSERT_TRUE(debugger.Run(kRunToEnd));
      ASSERT_TRUE(debugger.IsFinished());
      EXPECT_FALSE(debugger.ExceptionPending());
      EXPECT_EQ(Single("SELECT @@in_transaction").AsText(), "1");
      EXPECT_NE(Single("SELECT COUNT(*) FROM rt").AsText(), "0");
      debugger.AbortExecute();
      EXPECT_EQ(other->Query("SELECT COUNT(*) FROM rt").results.at(0).rows.at(0).at(0), "0");
      debugger_->StopDebugger();
      debugger_.reset();
    }
  }
}

// Reset and Stop give a run up with its cursors open: the tables the engine keeps their rows in
// go with it, not with the session.
TEST_F(RoutineTransactionTest, GivingUpARunDropsItsOpenCursorsTables) {
  Create({"CREATE TABLE ct (a INT) ENGINE=InnoDB", "INSERT INTO ct VALUES (1), (2)",
          "CREATE PROCEDURE ct_open() BEGIN DECLARE v INT; "
          "DECLARE c CURSOR FOR SELECT a FROM ct; OPEN c;\nFETCH c INTO v; SELECT v; END"});
  // The engine's tables of this session among the first names its OPENs take.
  const auto cursor_tables = [this] {
    std::vector<int> held;
    for (int n = 1; n <= 200; ++n) {
      try {
        Run("SELECT 1 FROM `quelmo cursor " + std::to_string(n) + "` LIMIT 0");
        held.push_back(n);
      } catch (const std::exception&) {
      }
    }
    return held;
  };
  TMySQLDebugger& debugger = Start("ct_open");
  ASSERT_NE(debugger.ToggleBreakpoint(debugger.OuterProcedure, LineOf("ct_open", "FETCH")),
            nullptr);
  ASSERT_TRUE(debugger.Run(kRunToEnd));
  ASSERT_FALSE(debugger.IsFinished());
  ASSERT_EQ(cursor_tables().size(), 1u) << "the OPEN keeps its rows in a table";
  debugger.AbortExecute();
  EXPECT_TRUE(cursor_tables().empty());
}

}  // namespace
}  // namespace quelmo::test
