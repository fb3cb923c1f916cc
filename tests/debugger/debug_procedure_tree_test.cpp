// The root's tree as a whole: building it, clones, lines and breakpoints, hints. No server.
#include <gtest/gtest.h>

#include <vector>

#include "debugger/conditional_statements.h"
#include "debugger/debug_exceptions.h"
#include "debugger/flow_statements.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_declared_type.h"

namespace quelmo {
namespace {

// Lines 0-based:   1  SET a = 1;
//                  2  IF a > 0 THEN
//                  3    SET a = 2;
//                     END IF;
//                  5  SET a = 3;
struct TRoutineLines {
  TSourceInfo Line1{1, 2, 0}, Line2{2, 2, 0}, Line3{3, 4, 0}, Line5{5, 2, 0};
};

// Adds one local and the statements of the routine above to the given root, and counts the call.
// It clears nothing first, so a second call on the same root would add the local and the
// statements again.
void BuildBody(TDebugProcedure& root, TRoutineLines& lines, int& builds) {
  ++builds;
  TDebugVariable& local = root.AddVariable();
  local.Name = "a";
  AddDebugStatement<TDebugAssignmentStatement>(root, &lines.Line1, "1", "SET a = 1");
  auto& branch = AddDebugStatement<TDebugIfThenStatement>(root, &lines.Line2, "?a > 0", "IF");
  // The block has no position of its own. It appears among the statements in pre-order, but a
  // search by line finds the SET inside it instead.
  auto& then = AddDebugStatement<TDebugStatementBlock>(branch, nullptr, "BLOCK", "BLOCK");
  AddDebugStatement<TDebugAssignmentStatement>(then, &lines.Line3, "2", "SET a = 2");
  AddDebugStatement<TDebugAssignmentStatement>(root, &lines.Line5, "3", "SET a = 3");
}

class DebugProcedureTreeTest : public ::testing::Test {
 protected:
  // The parameter is added before a tree is built, so it comes ahead of the body's local in
  // Variables. Its value of 4 is there to show later that a clone doesn't take it over.
  DebugProcedureTreeTest() {
    TDebugVariable& in = root_.AddVariable();
    static_cast<TDebugDatatype&>(in) = MySQLDeclaredType("DECIMAL(5,2) UNSIGNED");
    in.Name = "p";
    in.Kind = TDebugVariableKind::InOut;
    in.Value = TSqlValue::FromInt64(4);
    root_.RoutineName = "proc";
    root_.SqlMode = "STRICT_ALL_TABLES";
    // The builder writes to the fixture's counter whichever root it is given, so builds for a
    // clone are counted together with those of root_.
    root_.TreeBuilder = [this](TDebugProcedure& root) { BuildBody(root, lines_, builds_); };
  }

