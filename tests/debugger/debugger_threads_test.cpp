// The debugger across threads: a run on a worker, Pause and Interrupt from another thread, the
// busy guard, events fired without the connection held, no keep-alive ping between steps, and a
// connection lost in the middle of an execution.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "db/connection_worker.h"
#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_error.h"
#include "db/transaction.h"
#include "debugger/debug_procedure.h"
#include "debugger_session.h"
#include "support/load_bounds.h"
#include "support/lost_connection.h"

namespace quelmo::test {
namespace {

using namespace std::chrono_literals;

// The command on the worker has returned (get() then does not block).
bool Returned(const std::future<void>& command) {
  return command.wait_for(0s) == std::future_status::ready;
}

class DebuggerThreadsTest : public DebuggerSessionTest {
 protected:
  // Whether another thread can take the debugging connection's mutex now.
  bool ConnectionFreeForOtherThreads() {
    auto& mutex = Client().Mutex();
    return std::async(std::launch::async,
                      [&mutex] {
                        if (!mutex.try_lock()) return false;
                        mutex.unlock();
                        return true;
                      })
        .get();
  }

  // A routine whose UPDATE waits for the row that the returned session holds.
  std::unique_ptr<mysql::TMySQLClient> HoldARow() {
    Create({"CREATE TABLE t (id INT PRIMARY KEY, v INT) ENGINE=InnoDB",
            "CREATE TABLE log (a INT) ENGINE=InnoDB", "INSERT INTO t VALUES (1, 0)",
            "CREATE PROCEDURE waiter(OUT r INT) BEGIN "
            "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET r = -1; "
            "INSERT INTO log VALUES (1); UPDATE t SET v = 7 WHERE id = 1; SET r = 1; END"});
    std::unique_ptr<mysql::TMySQLClient> holder = Connect();
    holder->Query("USE " + database_);
    holder->Query("START TRANSACTION");
    holder->Query("UPDATE t SET v = 5 WHERE id = 1");
    return holder;
  }

  void WaitForTheLockWait(mysql::TMySQLClient& holder) {
    const std::string thread_id = std::to_string(Client().ThreadId());
    WaitUntil([&] {
      return !holder
                  .Query("SELECT 1 FROM information_schema.PROCESSLIST WHERE ID = " + thread_id +
                         " AND INFO LIKE 'UPDATE%'")
                  .results.at(0)
                  .rows.empty();
    });
  }

  // The lock holder is untouched: its session and its change are there.
  void ExpectHolderUntouched(mysql::TMySQLClient& holder) {
    EXPECT_EQ("5", holder.Query("SELECT v FROM t WHERE id = 1").results.at(0).rows.at(0).at(0));
    holder.Query("COMMIT");
  }

