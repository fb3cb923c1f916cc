// Plans of data statements: EXPLAIN of the text as it would be sent, or as it was sent, read
// only when asked, leaving the routine's diagnostics area alone.
#include <gtest/gtest.h>

#include <list>

#include "debugger/data_statements.h"
#include "debugger/debug_exceptions.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_declared_type.h"
#include "debugger/mysql/parser/routine_parser.h"
#include "debugger_test_scope.h"

namespace quelmo::test {
namespace {

// Adds nothing to the server fixture; the name just groups the tests.
class DebugPlanTest : public DebuggerServerTest {};

TEST_F(DebugPlanTest, PlansExplainTheTextWithItsVariablesWrittenIn) {
  Run("CREATE TABLE t (id INT PRIMARY KEY, a INT)");
  Run("INSERT INTO t VALUES (1, 10), (2, 20)");
  TDebugProcedureMySQL root;
  root.Connection = connection_.get();
  // The variable is declared before Prepare, so it is there when the builder parses a body that
  // names it.
  TDebugVariable& v = root.AddVariable();
  static_cast<TDebugDatatype&>(v) = MySQLDeclaredType("INT");
  v.Name = "v";
  v.Kind = TDebugVariableKind::In;
  v.Value = TSqlValue::FromInt64(2);
  std::list<TRoutineParse> parses;
  root.TreeBuilder = [&parses](TDebugProcedure& tree) {
    parses.push_back(FbDebug_ParseExecutionTree(
        dynamic_cast<TDebugProcedureMySQL&>(tree),
        "BEGIN\n  UPDATE t SET a = a + 1 WHERE id = v;\n  DELETE FROM missing WHERE id = v;\nEND"));
  };
  root.Prepare();
  const auto statements = root.GetStatements();
  ASSERT_EQ(statements.size(), 2u);
  auto* update = dynamic_cast<TDebugDMLStatement*>(statements[0]);
  auto* missing = dynamic_cast<TDebugDMLStatement*>(statements[1]);
  ASSERT_NE(update, nullptr);
  ASSERT_NE(missing, nullptr);
  const IDebugPlanStatement& planned = *update;
  EXPECT_EQ(planned.GetLine(), 1);
  EXPECT_EQ(planned.GetText(), "UPDATE t SET a = a + 1 WHERE id = v");
  EXPECT_EQ(update->GetStatementType(), TDebugStatementType::Update);
  EXPECT_EQ(update->GetExecutedPlan(), "");  // not run yet

  // No statement here raises this condition, so finding it afterwards as the sole entry shows that
  // GetPlan neither emptied the area nor added to it.
  const TDebugRaisedCondition marker{{TDebugConditionLevel::Warning, 1265, "01000", "kept"}, {}};
  root.Diagnostics = {marker};
  const std::string plan = update->GetPlan();
  // The plan comes as text with tabs between the columns and the column names in its first row.
  EXPECT_TRUE(plan.starts_with("id\tselect_type\ttable\ttype\tpossible_keys\tkey\t")) << plan;
  // The tabs make this match whole columns: table t, access type range, PRIMARY as the possible
  // and as the chosen key. The server can choose the key like this because it was given id = 2; a
  // bare v would be an unknown column to it.
  EXPECT_NE(plan.find("\tt\trange\tPRIMARY\tPRIMARY\t"), std::string::npos) << plan;
  ASSERT_EQ(root.Diagnostics.size(), 1u);
  EXPECT_EQ(root.Diagnostics[0].Condition.Message, "kept");

  // Stepping runs the UPDATE with the variable declared as the routine declares it; its plan
  // is the plan of the statement with the value written in.
  root.Step()->Step();
  // The sent text carries a declaration with the value 2 as its default, so it differs from
  // GetText, which stays as written in the routine.
  EXPECT_NE(update->GetExecutedSQL().find(" INT DEFAULT 2;"), std::string::npos)
      << update->GetExecutedSQL();
  // This was empty before the run. The UPDATE changed a and not id, so the plan still equals the
  // one taken beforehand.
  EXPECT_EQ(update->GetExecutedPlan(), plan);
  EXPECT_EQ(Single("SELECT a FROM t WHERE id = 2").AsInt64(), 21);

  // The DELETE has not run at this point: asking for its plan is enough to get the server's error
  // 1146, for a table that doesn't exist, as an exception rather than as an empty plan.
  try {
    missing->GetPlan();
    ADD_FAILURE() << "a plan for a missing table";
  } catch (const EDebuggerServerRuntimeError& error) {
    EXPECT_EQ(error.ErrorNumber(), 1146u);
  }
}

// Case, leading blanks and an opening parenthesis don't matter. WITH counts as Select here, and
// REPLACE counts as Other although it writes rows.
TEST(StatementTypeTest, FirstWordNamesTheType) {
  const std::pair<const char*, TDebugStatementType> cases[] = {
      {"select 1", TDebugStatementType::Select},
      {" (SELECT a FROM t)", TDebugStatementType::Select},
      {"WITH c AS (SELECT 1) SELECT * FROM c", TDebugStatementType::Select},
      {"insert into t values (1)", TDebugStatementType::Insert},
      {"UPDATE t SET a = 1", TDebugStatementType::Update},
      {"DELETE FROM t", TDebugStatementType::Delete},
      {"REPLACE INTO t VALUES (1)", TDebugStatementType::Other},
      {"CREATE TABLE x (a INT)", TDebugStatementType::Other},
  };
  for (const auto& [text, type] : cases) EXPECT_EQ(StatementTypeOf(text), type) << text;
}

}  // namespace
}  // namespace quelmo::test