  TRoutineLines lines_;
  int builds_ = 0;
  TDebugProcedureMySQL root_;
};

// The second Prepare finds the tree already built and leaves it alone, hence one build. With no
// TreeBuilder set there is nothing to build from, and Prepare raises a parser error.
TEST_F(DebugProcedureTreeTest, PrepareBuildsOnceAndWithoutABuilderRaises) {
  root_.Prepare();
  root_.Prepare();
  EXPECT_EQ(builds_, 1);
  TDebugProcedureMySQL bare;
  EXPECT_THROW(bare.Prepare(), EDebuggerParserError);
}

TEST_F(DebugProcedureTreeTest, StatementsInPreOrderAndByLine) {
  root_.Prepare();
  const auto statements = root_.GetStatements();
  std::vector<std::string> texts;
  for (auto* statement : statements) texts.push_back(statement->Text);
  EXPECT_EQ(texts,
            (std::vector<std::string>{"SET a = 1", "IF", "BLOCK", "SET a = 2", "SET a = 3"}));
  struct TCase {
    int Line;
    const char* Text;  // null: no statement there
  };
  for (const TCase& c : {TCase{1, "SET a = 1"}, TCase{3, "SET a = 2"}, TCase{5, "SET a = 3"},
                         TCase{4, nullptr}, TCase{0, nullptr}}) {
    TInterpretedDebugStatement* found = root_.FindStatementAtLine(c.Line);
    if (c.Text == nullptr) {
      EXPECT_EQ(found, nullptr) << c.Line;
    } else {
      ASSERT_NE(found, nullptr) << c.Line;
      EXPECT_EQ(found->Text, c.Text);
    }
  }
}

TEST_F(DebugProcedureTreeTest, BreakpointsOnlyWhereAStatementStarts) {
  root_.Prepare();
  // A line without a statement gives null and adds no breakpoint, so callers have to check the
  // result.
  EXPECT_EQ(root_.AddBreakpoint(4), nullptr);
  TBreakPointInfo* breakpoint = root_.AddBreakpoint(3);
  ASSERT_NE(breakpoint, nullptr);
  EXPECT_EQ(breakpoint->Statement->Text, "SET a = 2");
  EXPECT_FALSE(breakpoint->Disabled);
  EXPECT_EQ(root_.FindBreakpoint(3), breakpoint);
  root_.RemoveBreakpoint(breakpoint);
  EXPECT_EQ(root_.FindBreakpoint(3), nullptr);
  EXPECT_TRUE(root_.Breakpoints.empty());
}

// A clone gets its tree by running the builder again on the copy, not by copying nodes. That is
// why the count goes to 2, the statements have other addresses and their Procedure is the copy.
TEST_F(DebugProcedureTreeTest, CloneHasItsOwnTreeAndTheParametersWithoutValues) {
  root_.Prepare();
  root_.Prepared = true;
  // Set on the original so that the empty list in the copy means something: breakpoints stay
  // behind.
  root_.AddBreakpoint(1);
  const auto clone = root_.Clone();
  auto& copy = dynamic_cast<TDebugProcedureMySQL&>(*clone);
  EXPECT_EQ(builds_, 2);
  EXPECT_TRUE(copy.IsPrepared());
  EXPECT_TRUE(copy.Breakpoints.empty());
  EXPECT_EQ(copy.SqlMode, "STRICT_ALL_TABLES");
  // Had the local been copied along with the parameter and then added again by the builder, there
  // would be three.
  ASSERT_EQ(copy.Variables.size(), 2u);  // the parameter, then the body's local once
  const TDebugVariable& parameter = *copy.Variables[0];
  EXPECT_EQ(parameter.Name, "p");
  EXPECT_EQ(parameter.Kind, TDebugVariableKind::InOut);
  EXPECT_TRUE(parameter.Unsigned);
  EXPECT_EQ(parameter.Scale, 2);
  // The original still holds 4; the type and the kind came over, the value did not.
  EXPECT_TRUE(parameter.Value.IsNull());
  const auto original = root_.GetStatements();
  const auto cloned = copy.GetStatements();
  ASSERT_EQ(cloned.size(), original.size());
  for (std::size_t i = 0; i < cloned.size(); ++i) {
    EXPECT_NE(cloned[i], original[i]);
    EXPECT_EQ(cloned[i]->Procedure, &copy);
  }
}

TEST_F(DebugProcedureTreeTest, HintsCountByTheHighestSeverityAtTheirPosition) {
  TSourceInfo at_error{7, 0, 0};
  root_.AddHint(TDebugMessageSeverity::Warning, &at_error, "unused variable");
  // A hint may come without a position; it is kept and counted in the list like the others.
  root_.AddHint(TDebugMessageSeverity::Hint, nullptr, "no position");
  EXPECT_TRUE(root_.HasHintOfSeverity({TDebugMessageSeverity::Warning}));
  EXPECT_FALSE(root_.HasHintOfSeverity({TDebugMessageSeverity::Error}));
  root_.AddHint(TDebugMessageSeverity::Error, &at_error, "undeclared identifier");
  root_.AddHint(TDebugMessageSeverity::Hint, &at_error, "later hint keeps the error");
  EXPECT_TRUE(root_.HasHintOfSeverity({TDebugMessageSeverity::Error}));
  // The warning is still in the list, which is why GetHints answers four, but the error at the
  // same position now outranks it.
  EXPECT_FALSE(root_.HasHintOfSeverity({TDebugMessageSeverity::Warning}));
  EXPECT_EQ(root_.GetHints().size(), 4u);
}

}  // namespace
}  // namespace quelmo
