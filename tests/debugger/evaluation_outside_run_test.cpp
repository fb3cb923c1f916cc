// Evaluate, watches and Modify outside a run (before the start, after a reset): the open routine
// answers under the settings the server stored with it, the user's session comes back as it
// was however the evaluation ends, and the next run sees nothing of it but a modified start
// value.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "db/connection_worker.h"
#include "db/mysql/mysql_client.h"
#include "debugger/debug_procedure.h"
#include "debugger/debug_watch_values.h"
#include "debugger_session.h"
#include "support/load_bounds.h"

namespace quelmo::test {
namespace {

using namespace std::chrono_literals;

class EvaluationOutsideRunTest : public DebuggerSessionTest {
 protected:
  // p stored under ANSI_QUOTES ("a" names its parameter), s under a strict mode.
  void SetUp() override {
    DebuggerSessionTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Run("SET SESSION sql_mode = 'ANSI_QUOTES'");
    Create({"CREATE PROCEDURE p(IN a INT, OUT r VARCHAR(30)) SET r = CONCAT('x', \"a\")"});
    Run("SET SESSION sql_mode = 'STRICT_ALL_TABLES'");
    Create({"CREATE PROCEDURE s(IN n INT, OUT r INT) SET r = n",
            "CREATE TABLE t (x INT) ENGINE=InnoDB",
            "CREATE FUNCTION writes() RETURNS INT BEGIN INSERT INTO t VALUES (1); RETURN 1; END"});
    other_ = "qt_user_" + database_.substr(database_.size() - 16);  // names stay short
    Run("DROP DATABASE IF EXISTS `" + other_ + "`");
    Run("CREATE DATABASE `" + other_ + "`");
  }

  void TearDown() override {
    if (!other_.empty()) Run("DROP DATABASE IF EXISTS `" + other_ + "`");
    DebuggerSessionTest::TearDown();
  }

  // The user's own session, unlike what the routines were stored with.
  void SetUserSession() {
    Run("SET SESSION sql_mode = 'NO_ENGINE_SUBSTITUTION', collation_connection = "
        "'utf8mb4_bin'");
    Run("USE `" + other_ + "`");
  }

  std::vector<std::optional<std::string>> Session() {
    return Run("SELECT @@SESSION.sql_mode, @@SESSION.collation_connection, DATABASE()")
        .results.at(0)
        .rows.at(0);
  }

  TEvaluateResult Evaluate(const std::string& expression) {
    TEvaluateResult result;
    debugger_->Probe([&] {
      EvaluateForCurrentFrame(*debugger_, [&](TDebugProcedure* evaluator, TCallStackItem* frame) {
        result = EvaluateInFrame(evaluator, frame, expression);
      });
    });
    return result;
  }

  TEvaluateResult Modify(const std::string& name, const std::string& value) {
    TEvaluateResult result;
    debugger_->Probe([&] {
      EvaluateForCurrentFrame(*debugger_, [&](TDebugProcedure* evaluator, TCallStackItem* frame) {
        result = ModifyInFrame(evaluator, frame, name, value);
      });
    });
    return result;
  }

  // The OUT value r of a run to the end from the start values.
  TSqlValue RunForR() {
    debugger_->ResetExecute();
    EXPECT_TRUE(debugger_->Run(kRunToEnd));
    const TSqlValue r = Value("r");
    debugger_->AbortExecute();
    return r;
  }

