// Watches, Evaluate and Modify in a paused run: the values they show, the routine's
// diagnostics left as they were, and a refused store that changes nothing.
#include "debugger/debug_watch_values.h"

#include <gtest/gtest.h>

#include "debugger/call_stack.h"
#include "debugger/debug_routines.h"
#include "debugger_test_scope.h"
#include "tree_builder.h"

namespace quelmo::test {
namespace {

// Sets up a routine paused in its own frame: the root is both the frame's procedure and its
// running instance. The tests declare variables and statements through the builder and step to the
// place where they evaluate.
class DebugWatchValuesTest : public DebuggerServerTest {
 protected:
  void SetUp() override {
    DebuggerServerTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns from that function alone, so it has to
    // be checked here before the connection is used.
    if (IsSkipped() || HasFatalFailure()) return;
    root_.Connection = connection_.get();
    frame_.Procedure = &root_;
    frame_.RunningInstance = &root_;
  }

  // Steps until the statement with that text is next.
  TInterpretedDebugStatement* StepTo(const std::string& text) {
    // The statement that Step answers is the next one and has not run yet, so the variables still
    // hold their values from before it. The search begins by stepping the root, so it is called
    // once per run.
    for (TInterpretedDebugStatement* at = root_.Step(); at != nullptr; at = at->Step())
      if (at->Text == text) return at;
    // The failure is recorded but doesn't end the test, so callers check for null before they go
    // on.
    ADD_FAILURE() << "never reached " << text;
    return nullptr;
  }

