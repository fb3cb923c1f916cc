// Breakpoints, run targets and the open routines: pass counts, conditions, hit counts that
// outlive an execution, Run To Cursor per routine, and what the debugger refuses.
#include <gtest/gtest.h>

#include "db/connection_worker.h"
#include "db/transaction.h"
#include "debugger/debug_procedure.h"
#include "debugger_session.h"

namespace quelmo::test {
namespace {

constexpr const char* kLoop =
    "CREATE PROCEDURE loop7(OUT n INT) BEGIN\n"
    "  SET n = 0;\n"
    "  WHILE n < 7 DO\n"
    "    SET n = n + 1;\n"
    "  END WHILE;\n"
    "END";

class DebuggerBreakpointsTest : public DebuggerSessionTest {
 protected:
  // The values of n at each stop of runs to the end.
  std::vector<std::int64_t> StopsAt(TMySQLDebugger& debugger) {
    // Run comes back at a stop as well as at the end, and IsFinished tells the two apart. The
    // value is read while the stopped statement has not run yet, so the first stop in the loop
    // gives 0.
    std::vector<std::int64_t> stops;
    while (debugger.Run(kRunToEnd) && !debugger.IsFinished()) stops.push_back(Value("n").AsInt64());
    return stops;
  }
};

// With a pass count of 3 the hit count starts again after a stop: of seven arrivals the 3rd (n =
// 2) and the 6th (n = 5) stop, and the 7th leaves it at 1. Without a pass count it ends at 0. In
// the case of pass count 10 the condition is false throughout, yet the seven arrivals still leave
// it at 7. The condition n - 6 is a number, false just at n = 6.
TEST_F(DebuggerBreakpointsTest, PassCountsAndConditionsDecideTheStops) {
  Create({kLoop});
  struct TCase {
    const char* name;
    int pass_count;
    const char* condition;
    std::vector<std::int64_t> stops;  // n before the statement runs
    int hit_count_after;
  };
  const TCase cases[] = {
      {"every arrival", 0, "", {0, 1, 2, 3, 4, 5, 6}, 0},
      {"pass count 3: the 3rd and 6th arrival", 3, "", {2, 5}, 1},
      {"a condition that holds", 0, "n = 4", {4}, 0},
      {"a non-zero number is true", 0, "n - 6", {0, 1, 2, 3, 4, 5}, 0},
      {"a false condition never stops, but its arrivals count", 10, "n > 100", {}, 7},
      {"NULL is not true", 0, "NULL", {}, 0},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.name);
    TMySQLDebugger& debugger = Start("loop7");
    TBreakPointInfo* breakpoint =
        debugger.ToggleBreakpoint(debugger.OuterProcedure, LineOf("loop7", "SET n = n + 1"));
    ASSERT_NE(nullptr, breakpoint);
    breakpoint->PassCount = test.pass_count;
    breakpoint->Condition = test.condition;
    EXPECT_EQ(test.stops, StopsAt(debugger));
    // Holds for each case: breakpoints decide where the run pauses, never how often the loop runs.
    EXPECT_EQ(7, Value("n").AsInt64());
    EXPECT_EQ(test.hit_count_after, breakpoint->HitCount);
    EXPECT_EQ(7, breakpoint->Arrivals) << "every arrival counts for the user, stop or not";
    // The execution is ended before the debugger is stopped, so the next case starts the routine
    // afresh.
    debugger.AbortExecute();
    debugger.StopDebugger();
  }
}

// The hit count belongs to the breakpoint and not to the execution. Two arrivals are counted in
// the first run, so with a pass count of 3 the new run stops at its first arrival, where n is 0.
// Had the count been reset, the stop would come at n = 2.
TEST_F(DebuggerBreakpointsTest, HitCountsOutliveAnAbort) {
  Create({kLoop});
  TMySQLDebugger& debugger = Start("loop7");
  TBreakPointInfo* breakpoint =
      debugger.ToggleBreakpoint(debugger.OuterProcedure, LineOf("loop7", "SET n = n + 1"));
  breakpoint->PassCount = 3;
  // Two arrivals by hand, then a new execution: the third arrival is its first.
  while (breakpoint->HitCount < 2) debugger.StepOver();
  debugger.AbortExecute();
  debugger.ResetExecute();
  EXPECT_TRUE(debugger.Run(kRunToEnd));
  EXPECT_FALSE(debugger.IsFinished());
  EXPECT_EQ(0, Value("n").AsInt64());
  debugger.AbortExecute();
}

TEST_F(DebuggerBreakpointsTest, ToggleAndTheBreakpointEvents) {
  Create({kLoop});
  TMySQLDebugger& debugger = Prepare("loop7");
  std::vector<std::string> events;
  // The three handlers write to one list, so the check at the end covers their order as well as
  // their number.
  debugger.OnBreakpointAdded = [&](TDebugger&, TBreakPointInfo& b) {
    events.push_back("added " + std::to_string(b.Line));
  };
  debugger.OnBreakpointChanged = [&](TDebugger&, TBreakPointInfo& b) {
    events.push_back("changed " + std::to_string(b.Disabled));
  };
  debugger.OnBreakpointDeleted = [&](TDebugger&, TBreakPointInfo& b) {
    events.push_back("deleted " + std::to_string(b.Line));
  };
  const int line = LineOf("loop7", "SET n = n + 1");
  // END WHILE is no statement, so nothing is added and no event is raised.
  EXPECT_EQ(nullptr, debugger.ToggleBreakpoint(debugger.OuterProcedure, line + 1));  // END WHILE
  TBreakPointInfo* breakpoint = debugger.ToggleBreakpoint(debugger.OuterProcedure, line);
  ASSERT_NE(nullptr, breakpoint);
  debugger.SetBreakpointEnabled(breakpoint, false);
  EXPECT_EQ(1u, debugger.GetBreakpoints().size());
  // Toggling removes a breakpoint even while it is disabled. Null is therefore the answer in two
  // cases, a breakpoint taken away and a line that cannot have one.
  EXPECT_EQ(nullptr, debugger.ToggleBreakpoint(debugger.OuterProcedure, line));
  EXPECT_TRUE(debugger.GetBreakpoints().empty());
  const std::string l = std::to_string(line);
  // The 1 is the Disabled flag after the breakpoint was switched off.
  EXPECT_EQ((std::vector<std::string>{"added " + l, "changed 1", "deleted " + l}), events);
}

TEST_F(DebuggerBreakpointsTest, RunToCursorStopsOnlyInItsRoutine) {
  Create(
      {"CREATE PROCEDURE callee(INOUT n INT) BEGIN\n"
       "  SET n = n + 1;\n"
       "  SET n = n + 1;\n"
       "  SET n = n + 1;\n"
       "END",
       "CREATE PROCEDURE top(OUT n INT) BEGIN\n"
       "  SET n = 0;\n"
       "  CALL callee(n);\n"
       "  SET n = n * 10;\n"
       "  SET n = n + 1;\n"
       "END"});
  TMySQLDebugger& debugger = Start("top");
  // Makes the run go through callee statement by statement, which is what brings it past the line
  // of the same number.
  debugger.Options.push_back("TRACE_INTO_CALLS");
  // Line 3 of top is past the lines of callee that the run passes through first.
  const int line = LineOf("top", "SET n = n * 10");
  // Guards the setup: if the text of top is edited and the line moves, the two numbers no longer
  // coincide and the test would prove nothing.
  ASSERT_EQ(3, line);
  EXPECT_TRUE(debugger.RunToLine(debugger.OuterProcedure, line));
  EXPECT_EQ("top", debugger.CurrentProcedure->RoutineName);
  EXPECT_EQ(line, debugger.CurrentStatement->GetLine());
  EXPECT_EQ(3, Value("n").AsInt64());
  debugger.AbortExecute();
}

// Running to the line one stands on, or to an earlier one, goes forward until that line comes up
// again; it neither answers at once nor runs backwards. The first run stops at the body with n =
// 0, the next at the WHILE with n = 1, and two more from the WHILE itself give 2 and 3.
TEST_F(DebuggerBreakpointsTest, RunToCursorReachesAnEarlierLineOfALoopOnTheNextPass) {
  Create({kLoop});
  TMySQLDebugger& debugger = Start("loop7");
  const int test_line = LineOf("loop7", "WHILE n < 7");
  const int body_line = LineOf("loop7", "SET n = n + 1");
  EXPECT_TRUE(debugger.RunToLine(debugger.OuterProcedure, body_line));
  EXPECT_EQ(body_line, debugger.CurrentStatement->GetLine());
  // Standing past the loop's test, and then on it: each run goes round once more.
  for (int pass = 1; pass <= 2; ++pass) {
    EXPECT_TRUE(debugger.RunToLine(debugger.OuterProcedure, test_line));
    EXPECT_EQ(test_line, debugger.CurrentStatement->GetLine());
    EXPECT_EQ(pass, Value("n").AsInt64());
  }
  EXPECT_TRUE(debugger.RunToLine(debugger.OuterProcedure, test_line));
  EXPECT_EQ(3, Value("n").AsInt64());
  debugger.AbortExecute();
}

// The run takes place on the worker's thread. An exception thrown there is kept in the future and
// raised again by get, so it reaches the caller with its type and text.
TEST_F(DebuggerBreakpointsTest, AConditionsErrorComesBackFromTheWorker) {
  Create({kLoop});
  TMySQLDebugger& debugger = Start("loop7");
  TBreakPointInfo* breakpoint =
      debugger.ToggleBreakpoint(debugger.OuterProcedure, LineOf("loop7", "SET n = n + 1"));
  // The error reads with its number and state, about the condition as written: never the
  // statement the debugger wraps it in.
  const std::pair<const char*, const char*> cases[] = {
      {"no_such_column = 1", "Error 1054 (42S22): Unknown column 'no_such_column'"},
      {"n = = 1", "Error 1064 (42000): You have an error in your SQL syntax"},
  };
  TConnectionWorker worker(*connection_);
  for (const auto& [condition, reads] : cases) {
    SCOPED_TRACE(condition);
    breakpoint->Condition = condition;
    // The lambda captures by reference, so the command has to be done before the test goes on; get
    // below waits for it, also when it ends in an exception.
    std::future<void> command = worker.Submit([&] { debugger.Run(kRunToEnd); });
    try {
      command.get();
      ADD_FAILURE() << "the run did not stop at the condition";
    } catch (const EDebuggerBreakpointConditionError& error) {
      const std::string text = error.what();
      EXPECT_TRUE(text.starts_with("The breakpoint condition \"" + std::string(condition) +
                                   "\" cannot be evaluated: " + reads))
          << text;
      // The server's syntax message goes on with "near" and the rest of the statement it was
      // given, which would show text the user never wrote. That part must not appear.
      for (const char* wrapper : {"#", " AS ", "near"})
        EXPECT_EQ(text.find(wrapper), std::string::npos) << text;
    }
  }
  // Nothing of the routine failed: it goes on once the condition is mended.
  EXPECT_FALSE(debugger.IsBroken());
  // Clearing the condition alone would make the breakpoint stop at each arrival, so it is disabled
  // as well and the run reaches the end.
  breakpoint->Condition.clear();
  breakpoint->Disabled = true;
  EXPECT_TRUE(debugger.Run(kRunToEnd));
  EXPECT_TRUE(debugger.IsFinished());
  EXPECT_EQ(7, Value("n").AsInt64());
  debugger.AbortExecute();
}

// A routine can be open once at a time, and it can be closed only while no frame on the call stack
// uses it. That is why closing other works and closing the outer procedure raises an error.
TEST_F(DebuggerBreakpointsTest, TheDebuggerRefusesWhatCannotBeDone) {
  Create({kLoop, "CREATE PROCEDURE other() SET @x = 1",
          "CREATE PROCEDURE bad() BEGIN FOR i IN 1..3 DO SET @x = i; END FOR; END"});
  TMySQLDebugger& debugger = Start("loop7");
  TDebugProcedure* other = debugger.OpenObject(Routine("other"));
  EXPECT_THROW(debugger.OpenObject(Routine("other")), EDebuggerObjectAlreadyOpenError);
  // A routine with a frame on the call stack stays open.
  EXPECT_THROW(debugger.CloseObject(debugger.OuterProcedure), EDebuggerError);
  debugger.CloseObject(other);
  // The lookup goes by name and schema and answers null once the routine is closed.
  EXPECT_EQ(nullptr, debugger.FindOpenProcedure("other", debugger.OuterProcedure->SchemaName));
  debugger.AbortExecute();
  debugger.StopDebugger();
  // The first debugger is released after its execution was aborted and it was stopped; the
  // reference to it is not used again below.
  debugger_.reset();
  // A routine with parse errors does not start, and the debugger stays prepared.
  TMySQLDebugger& refused = Prepare("bad");
  // Prepare accepts the routine in spite of its parse errors, and starting it is what raises them.
  // Executing stays false, so a step is refused too.
  EXPECT_THROW(refused.ResetExecute(), EDebuggerParserError);
  EXPECT_FALSE(refused.Executing);
  EXPECT_THROW(refused.StepOver(), EDebuggerError);
}

}  // namespace
}  // namespace quelmo::test
