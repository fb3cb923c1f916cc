// Roots set up from the schema model over the server: the routine's text, its parameters with
// their whole types and declared positions, the settings stored with it, the parsed tree and
// its hints; a trigger's row variables typed by its table's columns.
#include <gtest/gtest.h>

#include "debugger/debug_exceptions.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_debug_trigger.h"
#include "debugger_schema_test.h"
#include "foundation/assertion.h"
#include "schema/mysql/mysql_schema.h"

namespace quelmo::test {
namespace {

class RootSourceTest : public DebuggerSchemaTest {
 protected:
  // A root for the named procedure or function of the schema, its parameters loaded.
  std::unique_ptr<TDebugProcedureMySQL> RootOf(TXNR_InterfaceList* list, const std::string& name) {
    auto root = std::make_unique<TDebugProcedureMySQL>();
    IXNR_BaseInterface* routine = list->FindByName(name, false);
    EXPECT_NE(routine, nullptr) << name;
    root->SetSourceObject(routine);
    root->LoadParameters(routine);
    return root;
  }
};

struct TExpectedVariable {
  std::string Name;
  TDebugVariableKind Kind;
  std::int32_t Position;
  TXNR_Datatype DataType;
  std::int32_t Length;
  std::int16_t Scale;
  bool Unsigned;
  std::string CharacterSet;
  std::string Collation;
  std::vector<std::string> Members;
};

void ExpectVariables(const TDebugVariableList& variables,
                     const std::vector<TExpectedVariable>& expected) {
  ASSERT_EQ(variables.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const TDebugVariable& variable = *variables[i];
    const TExpectedVariable& want = expected[i];
    SCOPED_TRACE(want.Name);
    EXPECT_EQ(variable.Name, want.Name);
    EXPECT_EQ(variable.Kind, want.Kind);
    EXPECT_EQ(variable.Position, want.Position);
    EXPECT_EQ(variable.DataType, want.DataType);
    EXPECT_EQ(variable.Length, want.Length);
    EXPECT_EQ(variable.Scale, want.Scale);
    EXPECT_EQ(variable.Unsigned, want.Unsigned);
    EXPECT_EQ(variable.CharacterSet, want.CharacterSet);
    EXPECT_EQ(variable.Collation, want.Collation);
    EXPECT_EQ(variable.Members, want.Members);
  }
}

// IN and INOUT first, then OUT, each with its declared position and whole type; a function's
// arguments, then its result with the RETURNS type; the settings the server stored with each.
TEST_F(RootSourceTest, ParametersKeepKindOrderPositionsAndWholeTypes) {
  Run("SET SESSION sql_mode = 'ANSI_QUOTES,STRICT_ALL_TABLES'");
  Run("CREATE PROCEDURE p(OUT b VARCHAR(5) CHARSET latin1 COLLATE latin1_bin, "
      "IN a INT UNSIGNED, INOUT c ENUM('x','y')) SET b = 'v'");
  Run("SET SESSION sql_mode = DEFAULT");
  Run("CREATE FUNCTION f(x DECIMAL(5,2), y TINYINT) RETURNS VARCHAR(3) CHARSET utf8mb4 "
      "DETERMINISTIC RETURN x");
  TMySQLSchema& schema = OpenSchema();

  const auto procedure = RootOf(schema.GetProcedures(), "p");
  ExpectVariables(procedure->Variables,
                  {{"a", TDebugVariableKind::In, 2, TXNR_Datatype::Integer, 0, 0, true, "", "", {}},
                   {"c",
                    TDebugVariableKind::InOut,
                    3,
                    TXNR_Datatype::Enum,
                    0,
                    0,
                    false,
                    "utf8mb4",
                    "utf8mb4_general_ci",
                    {"x", "y"}},
                   {"b",
                    TDebugVariableKind::Out,
                    1,
                    TXNR_Datatype::VarChar,
                    5,
                    0,
                    false,
                    "latin1",
                    "latin1_bin",
                    {}}});
  EXPECT_EQ(procedure->RoutineName, "p");
  EXPECT_EQ(procedure->SchemaName, database_);
  EXPECT_EQ(procedure->SqlMode, "ANSI_QUOTES,STRICT_ALL_TABLES");
  EXPECT_EQ(procedure->DatabaseCollation, scope_->collation);
  EXPECT_EQ(procedure->DatabaseCharacterSet, scope_->character_set);
  EXPECT_FALSE(procedure->CollationConnection.empty());

  const auto function = RootOf(schema.GetFunctions(), "f");
  ExpectVariables(
      function->Variables,
      {{"x", TDebugVariableKind::In, 1, TXNR_Datatype::Decimal, 5, 2, false, "", "", {}},
       {"y", TDebugVariableKind::In, 2, TXNR_Datatype::TinyInt, 0, 0, false, "", "", {}},
       {"f",
        TDebugVariableKind::FunctionResult,
        0,
        TXNR_Datatype::VarChar,
        3,
        0,
        false,
        "utf8mb4",
        "utf8mb4_general_ci",
        {}}});
  EXPECT_NE(function->SqlMode, procedure->SqlMode);
  EXPECT_EQ(function->GetSource(), "RETURN x");
}

// Prepare parses the body the server keeps, escapes as written; the analysis gives its hints;
// a clone parses again and keeps the parameters with their positions; the run ends as natively.
TEST_F(RootSourceTest, PrepareParsesTheStoredBodyAndACloneParsesAgain) {
  Run("CREATE PROCEDURE q(IN unused INT, OUT r VARCHAR(10), INOUT io INT)\n"
      "BEGIN\n"
      "  DECLARE idle INT;\n"
      "  DECLARE never INT;\n"
      "  SET r = CONCAT('a\\tb', never);\n"
      "  SET idle = 1;\n"
      "END");
  TMySQLSchema& schema = OpenSchema();
  const auto root = RootOf(schema.GetProcedures(), "q");
  EXPECT_NE(root->GetSource().find("'a\\tb'"), std::string::npos);
  root->Prepare();
  ASSERT_TRUE(root->ExecutionTreeBuilt);
  std::vector<std::string> hints;
  for (const auto& [text, at] : root->Hints) hints.push_back(text);
  EXPECT_EQ(hints,
            (std::vector<std::string>{"Input parameter \"unused\" is declared but never used.",
                                      "Value assigned to \"idle\" never used.",
                                      "Variable \"never\" used but never initialized."}));
  EXPECT_TRUE(root->HasHintOfSeverity({TDebugMessageSeverity::Warning}));
  EXPECT_FALSE(root->HasHintOfSeverity({TDebugMessageSeverity::Error}));
  ASSERT_NE(root->FindStatementAtLine(4), nullptr);
  EXPECT_NE(root->AddBreakpoint(4), nullptr);
  EXPECT_EQ(root->AddBreakpoint(2), nullptr);  // a declaration is no statement

  const auto clone = root->Clone();
  const auto statements = root->GetStatements();
  const auto cloned = clone->GetStatements();
  ASSERT_EQ(cloned.size(), statements.size());
  EXPECT_NE(cloned.front(), statements.front());
  EXPECT_TRUE(clone->Breakpoints.empty());
  EXPECT_EQ(clone->GetVariables().at(1)->Name, "io");
  EXPECT_EQ(clone->GetVariables().at(1)->Position, 3);
  EXPECT_EQ(clone->GetSourceObject(), root->GetSourceObject());

  clone->Connection = connection_.get();
  for (TInterpretedDebugStatement* at = clone->Step(); at != nullptr;) at = at->Step();
  clone->EndRun();
  EXPECT_FALSE(clone->HasException());
  EXPECT_TRUE(clone->FindVariable("r")->Value.IsNull());  // CONCAT with NULL, as natively
}

TEST_F(RootSourceTest, AnythingButARoutineIsRefusedWithItsMessage) {
  Run("CREATE TABLE t (x INT)");
  TMySQLSchema& schema = OpenSchema();
  TDebugProcedureMySQL root;
  EXPECT_THROW(root.GetSourceObject(), EAssertionFailed);
  IXNR_BaseInterface* table = schema.GetTables()->FindByName("t", false);
  root.SetSourceObject(table);
  const auto message = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const EDebuggerError& error) {
      return std::string(error.what());
    }
    return std::string("nothing raised");
  };
  EXPECT_EQ(message([&] { root.GetSource(); }), "No debug source: no object assigned.");
  EXPECT_EQ(message([&] { root.LoadParameters(table); }), "Unsupported routine type in debugger.");
  EXPECT_EQ(message([&] { root.LoadModuleParameters(table); }),
            "Unsupported module routine type in debugger.");
}