  template <class Predicate>
  void WaitUntil(Predicate done) {
    for (int i = 0; i < 3000 && !done(); ++i) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(done());
  }
};

TEST_F(DebuggerThreadsTest, PauseFromAnotherThreadStopsBeforeTheNextStatement) {
  Create(
      {"CREATE PROCEDURE spin(OUT n INT) BEGIN SET n = 0; "
       "WHILE n < 100000 DO SET n = n + 1; END WHILE; END"});
  TMySQLDebugger& debugger = Start("spin");
  std::atomic<int> executed{0};
  std::atomic<int> suspended{0};
  debugger.OnExecuteDML = [&](TDebugProcedure&, TDebugStatement*) { ++executed; };
  debugger.OnSuspend = [&](TDebugProcedure*, TDebugProcedure*) { ++suspended; };
  TConnectionWorker worker(*connection_);
  std::future<void> command;
  command = worker.Submit([&] { debugger.Run(kRunToEnd); });
  WaitUntil([&] { return executed.load() > 50; });
  debugger.Pause();
  const int at_pause = executed.load();
  command.get();
  EXPECT_LE(executed.load(), at_pause + 1);  // only the step under way finished
  EXPECT_FALSE(debugger.IsFinished());
  EXPECT_EQ(1, suspended.load());
  const std::uint64_t at_pause_steps = debugger.StepsTaken();
  // A pause given while a run is on its way to the worker stops it before its first step, and
  // is used up by it, not by a getter in between: the next run goes on.
  debugger.Pause();
  EXPECT_FALSE(debugger.IsFinished());
  command = worker.Submit([&] { debugger.Run(kRunToEnd); });
  command.get();
  EXPECT_EQ(at_pause_steps, debugger.StepsTaken());
  EXPECT_EQ(2, suspended.load());
  debugger.Options.clear();
  command = worker.Submit([&] { debugger.Run(kRunToEnd); });
  WaitUntil([&] { return executed.load() > at_pause + 50; });
  debugger.Pause();
  command.get();
  EXPECT_GT(executed.load(), at_pause + 50);
  debugger.AbortExecute();
}

TEST_F(DebuggerThreadsTest, InterruptEndsALockWaitWithoutAHandler) {
  std::unique_ptr<mysql::TMySQLClient> holder = HoldARow();
  TMySQLDebugger& debugger = Start("waiter");
  TConnectionWorker worker(*connection_);
  std::future<void> command;
  command = worker.Submit([&] { debugger.Run(kRunToEnd); });
  WaitForTheLockWait(*holder);
  // One command at a time: every other call is refused while the run waits.
  const std::vector<std::pair<const char*, std::function<void()>>> refused = {
      {"StepOver", [&] { debugger.StepOver(); }},
      {"TraceInto", [&] { debugger.TraceInto(); }},
      {"Run", [&] { debugger.Run(kRunToEnd); }},
      {"GetCurrentCallStackItem", [&] { debugger.GetCurrentCallStackItem(); }},
      {"ToggleBreakpoint", [&] { debugger.ToggleBreakpoint(debugger.OuterProcedure, 0); }},
  };
  for (const auto& [name, call] : refused) {
    SCOPED_TRACE(name);
    try {
      call();
      ADD_FAILURE() << "not refused";
    } catch (const EDebuggerError& error) {
      EXPECT_STREQ("The debugger is busy.", error.what());
    }
  }
  const auto asked = std::chrono::steady_clock::now();
  debugger.Interrupt();
  command.get();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, LoadedBound(1s));
  EXPECT_TRUE(debugger.IsFinished());
  ASSERT_TRUE(debugger.ExceptionPending());
  EXPECT_EQ("1317", debugger.GetExceptionInfo().ErrorCode);
  EXPECT_TRUE(Value("r").IsNull());  // the SQLEXCEPTION handler did not run
  EXPECT_FALSE(debugger.IsBroken());
  transaction_->Rollback();  // as the user interface does after an abort by an exception
  EXPECT_EQ(0, Single("SELECT COUNT(*) FROM log").AsInt64());
  ExpectHolderUntouched(*holder);
  debugger.AbortExecute();
}

// A CALL with an OUT argument goes to the server as a prepared statement: the interrupt finds
// it too.
TEST_F(DebuggerThreadsTest, InterruptEndsASteppedOverCallThatWaits) {
  std::unique_ptr<mysql::TMySQLClient> holder = HoldARow();
  Create(
      {"CREATE PROCEDURE outer_call(OUT r INT) BEGIN DECLARE x INT; CALL waiter(x); "
       "SET r = x; END"});
  TMySQLDebugger& debugger = Start("outer_call");
  TConnectionWorker worker(*connection_);
  std::future<void> command;
  command = worker.Submit([&] { debugger.Run(kRunToEnd); });
  const std::string thread_id = std::to_string(Client().ThreadId());
  WaitUntil([&] {
    return !holder
                ->Query("SELECT 1 FROM information_schema.PROCESSLIST WHERE ID = " + thread_id +
                        " AND COMMAND <> 'Sleep' AND TIME_MS > 300")
                .results.at(0)
                .rows.empty();
  });
  const auto asked = std::chrono::steady_clock::now();
  debugger.Interrupt();
  command.get();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, LoadedBound(1s));
  // The server ends the killed statement inside the callee and the CALL goes on, as a native
  // KILL QUERY does; the run then stops for the interrupt's pause.
  EXPECT_FALSE(debugger.IsFinished());
  transaction_->Rollback();
  ExpectHolderUntouched(*holder);
  debugger.AbortExecute();
}