  TDebugProcedureMySQL root_;
  // Declared after root_ because it is initialised from it, and members are initialised in the
  // order of their declaration.
  TTreeBuilder b_{root_};
  TCallStackItem frame_;
};

// The run stands before SET x = x + 1, so x reads as 7 and not 8. An expression the server refuses
// gives a text naming that expression instead of an exception.
TEST_F(DebugWatchValuesTest, WatchesShowValuesNullsAndFailures) {
  b_.Declare("x", "INT", "7");
  b_.Declare("t", "VARCHAR(10)", "''");
  b_.Set("x", "x + 1");
  ASSERT_NE(StepTo("SET x = x + 1"), nullptr);
  const std::pair<const char*, const char*> cases[] = {
      {"x", "7"},
      {" x * 10 ", "70"},
      {"NULL", "<null>"},
      {"t", "<null>"},  // an empty value reads as nothing there
      {"CONCAT('a', x)", "a7"},
      {"no_such_col", "Invalid Expression: no_such_col"},
      {"(SELECT 1 UNION SELECT 2)", "Invalid Expression: (SELECT 1 UNION SELECT 2)"},
      {"1 +", "Invalid Expression: 1 +"},
  };
  for (const auto& [expression, shown] : cases)
    EXPECT_EQ(WatchValueText(&root_, expression), shown) << expression;
  EXPECT_EQ(WatchValueText(nullptr, "x"), kNoRunningInstance);
}

// The evaluations happen between the SET and the GET DIAGNOSTICS that counts its conditions. If
// one of their warnings stayed in the area, n would end up above 0.
TEST_F(DebugWatchValuesTest, EvaluationsLeaveTheRoutinesDiagnosticsAsTheyWere) {
  // Natively n is 0: the SET raised nothing. Each evaluation below raises a warning.
  b_.Declare("x", "INT", "0");
  TDebugVariable& n = b_.Declare("n", "INT");
  b_.Set("x", "1");
  b_.GetDiagnostics(0, {{"n", "NUMBER"}});
  TInterpretedDebugStatement* set = StepTo("SET x = 1");
  ASSERT_NE(set, nullptr);
  TInterpretedDebugStatement* get = set->Step();  // the SET runs; GET DIAGNOSTICS is next
  ASSERT_NE(get, nullptr);
  EXPECT_EQ(WatchValueText(&root_, "1/0"), "<null>");
  EXPECT_FALSE(EvaluateInFrame(&root_, &frame_, "CAST('1x' AS INT)").Failed);
  EXPECT_FALSE(ModifyInFrame(&root_, &frame_, "x", "'2x'").Failed);  // not strict: stored, warned
  // The first Step from here runs the GET DIAGNOSTICS, which stores the number of conditions in n.
  for (TInterpretedDebugStatement* at = get->Step(); at != nullptr; at = at->Step()) {
  }
  EXPECT_EQ(n.Value.AsInt64(), 0);
}

// Evaluate puts text in quotes, where a watch shows it bare: 'abc!' here, a7 in the watch test. A
// plain variable name is marked as a variable, an expression that uses one is not.
TEST_F(DebugWatchValuesTest, EvaluateShowsVariablesAndTextsAsThePanelDoes) {
  b_.Declare("v", "VARCHAR(10)", "'abc'");
  b_.Set("v", "'d'");
  ASSERT_NE(StepTo("SET v = 'd'"), nullptr);
  struct Case {
    const char* expression;
    const char* text;
    bool variable;
    bool failed;
  };
  const Case cases[] = {
      {"v", "'abc'", true, false},
      {"2 * 3", "6", false, false},
      {"CONCAT(v, '!')", "'abc!'", false, false},
      {"NULL", "<null>", false, false},
      {"no_such_col", "Invalid Expression: no_such_col", false, true},
  };
  for (const Case& c : cases) {
    const TEvaluateResult result = EvaluateInFrame(&root_, &frame_, c.expression);
    EXPECT_EQ(result.Text, c.text) << c.expression;
    EXPECT_EQ(result.IsVariable, c.variable) << c.expression;
    EXPECT_EQ(result.Failed, c.failed) << c.expression;
  }
  EXPECT_EQ(EvaluateInFrame(nullptr, nullptr, "v").Text, kNoRunningInstance);
}

// A refused store reports the server's error and leaves x at its starting value. Without strict
// mode the same 'abc' is stored as 0. With x at 1, 2 + 3 * x gives 5. A date may be written
// without quotes: read as arithmetic, 2024-01-02 would be 2021.
TEST_F(DebugWatchValuesTest, ModifyStoresAsTheRoutineStoresOrLeavesTheVariable) {
  struct Case {
    const char* sql_mode;
    const char* type;
    const char* new_value;
    const char* shown;  // the variable afterwards
    const char* answer_starts;
  };
  const Case cases[] = {
      {"STRICT_ALL_TABLES", "INT", "5", "5", "5"},
      {"STRICT_ALL_TABLES", "INT", "2 + 3 * x", "5", "5"},
      {"STRICT_ALL_TABLES", "INT", "NULL", "<null>", "<null>"},
      {"STRICT_ALL_TABLES", "INT", "'abc'", "1", "Error 1366 (22007): Incorrect integer value"},
      {"", "INT", "'abc'", "0", "0"},
      {"STRICT_ALL_TABLES", "DATE", "2024-01-02", "2024-01-02", "2024-01-02"},
      {"STRICT_ALL_TABLES", "DATE", "'2024-01-02'", "2024-01-02", "2024-01-02"},
      {"STRICT_ALL_TABLES", "INT", "no_such_col", "1", "Error 1054 (42S22)"},
  };
  for (const Case& c : cases) {
    // A new root per case, since the mode and the type of x differ.
    TDebugProcedureMySQL root;
    root.Connection = connection_.get();
    root.SqlMode = c.sql_mode;
    TTreeBuilder builder(root);
    TDebugVariable& x = builder.Declare("x", c.type, std::string(c.type) == "INT" ? "1" : "NULL");
    // Gives the routine a statement to pause at. It is stepped to but not run, so the Modify is
    // what changes x.
    builder.Set("x", "x");
    TInterpretedDebugStatement* at = root.Step();
    ASSERT_NE(at, nullptr);
    TCallStackItem frame;
    frame.Procedure = frame.RunningInstance = &root;
    const TEvaluateResult result = ModifyInFrame(&root, &frame, "x", c.new_value);
    // Compared by its beginning, because the table holds just the start of the longer server
    // errors.
    EXPECT_TRUE(result.Text.starts_with(c.answer_starts)) << c.new_value << ": " << result.Text;
    EXPECT_EQ(DebugVariableToDisplayText(x), c.shown) << c.new_value;
  }
}

}  // namespace
}  // namespace quelmo::test