// OLD.col then NEW.col per column in order, typed by the column; the trigger's settings.
TEST_F(RootSourceTest, TriggerRowVariablesFollowTheTableColumns) {
  Run("CREATE TABLE t (x INT UNSIGNED AUTO_INCREMENT PRIMARY KEY, "
      "y VARCHAR(3) CHARACTER SET latin1 COLLATE latin1_bin, z INT AS (x * 2))");
  Run("SET SESSION sql_mode = 'PIPES_AS_CONCAT'");
  Run("CREATE TRIGGER tu AFTER UPDATE ON t FOR EACH ROW SET @seen = OLD.y || NEW.y");
  Run("SET SESSION sql_mode = DEFAULT");
  TMySQLSchema& schema = OpenSchema();
  auto* trigger = FindIn<IXNR_Trigger>(schema.GetTriggers(), "tu");
  ASSERT_NE(trigger, nullptr);
  TDebugTriggerMySQL root;
  root.SetSourceObject(trigger);
  root.LoadRowVariables(*trigger);
  const TXNR_Datatype i = TXNR_Datatype::Integer;
  const TXNR_Datatype v = TXNR_Datatype::VarChar;
  const auto in = TDebugVariableKind::In;
  ExpectVariables(root.Variables, {{"OLD.x", in, 0, i, 0, 0, true, "", "", {}},
                                   {"NEW.x", in, 0, i, 0, 0, true, "", "", {}},
                                   {"OLD.y", in, 0, v, 3, 0, false, "latin1", "latin1_bin", {}},
                                   {"NEW.y", in, 0, v, 3, 0, false, "latin1", "latin1_bin", {}},
                                   {"OLD.z", in, 0, i, 0, 0, false, "", "", {}},
                                   {"NEW.z", in, 0, i, 0, 0, false, "", "", {}}});
  for (const auto& variable : root.Variables) EXPECT_TRUE(variable->IsRowVariable);
  EXPECT_TRUE(root.FindColumn("X")->AutoIncrement);
  EXPECT_EQ(root.FindColumn("z")->GenerationExpression, "`x` * 2");
  EXPECT_EQ(root.Timing, kTriggerAfter);
  EXPECT_EQ(root.Event, kTriggerUpdate);
  EXPECT_EQ(root.SqlMode, "PIPES_AS_CONCAT");
  EXPECT_EQ(root.GetSource(), "SET @seen = OLD.y || NEW.y");
  root.Prepare();
  EXPECT_TRUE(root.Hints.empty());
  // A clone has the same rows, on its own variables.
  const auto clone = root.Clone();
  auto& cloned = dynamic_cast<TDebugTriggerMySQL&>(*clone);
  ASSERT_EQ(cloned.Columns.size(), 3u);
  EXPECT_EQ(cloned.FindColumn("y")->New, cloned.FindVariable("NEW.y"));
  EXPECT_NE(cloned.FindColumn("y")->New, root.FindColumn("y")->New);
}