// A CALL or a stored function the server runs takes a new query id with every statement inside
// it: the interrupt and the reset still end it, long before its own end.
TEST_F(DebuggerThreadsTest, InterruptAndResetEndALongStatementTheServerRunsAsARoutine) {
  Create(
      {"CREATE PROCEDURE spin(IN n BIGINT, OUT t BIGINT) BEGIN DECLARE i BIGINT DEFAULT 0; "
       "WHILE i < n DO SET i = i + 1; END WHILE; SET t = i; END",
       "CREATE FUNCTION f_spin(n BIGINT) RETURNS BIGINT BEGIN DECLARE i BIGINT DEFAULT 0; "
       "WHILE i < n DO SET i = i + 1; END WHILE; RETURN i; END",
       "CREATE PROCEDURE long_call(OUT r BIGINT) BEGIN CALL spin(1000000000000, r); END",
       "CREATE PROCEDURE long_function(OUT r BIGINT) BEGIN SET r = f_spin(1000000000000); "
       "END"});
  std::unique_ptr<mysql::TMySQLClient> observer = Connect();
  for (const char* routine : {"long_call", "long_function"}) {
    for (const bool reset : {false, true}) {
      SCOPED_TRACE(std::string(routine) + (reset ? " reset" : " interrupt"));
      TMySQLDebugger& debugger = Start(routine);
      TConnectionWorker worker(*connection_);
      std::future<void> command;
      command = worker.Submit([&] { debugger.Run(kRunToEnd); });
      const std::string thread_id = std::to_string(Client().ThreadId());
      const std::string running =
          "SELECT 1 FROM information_schema.PROCESSLIST WHERE ID = " + thread_id +
          " AND COMMAND <> 'Sleep' AND TIME_MS > 300";
      WaitUntil([&] { return !observer->Query(running).results.at(0).rows.empty(); });
      auto ask = std::async(std::launch::async, [&] {
        if (reset) {
          debugger.AbortExecute();
        } else {
          debugger.Interrupt();
        }
      });
      // Bounded far above the interrupt's own time; the routine itself would run for hours.
      for (int i = 0; i < 600 && !Returned(command); ++i) std::this_thread::sleep_for(100ms);
      const bool ended = Returned(command);
      if (!ended) observer->Query("KILL " + thread_id);
      ask.get();
      try {
        command.get();
      } catch (const std::exception&) {
        // The interrupted statement's error.
      }
      ASSERT_TRUE(ended) << "the statement ran on";
      EXPECT_FALSE(debugger.IsBroken());
      EXPECT_TRUE(observer->Query(running).results.at(0).rows.empty());
      if (!reset) {
        ASSERT_TRUE(debugger.ExceptionPending());
        EXPECT_EQ("1317", debugger.GetExceptionInfo().ErrorCode);
        debugger.AbortExecute();
      }
      EXPECT_FALSE(debugger.Executing);
      EXPECT_EQ(1, Single("SELECT 1").AsInt64()) << "the session still answers";
    }
  }
}

TEST_F(DebuggerThreadsTest, AResetDuringARunInterruptsItAndWaitsForIt) {
  std::unique_ptr<mysql::TMySQLClient> holder = HoldARow();
  TMySQLDebugger& debugger = Start("waiter");
  TConnectionWorker worker(*connection_);
  std::future<void> command;
  command = worker.Submit([&] { debugger.Run(kRunToEnd); });
  WaitForTheLockWait(*holder);
  debugger.AbortExecute();  // from this thread, while the run waits on the worker
  // The run has left the debugger; the worker may settle its job a moment later.
  EXPECT_FALSE(debugger.CommandRunning());
  command.get();
  EXPECT_FALSE(debugger.Executing);
  EXPECT_EQ(0, Single("SELECT COUNT(*) FROM log").AsInt64());
  ExpectHolderUntouched(*holder);
}

TEST_F(DebuggerThreadsTest, EventsFireWithoutTheConnectionHeld) {
  Create({"CREATE TABLE t (a INT)",
          "CREATE PROCEDURE busy() BEGIN DECLARE CONTINUE HANDLER FOR 1146 SET @h = 1; "
          "INSERT INTO t VALUES (1); SELECT a FROM t; INSERT INTO missing VALUES (1); END"});
  TMySQLDebugger& debugger = Start("busy");
  int events = 0;
  int held = 0;
  auto probe = [&] {
    ++events;
    if (!ConnectionFreeForOtherThreads()) ++held;
  };
  debugger.OnMessage = [&](TDebugProcedure&, TDebugStatement*, const std::string&,
                           const std::string&) { probe(); };
  debugger.OnExecuteDML = [&](TDebugProcedure&, TDebugStatement*) { probe(); };
  debugger.OnOutputResults = [&](TDebugProcedure*, TDebugProcedure*, const TDebugResultSet&) {
    probe();
  };
  debugger.OnRoutineFinished = [&](TDebugProcedure*, TDebugProcedure*) { probe(); };
  TConnectionWorker worker(*connection_);
  std::future<void> command;
  command = worker.Submit([&] { debugger.Run(kRunToEnd); });
  command.get();
  EXPECT_TRUE(debugger.IsFinished());
  EXPECT_GE(events, 6);
  EXPECT_EQ(0, held);
  debugger.AbortExecute();
}