  std::string other_;
};

TEST_F(EvaluationOutsideRunTest, TheRoutineAnswersUnderItsSettingsAndTheSessionComesBack) {
  Prepare("p");
  SetStartValue("a", TSqlValue::FromInt64(5));
  SetUserSession();
  const auto user = Session();
  struct Case {
    const char* expression;
    std::string text;
    bool variable;
  };
  const Case cases[] = {
      {"1+1", "2", false},
      {"a", "5", true},            // the start value
      {"\"a\" * 2", "10", false},  // ANSI_QUOTES: the parameter, not a text
      {"@@SESSION.sql_mode", "'ANSI_QUOTES'", false},
      {"DATABASE()", "'" + database_ + "'", false},
      {"no_such_col", "Invalid Expression: no_such_col", false},
  };
  // Before the first run, and after a reset.
  for (const bool after_reset : {false, true}) {
    SCOPED_TRACE(after_reset ? "after a reset" : "before the start");
    if (after_reset) {
      EXPECT_EQ(RunForR().AsText(), "x5");
      EXPECT_EQ(Session(), user);
    }
    for (const Case& c : cases) {
      const TEvaluateResult result = Evaluate(c.expression);
      EXPECT_EQ(result.Text, c.text) << c.expression;
      EXPECT_EQ(result.IsVariable, c.variable) << c.expression;
      EXPECT_EQ(Session(), user) << c.expression;
    }
  }
  // A watch of the tab reads the same.
  std::string watched;
  debugger_->Probe([&] {
    EvaluateForRoutine(*debugger_, debugger_->OuterProcedure,
                       [&](TDebugProcedure* evaluator, TCallStackItem*) {
                         watched = WatchValueText(evaluator, "\"a\" + 1");
                       });
  });
  EXPECT_EQ(watched, "6");
  EXPECT_EQ(Session(), user);
  EXPECT_EQ(RunForR().AsText(), "x5");  // nothing of it reached the start values
  // A run that has ended answers with the values it ended with.
  debugger_->ResetExecute();
  ASSERT_TRUE(debugger_->Run(kRunToEnd));
  ASSERT_TRUE(debugger_->IsFinished());
  EXPECT_EQ(Evaluate("r").Text, "'x5'");
  EXPECT_EQ(Evaluate("CONCAT(\"r\", '!')").Text, "'x5!'");
  EXPECT_EQ(Session(), user);
  debugger_->AbortExecute();
}

TEST_F(EvaluationOutsideRunTest, WhatAnEvaluationWritesIsUndoneAndTheUsersTransactionKept) {
  Prepare("s");
  ASSERT_FALSE(Client().InTransaction());
  EXPECT_EQ(Evaluate("writes()").Text, "1");
  EXPECT_EQ(Single("SELECT COUNT(*) FROM t").AsInt64(), 0);
  EXPECT_FALSE(Client().InTransaction());
  // Inside the user's transaction: the user's row stays, the evaluation's goes.
  Run("START TRANSACTION");
  Run("INSERT INTO t VALUES (9)");
  EXPECT_EQ(Evaluate("writes() + 1").Text, "2");
  EXPECT_TRUE(Client().InTransaction());
  EXPECT_EQ(Single("SELECT GROUP_CONCAT(x) FROM t").AsText(), "9");
  Run("ROLLBACK");
}

TEST_F(EvaluationOutsideRunTest, AnInterruptedEvaluationGivesTheSessionBack) {
  Prepare("p");
  SetUserSession();
  const auto user = Session();
  std::unique_ptr<mysql::TMySQLClient> watcher = Connect();
  const std::string thread_id = std::to_string(Client().ThreadId());
  TConnectionWorker worker(*connection_);
  std::future<void> command;
  TEvaluateResult result;
  command = worker.Submit([&] { result = Evaluate("SLEEP(30)"); });
  const auto deadline = std::chrono::steady_clock::now() + LoadedBound(5s);
  while (watcher
             ->Query("SELECT 1 FROM information_schema.PROCESSLIST WHERE ID = " + thread_id +
                     " AND INFO LIKE 'SELECT SLEEP%'")
             .results.at(0)
             .rows.empty()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the evaluation never ran";
    std::this_thread::sleep_for(20ms);
  }
  const auto asked = std::chrono::steady_clock::now();
  debugger_->Interrupt();
  command.get();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, LoadedBound(1s));
  EXPECT_TRUE(result.Failed);
  EXPECT_EQ(result.Text, "Invalid Expression: SLEEP(30)");
  EXPECT_FALSE(Client().InTransaction());
  EXPECT_EQ(Session(), user);
}

TEST_F(EvaluationOutsideRunTest, ModifyAfterAResetChangesTheNextRunsStartValue) {
  Prepare("s");
  SetStartValue("n", TSqlValue::FromInt64(3));
  EXPECT_EQ(RunForR().AsInt64(), 3);
  struct Case {
    const char* value;
    bool failed;
    const char* answer_starts;
    std::int64_t next_run;
  };
  const Case cases[] = {
      {"4 * 2", false, "8", 8},
      {"'abc'", true, "Error 1366 (22007): Incorrect integer value", 8},  // strict: refused
      {"no_such_col", true, "Error 1054 (42S22)", 8},
      {"NULL", false, "<null>", 0},
  };
  for (const Case& c : cases) {
    const TEvaluateResult result = Modify("n", c.value);
    EXPECT_EQ(result.Failed, c.failed) << c.value;
    EXPECT_TRUE(result.Text.starts_with(c.answer_starts)) << c.value << ": " << result.Text;
    const TSqlValue r = RunForR();
    if (c.next_run == 0)
      EXPECT_TRUE(r.IsNull()) << c.value;
    else
      EXPECT_EQ(r.AsInt64(), c.next_run) << c.value;
  }
  // An OUT parameter starts NULL, whatever was stored before.
  const TEvaluateResult out = Modify("r", "1");
  EXPECT_TRUE(out.Failed);
  EXPECT_EQ(out.Text, "\"r\" is an OUT parameter: a run starts it as NULL.");
  EXPECT_TRUE(debugger_->StartCallStackItem->FindVariable("r", kAllVariableKinds)->Value.IsNull());
}

}  // namespace
}  // namespace quelmo::test