// A trigger's run, reset and run again with another row: the row is prepared afresh, the
// breakpoints stay, and NEW ends as the server would write it.
TEST_F(RootSourceTest, TriggerRunsAgainAfterReset) {
  Run("CREATE TABLE t (x INT, y INT AS (x + 100))");
  Run("CREATE TRIGGER tb BEFORE UPDATE ON t FOR EACH ROW\nBEGIN\n  SET NEW.x = OLD.x + 1;\n"
      "  SET @seen = NEW.y;\nEND");
  auto* trigger = FindIn<IXNR_Trigger>(OpenSchema().GetTriggers(), "tb");
  TDebugTriggerMySQL root;
  root.SetSourceObject(trigger);
  root.Connection = connection_.get();
  root.LoadRowVariables(*trigger);
  root.Prepare();
  ASSERT_NE(root.AddBreakpoint(2), nullptr);
  for (const std::int64_t old : {1, 5}) {
    root.Reset();
    root.FindColumn("x")->Old->Value = TSqlValue::FromInt64(old);
    root.FindColumn("x")->New->Value = TSqlValue::FromInt64(old);
    for (TInterpretedDebugStatement* at = root.Step(); at != nullptr;) at = at->Step();
    root.EndRun();
    ASSERT_FALSE(root.HasException()) << root.ExceptionInfo.Message;
    EXPECT_EQ(root.FindColumn("y")->Old->Value.AsInt64(), old + 100);
    EXPECT_EQ(root.FindColumn("x")->New->Value.AsInt64(), old + 1);
    // The trigger read the value computed before it ran; the row gets the one after.
    EXPECT_EQ(Single("SELECT @seen").AsInt64(), old + 100);
    EXPECT_EQ(root.FindColumn("y")->New->Value.AsInt64(), old + 101);
  }
  EXPECT_EQ(root.Breakpoints.size(), 1u);
}

// The server refuses to create a trigger that assigns OLD, or NEW after the row is written; a
// trigger's text given to the parser gets the same errors.
TEST_F(RootSourceTest, AssigningARowTheServerKeepsIsAParserError) {
  Run("CREATE TABLE t (x INT)");
  Run("CREATE TRIGGER ta AFTER INSERT ON t FOR EACH ROW SET @a = NEW.x");
  Run("CREATE TRIGGER tb BEFORE UPDATE ON t FOR EACH ROW SET @b = OLD.x");
  TMySQLSchema& schema = OpenSchema();
  const struct {
    std::string trigger;
    std::string body;
    std::string error;  // empty: none
  } cases[] = {
      {"ta", "SET NEW.x = 1", "Updating of NEW row is not allowed in after trigger"},
      {"tb", "SET OLD.x = 1", "Updating of OLD row is not allowed in trigger"},
      {"tb", "SET NEW.x = OLD.x + 1", ""},
  };
  for (const auto& c : cases) {
    auto* trigger = FindIn<IXNR_Trigger>(schema.GetTriggers(), c.trigger);
    TDebugTriggerMySQL root;
    root.SetSourceObject(trigger);
    root.LoadRowVariables(*trigger);
    trigger->SetSource(c.body);
    root.Prepare();
    std::string errors;
    for (const auto& [text, at] : root.Hints) errors += text;
    EXPECT_EQ(errors, c.error) << c.body;
  }
}

}  // namespace
}  // namespace quelmo::test