TEST_F(DebuggerThreadsTest, NoKeepAlivePingBetweenSteps) {
  connection_->Disconnect();
  mysql::TMySQLKeepAliveThread::SetIntervalForTesting(60ms);
  connection_->Connect();
  mysql::TMySQLKeepAliveThread::SetIntervalForTesting(0ms);
  Create({"CREATE PROCEDURE steps(OUT n INT) BEGIN SET n = 1; SET n = n + 1; SET n = n + 1; END"});
  auto* keep_alive = XNR_AsMySQLConnection(connection_.get()).KeepAliveThread();
  TMySQLDebugger& debugger = Start("steps");
  const unsigned pings = keep_alive->PingCount();
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(200ms);  // several intervals between two steps
    debugger.StepOver();
  }
  EXPECT_EQ(pings, keep_alive->PingCount());
  EXPECT_GT(keep_alive->SkipCount(), 0u);
  debugger.AbortExecute();
  WaitUntil([&] { return keep_alive->PingCount() > pings; });  // idle again: it pings
}

TEST_F(DebuggerThreadsTest, AConnectionLostMidExecutionBreaksItWithoutRepeatingAStatement) {
  Create({"CREATE TABLE t (a INT) ENGINE=InnoDB",
          "CREATE PROCEDURE k() BEGIN INSERT INTO t VALUES (1); INSERT INTO t VALUES (2); END"});
  TMySQLDebugger& debugger = Start("k");
  debugger.StepOver();  // to the first INSERT
  debugger.StepOver();  // it runs
  std::unique_ptr<mysql::TMySQLClient> killer = Connect();
  killer->Query("KILL " + std::to_string(Client().ThreadId()));
  const std::uint64_t before = Client().StatementsSent();
  try {
    debugger.StepOver();
    ADD_FAILURE() << "the lost connection went unnoticed";
  } catch (const mysql::EMyError& error) {
    EXPECT_TRUE(test::IsLostConnectionNumber(error.ErrorNumber())) << error.what();
  }
  EXPECT_EQ(before + 1, Client().StatementsSent());
  EXPECT_TRUE(debugger.IsBroken());
  for (int i = 0; i < 2; ++i) {
    try {
      debugger.StepOver();
      ADD_FAILURE() << "a broken execution stepped";
    } catch (const EDebuggerError& error) {
      EXPECT_STREQ("The execution was interrupted; reset it.", error.what());
    }
  }
  EXPECT_EQ(before + 1, Client().StatementsSent());
  EXPECT_THROW(transaction_->Commit(), std::exception);
  debugger.AbortExecute();
  EXPECT_FALSE(debugger.Executing);
  const auto messages = Messages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& message) {
    return message.starts_with("Error: The rollback failed");
  }));
}

TEST_F(DebuggerThreadsTest, ARestartContinuesTheUncommittedTransaction) {
  Create(
      {"CREATE TABLE t (a INT) ENGINE=InnoDB", "CREATE PROCEDURE ins() INSERT INTO t VALUES (1)"});
  TMySQLDebugger& debugger = Start("ins");
  EXPECT_TRUE(debugger.Run(kRunToEnd));
  ASSERT_TRUE(debugger.IsFinished());
  debugger.ResetExecute();
  EXPECT_TRUE(debugger.Run(kRunToEnd));
  EXPECT_EQ(2, Single("SELECT COUNT(*) FROM t").AsInt64());
  const auto messages = Messages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& message) {
    return message.find("continues its transaction") != std::string::npos;
  }));
  transaction_->Rollback();
  EXPECT_EQ(0, Single("SELECT COUNT(*) FROM t").AsInt64());
  debugger.AbortExecute();
}

TEST_F(DebuggerThreadsTest, TracedCallsInALoopKeepOneInstancePerFrame) {
  Create({"CREATE PROCEDURE inc(INOUT n INT) SET n = n + 1",
          "CREATE PROCEDURE many(OUT n INT) BEGIN DECLARE i INT DEFAULT 0; SET n = 0; "
          "WHILE i < 10000 DO CALL inc(n); SET i = i + 1; END WHILE; END"});
  TMySQLDebugger& debugger = Prepare("many");
  debugger.Options.push_back("TRACE_INTO_CALLS");
  std::size_t most = 0;
  int calls = 0;
  debugger.OnExecuteDML = [&](TDebugProcedure& routine, TDebugStatement*) {
    most = std::max(most, debugger.RunningInstanceCount());
    if (routine.RoutineName == "inc") ++calls;
  };
  debugger.ResetExecute();
  EXPECT_TRUE(debugger.Run(kRunToEnd));
  EXPECT_EQ(10000, Value("n").AsInt64());
  EXPECT_EQ(10000, calls);
  EXPECT_LE(most, 2u);  // call depth 1, plus the instance being left
  debugger.AbortExecute();
}

}  // namespace
}  // namespace quelmo::test
