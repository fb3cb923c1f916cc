// Tracing into calls: what a run that traces into every CALL and function call ends with must
// be what the server's own CALL ends with; the stops on the way (frames, Step Out) as a user
// steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "debugger/debug_procedure.h"
#include "debugger_session.h"
#include "foundation/ascii_text.h"
#include "schema/database_session.h"
#include "schema/mysql/mysql_routine.h"
#include "tree_builder.h"

namespace quelmo::test {
namespace {

constexpr const char* kPm =
    "CREATE PROCEDURE pm(OUT b INT, IN a INT, INOUT c INT) BEGIN\n"
    "  SET b = a * 100 + c;\n"
    "  SET c = a;\n"
    "END";

class DebuggerTraceIntoTest : public DebuggerSessionTest {
 protected:
  void SetUp() override {
    DebuggerSessionTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Run("SET SESSION max_sp_recursion_depth = 20");
  }

  // The OUT values of the procedure called natively (arguments all OUT).
  std::vector<std::optional<std::string>> Native(const std::string& procedure, int outs) {
    std::string arguments;
    std::string select = "SELECT ";
    for (int i = 0; i < outs; ++i) {
      arguments += (i ? ", @o" : "@o") + std::to_string(i);
      select += (i ? ", @o" : "@o") + std::to_string(i);
    }
    Run("START TRANSACTION");
    Run("CALL " + procedure + "(" + arguments + ")");
    auto row = Run(select).results.at(0).rows.at(0);
    Run("ROLLBACK");
    return row;
  }

  // The procedure run to its end by the debugger, tracing into every call; its OUT values.
  std::vector<std::optional<std::string>> Traced(const std::string& procedure) {
    const std::string session =
        "SELECT @@SESSION.sql_mode, @@SESSION.collation_connection, DATABASE(), "
        "@@SESSION.character_set_client";
    const auto before = Run(session).results.at(0).rows;
    TMySQLDebugger& debugger = Prepare(procedure);
    debugger.Options.push_back("TRACE_INTO_CALLS");
    debugger.OnExecuteDML = [this](TDebugProcedure& routine, TDebugStatement*) {
      ran_in_.insert(routine.RoutineName);
    };
    debugger.ResetExecute();
    EXPECT_TRUE(debugger.Run(kRunToEnd));
    EXPECT_TRUE(debugger.IsFinished());
    EXPECT_EQ(before, Run(session).results.at(0).rows);  // the user's settings are back
    std::vector<std::optional<std::string>> outs;
    for (const auto& variable : debugger.GetCurrentProcedure()->Variables) {
      if (variable->Kind != TDebugVariableKind::Out) continue;
      outs.push_back(variable->Value.IsNull()
                         ? std::nullopt
                         : std::optional<std::string>(variable->Value.AsText()));
    }
    debugger.AbortExecute();
    return outs;
  }

  std::set<std::string> ran_in_;
};

struct TTraceCase {
  const char* name;
  const char* procedure;              // the one run
  std::vector<std::string> routines;  // created in order; the last is run
  int outs;
  std::vector<std::string> traced;  // routines whose statements the debugger ran itself
  std::vector<std::optional<std::string>> expected;  // the OUT values, as the server has them
};

TEST_F(DebuggerTraceIntoTest, TracedCallsEndAsTheServersCallDoes) {
  const std::string schema = Single("SELECT DATABASE()").AsText();
  const std::string other = schema + "_o";
  Run("DROP DATABASE IF EXISTS `" + other + "`");
  Run("CREATE DATABASE `" + other + "`");
  Run("CREATE PROCEDURE `" + other + "`.same(OUT r INT) SET r = 2");
  const TTraceCase cases[] = {
      {"arguments to the declared parameters",
       "c1",
       {kPm,
        "CREATE PROCEDURE c1(OUT rx INT, OUT ry INT) BEGIN DECLARE x INT DEFAULT 0; "
        "DECLARE y INT DEFAULT 9; CALL pm(x, 3, y); SET rx = x; SET ry = y; END"},
       2,
       {"c1", "pm"},
       {"309", "3"}},
      {"user variables as OUT arguments",
       "c2",
       {kPm,
        "CREATE PROCEDURE c2(OUT rx INT, OUT ry INT) BEGIN SET @u = 0; SET @w = 9; "
        "CALL pm(@u, 3, @w); SET rx = @u; SET ry = @w; END"},
       2,
       {"c2", "pm"},
       {"309", "3"}},
      {"a wrong argument count is the CALL's 1318",
       "c3",
       {kPm,
        "CREATE PROCEDURE c3(OUT rx INT) BEGIN DECLARE x INT; "
        "DECLARE CONTINUE HANDLER FOR 1318 SET rx = 1318; CALL pm(x, 3); END"},
       1,
       {"c3"},
       {"1318"}},
      {"a value for an OUT parameter is the CALL's 1414",
       "c4",
       {kPm,
        "CREATE PROCEDURE c4(OUT rx INT) BEGIN DECLARE y INT; "
        "DECLARE CONTINUE HANDLER FOR 1414 SET rx = 1414; CALL pm(1, 3, y); END"},
       1,
       {"c4"},
       {"1414"}},
      {"same-named procedures in two schemas",
       "c5",
       {"CREATE PROCEDURE same(OUT r INT) SET r = 1",
        "CREATE PROCEDURE c5(OUT r1 INT, OUT r2 INT) BEGIN CALL `" + other +
            "`.same(r1); CALL same(r2); END"},
       2,
       {"c5", "same"},
       {"2", "1"}},
      {"a procedure and a function of one name",
       "c8",
       {"CREATE PROCEDURE twin(OUT r INT) SET r = 5",
        "CREATE FUNCTION twin(a INT) RETURNS INT RETURN a * 10",
        "CREATE PROCEDURE c8(OUT r1 INT, OUT r2 INT) BEGIN SET r1 = twin(2); CALL twin(r2); "
        "SET r1 = r1 + twin(1); END"},
       2,
       {"c8", "twin"},
       {"30", "5"}},
      {"each routine's statements under its own sql_mode",
       "c7",
       {"CREATE TABLE IF NOT EXISTS t7 (a INT) ENGINE=InnoDB", "SET SESSION sql_mode = ''",
        "CREATE PROCEDURE lax(OUT r INT) BEGIN INSERT INTO t7 VALUES ('abc'); "
        "SET r = (SELECT COUNT(*) FROM t7); END",
        "SET SESSION sql_mode = DEFAULT",
        "CREATE PROCEDURE c7(OUT r1 INT, OUT r2 INT) BEGIN "
        "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET r2 = -1; SET r2 = 1; CALL lax(r1); "
        "INSERT INTO t7 VALUES ('x'); END"},
       2,
       {"c7", "lax"},
       {"1", "-1"}},
      {"a function named like a built-in one is noted at its call",
       "c9",
       {"CREATE FUNCTION `pi`(a CHAR(2)) RETURNS INT BEGIN DECLARE y INT; SELECT 1 INTO y; "
        "RETURN y; END",
        "CREATE PROCEDURE c9(OUT n INT, OUT e INT) BEGIN DECLARE x INT; SET x = `" + schema +
            "`.pi('fo'); GET DIAGNOSTICS n = NUMBER; GET DIAGNOSTICS CONDITION 1 e = "
            "MYSQL_ERRNO; END"},
       2,
       {"c9", "pi"},
       {"1", "1585"}},
      {"recursion",
       "c6",
       {"CREATE PROCEDURE rec(IN n INT, INOUT acc INT) BEGIN IF n > 0 THEN "
        "SET acc = acc + n; CALL rec(n - 1, acc); END IF; END",
        "CREATE PROCEDURE c6(OUT r INT) BEGIN SET r = 0; CALL rec(4, r); END"},
       1,
       {"c6", "rec"},
       {"10"}},
  };
  for (const TTraceCase& test : cases) {
    SCOPED_TRACE(test.name);
    Run("DROP PROCEDURE IF EXISTS pm");
    Run("DROP PROCEDURE IF EXISTS same");
    Run("DROP PROCEDURE IF EXISTS rec");
    Run("DROP PROCEDURE IF EXISTS lax");
    Create(test.routines);
    const std::string procedure = test.procedure;
    session_ = TXNR_DatabaseSession::Create(connection_.get());  // the model sees the new ones
    db_ = session_->GetDatabase();
    ran_in_.clear();
    EXPECT_EQ(test.expected, Native(procedure, test.outs));
    EXPECT_EQ(test.expected, Traced(procedure));
    EXPECT_EQ(std::set<std::string>(test.traced.begin(), test.traced.end()), ran_in_);
    debugger_->StopDebugger();
    debugger_.reset();
  }
  Run("DROP DATABASE `" + other + "`");
}

TEST_F(DebuggerTraceIntoTest, ATracedCallSharesOneDiagnosticsAreaWithItsCaller) {
  // The caller leaves two warnings; what is in the area after its CALL depends on the callee.
  const struct {
    const char* name;
    const char* callee;
  } cases[] = {
      {"a callee's warning replaces the caller's",
       "CREATE PROCEDURE dc(OUT r INT) BEGIN SET r = 1; SET @dc = 'abc' + 0; END"},
      {"a callee's statement on a table empties the area",
       "CREATE PROCEDURE dc(OUT r INT) BEGIN SET r = 1; "
       "DO (SELECT COUNT(*) FROM information_schema.ENGINES); END"},
      {"a callee that raises nothing and uses no table leaves the caller's",
       "CREATE PROCEDURE dc(OUT r INT) SET r = 1"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Run("DROP PROCEDURE IF EXISTS dc");
    Run("DROP PROCEDURE IF EXISTS cd");
    Create(
        {test.callee, "CREATE PROCEDURE cd(OUT r INT) BEGIN SET @cd = 'x' + 'y'; CALL dc(r); END"});
    session_ = TXNR_DatabaseSession::Create(connection_.get());
    db_ = session_->GetDatabase();
    Run("START TRANSACTION");
    Run("CALL cd(@o)");
    std::vector<std::string> native;
    const auto shown = Run("SHOW WARNINGS");
    for (const auto& row : shown.results.at(0).rows) native.push_back(row.at(2).value_or(""));
    Run("ROLLBACK");
    TMySQLDebugger& debugger = Prepare("cd");
    debugger.Options.push_back("TRACE_INTO_CALLS");
    debugger.ResetExecute();
    EXPECT_TRUE(debugger.Run(kRunToEnd));
    std::vector<std::string> traced;
    for (const auto& raised : debugger.GetCurrentProcedure()->Diagnostics) {
      traced.push_back(raised.Condition.Message);
    }
    EXPECT_EQ(native, traced);
    debugger.AbortExecute();
    debugger_->StopDebugger();
    debugger_.reset();
  }
}

TEST_F(DebuggerTraceIntoTest, ACalleesTransactionStatementsActOnTheCallersTransaction) {
  Create({"CREATE TABLE t8 (a INT) ENGINE=InnoDB", "CREATE PROCEDURE rb() ROLLBACK",
          "CREATE PROCEDURE cm() COMMIT",
          "CREATE PROCEDURE c10(OUT r INT) BEGIN INSERT INTO t8 VALUES (1); CALL rb(); "
          "SET r = (SELECT COUNT(*) FROM t8); END",
          "CREATE PROCEDURE c11(OUT r INT) BEGIN INSERT INTO t8 VALUES (1); CALL cm(); "
          "INSERT INTO t8 VALUES (2); ROLLBACK; SET r = (SELECT COUNT(*) FROM t8); END"});
  session_ = TXNR_DatabaseSession::Create(connection_.get());
  db_ = session_->GetDatabase();
  const struct {
    const char* procedure;
    std::vector<std::optional<std::string>> expected;
  } cases[] = {
      // The callee's ROLLBACK undoes the caller's INSERT.
      {"c10", {"0"}},
      // The callee's COMMIT ends the transaction: the caller's ROLLBACK undoes nothing.
      {"c11", {"2"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.procedure);
    Run("DELETE FROM t8");  // a native COMMIT is permanent
    EXPECT_EQ(test.expected, Native(test.procedure, 1));
    Run("DELETE FROM t8");
    EXPECT_EQ(test.expected, Traced(test.procedure));
    debugger_->StopDebugger();
    debugger_.reset();
  }
  Run("DELETE FROM t8");
}

TEST_F(DebuggerTraceIntoTest, TracedFunctionsEndAsTheServersCallDoes) {
  Create({"CREATE TABLE t (a INT) ENGINE=InnoDB",
          "CREATE FUNCTION fadd(a INT, b INT) RETURNS INT BEGIN DECLARE s INT; "
          "SET s = a + b; RETURN s * 10; END",
          "CREATE FUNCTION fsig() RETURNS INT BEGIN INSERT INTO t VALUES (1); "
          "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'; RETURN 1; END",
          "CREATE PROCEDURE fc(OUT rx INT, OUT ry INT, OUT n INT) BEGIN DECLARE x INT DEFAULT 5; "
          "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET ry = -1; SET rx = fadd(2, x); "
          "SET ry = fsig(); SELECT COUNT(*) INTO n FROM t; END"});

  EXPECT_EQ(Native("fc", 3), Traced("fc"));
  EXPECT_EQ((std::set<std::string>{"fc", "fadd", "fsig"}), ran_in_);
}

// A routine's activations share its parse: each later one takes the tree an ended one left, so
// a routine called again and again is parsed once and a recursive one once per level. Each
// activation still has its own variables and cursors, starting as declared.
TEST_F(DebuggerTraceIntoTest, EachActivationHasItsOwnStateOverATreeParsedOncePerLevel) {
  Create({"CREATE PROCEDURE rec(IN n INT, INOUT s VARCHAR(400)) BEGIN\n"
          "  DECLARE v INT DEFAULT n * 10;\n"
          "  DECLARE w INT;\n"
          "  DECLARE c CURSOR FOR SELECT n * 100 + 1 UNION ALL SELECT n * 100 + 2;\n"
          "  SET s = CONCAT(s, IFNULL(w, 'fresh'), '/');\n"
          "  OPEN c;\n"
          "  FETCH c INTO w;\n"
          "  IF n > 0 THEN CALL rec(n - 1, s); END IF;\n"
          "  SET s = CONCAT(s, v, ':', w, ',');\n"
          "  FETCH c INTO w;\n"
          "  SET s = CONCAT(s, w, ';');\n"
          "  SET w = -1;\n"
          "END",
          "CREATE PROCEDURE rec_again(OUT r1 VARCHAR(400), OUT r2 VARCHAR(400)) BEGIN\n"
          "  DECLARE s VARCHAR(400) DEFAULT '';\n"
          "  DECLARE i INT DEFAULT 0;\n"
          "  CALL rec(2, s);\n"
          "  SET r1 = s;\n"
          "  SET s = '';\n"
          "  WHILE i < 5 DO CALL rec(2, s); SET i = i + 1; END WHILE;\n"
          "  SET r2 = s;\n"
          "END"});
  const auto native = Native("rec_again", 2);
  ASSERT_TRUE(native.at(0).has_value());
  EXPECT_EQ("fresh/fresh/fresh/0:1,2;10:101,102;20:201,202;", *native.at(0));
  EXPECT_EQ(native, Traced("rec_again"));
  EXPECT_EQ(native, Traced("rec_again"));

  // 18 activations of rec, three at a time at most; the outer routine started again.
  const std::string schema = Single("SELECT DATABASE()").AsText();
  const TDebugProcedure* rec = debugger_->FindOpenProcedure("rec", schema);
  ASSERT_NE(nullptr, rec);
  EXPECT_EQ(3u, rec->ActivationTreesParsed());
  ASSERT_NE(nullptr, debugger_->OuterProcedure);
  debugger_->ResetExecute();
  EXPECT_TRUE(debugger_->Run(kRunToEnd));
  EXPECT_EQ(3u, rec->ActivationTreesParsed());
  EXPECT_EQ(1u, debugger_->OuterProcedure->ActivationTreesParsed());
  debugger_->AbortExecute();
}

TEST_F(DebuggerTraceIntoTest, TraceIntoStopsInTheCalleeAndStepOutLeavesItByDepth) {
  Create(
      {"CREATE PROCEDURE rec(IN n INT, INOUT acc INT) BEGIN\n"
       "  IF n > 0 THEN\n"
       "    SET acc = acc + n;\n"
       "    CALL rec(n - 1, acc);\n"
       "  END IF;\n"
       "END",
       "CREATE PROCEDURE top(OUT r INT) BEGIN\n"
       "  SET r = 0;\n"
       "  CALL rec(3, r);\n"
       "  SET r = r * 2;\n"
       "END"});
  session_ = TXNR_DatabaseSession::Create(connection_.get());
  db_ = session_->GetDatabase();
  TMySQLDebugger& debugger = Start("top");
  debugger.StepOver();  // to SET r = 0
  debugger.StepOver();  // to CALL
  ASSERT_TRUE(debugger.CanTraceInto());
  debugger.TraceInto();
  EXPECT_EQ(2, debugger.CallStack.Count());
  EXPECT_EQ("rec", debugger.CurrentProcedure->RoutineName);
  EXPECT_EQ(LineOf("rec", "IF n > 0"), debugger.CurrentStatement->GetLine());
  debugger.StepOver();  // to SET acc
  debugger.StepOver();  // to CALL rec
  debugger.TraceInto();
  EXPECT_EQ(3, debugger.CallStack.Count());
  EXPECT_EQ(3u, debugger.RunningInstanceCount());
  // The same routine one level down: Step Out leaves this call only, back in its caller.
  EXPECT_TRUE(debugger.StepOut());
  EXPECT_EQ(2, debugger.CallStack.Count());
  EXPECT_EQ(2u, debugger.RunningInstanceCount());
  EXPECT_EQ("rec", debugger.CurrentProcedure->RoutineName);
  EXPECT_TRUE(debugger.StepOut());
  EXPECT_EQ(1, debugger.CallStack.Count());
  ASSERT_NE(nullptr, debugger.CurrentStatement);
  EXPECT_EQ(LineOf("top", "SET r = r * 2"), debugger.CurrentStatement->GetLine());
  EXPECT_EQ(6, Value("r").AsInt64());
  // From the outermost routine Step Out runs to the end.
  EXPECT_TRUE(debugger.StepOut());
  EXPECT_TRUE(debugger.IsFinished());
  EXPECT_FALSE(debugger.ExceptionPending());
  EXPECT_EQ(12, Value("r").AsInt64());
}

TEST_F(DebuggerTraceIntoTest, ACalleeThatCannotBeTracedIsSteppedOverWithAMessage) {
  // The parser refuses MariaDB's FOR loop; the server runs it.
  Create({"CREATE PROCEDURE unparsed() BEGIN FOR i IN 1..3 DO SET @b = i; END FOR; END",
          "CREATE PROCEDURE top() BEGIN CALL unparsed(); CALL missing(); END"});
  TMySQLDebugger& debugger = Start("top");
  debugger.StepOver();
  ASSERT_TRUE(debugger.CanTraceInto());
  debugger.TraceInto();  // stepped over: the server ran it
  EXPECT_EQ(1, debugger.CallStack.Count());
  EXPECT_EQ(3, Single("SELECT @b").AsInt64());
  ASSERT_TRUE(debugger.CanTraceInto());
  debugger.TraceInto();  // the server's CALL raises 1305, unhandled
  EXPECT_TRUE(debugger.IsFinished());
  EXPECT_TRUE(debugger.ExceptionPending());
  EXPECT_EQ("1305", debugger.GetExceptionInfo().ErrorCode);
  const auto messages = Messages();
  EXPECT_EQ(2, std::count_if(messages.begin(), messages.end(), [](const std::string& message) {
              return message.find("Cannot trace into") != std::string::npos &&
                     message.find("stepped over") != std::string::npos;
            }));
}

// Inside a function, a SET of a stored function that changes data runs by the debugger without
// stopping (said once per run), so a failing statement of it leaves the work of those before as
// the server leaves a sub-statement's; one that changes nothing, and the same SET in a
// procedure, are the server's.
TEST_F(DebuggerTraceIntoTest, AFunctionChangingDataInsideAFunctionRunsUnseen) {
  Create({"CREATE TABLE dm (a INT PRIMARY KEY) ENGINE=InnoDB",
          "CREATE FUNCTION dm_plain() RETURNS INT RETURN 7",
          "CREATE FUNCTION dm_twice() RETURNS INT BEGIN INSERT INTO dm VALUES (1); "
          "INSERT INTO dm VALUES (1); RETURN 0; END",
          "CREATE FUNCTION dm_top() RETURNS INT BEGIN DECLARE x INT; "
          "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET x = -1; SET x = dm_plain(); "
          "SET x = dm_twice(); SET x = dm_twice(); RETURN x; END",
          "CREATE PROCEDURE dm_proc(OUT x INT) BEGIN "
          "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET x = -1; SET x = dm_twice(); END"});
  auto unseen = [this](const std::string& routine) {
    const auto messages = Messages();
    return std::count_if(messages.begin(), messages.end(), [&](const std::string& message) {
      return message.find("." + routine + " is run by the debugger without stopping") !=
             std::string::npos;
    });
  };
  for (const char* routine : {"dm_top", "dm_proc"}) {
    SCOPED_TRACE(routine);
    TMySQLDebugger& debugger = Start(routine);
    ASSERT_TRUE(debugger.Run(kRunToEnd));
    EXPECT_TRUE(debugger.IsFinished());
    EXPECT_FALSE(debugger.ExceptionPending());
    EXPECT_EQ(-1, Value("x").AsInt64());
    EXPECT_EQ(Single("SELECT COUNT(*) FROM dm").AsText(),
              std::string(routine) == "dm_top" ? "1" : "0");
    debugger.AbortExecute();
    EXPECT_EQ(1, unseen("dm_twice"));
    EXPECT_EQ(0, unseen("dm_plain"));
  }
}

// A text stored over a utf8mb3 connection keeps a 4-byte character as its bytes: read from the
// model as the server keeps it, it runs in its own character set, the user's back afterwards.
TEST_F(DebuggerTraceIntoTest, AUtf8mb3TextRunsInItsOwnCharacterSet) {
  Run("SET SESSION character_set_client = utf8mb3, collation_connection = utf8mb3_general_ci");
  Create({"CREATE PROCEDURE fb3(OUT h VARCHAR(40)) "
          "SET h = CONCAT(HEX('\xF0\x9F\x98\x80'), CHAR_LENGTH('\xF0\x9F\x98\x80'))"});
  Run("SET NAMES utf8mb4");
  const auto native = Native("fb3", 1);
  ASSERT_EQ(std::optional<std::string>("F09F98804"), native.at(0));
  EXPECT_EQ(native, Traced("fb3"));
}

// A routine made again on the server after the debugger read it, first through the schema model
// loaded before, then as an open routine of the earlier runs: each run finds it as the server has
// it now, traced or stepped over (its second parameter made OUT hands its value back), the
// model's object holding the new definition too; a breakpoint stays where a statement still
// starts on its line, and goes where none does.
TEST_F(DebuggerTraceIntoTest, ARoutineMadeAgainOnTheServerRunsAsTheServerHasItNow) {
  Create({"CREATE PROCEDURE again(IN a INT, INOUT s VARCHAR(100))\nBEGIN\n"
          "  SET s = CONCAT(s, 'one', a);\nEND",
          "CREATE PROCEDURE again_top(OUT s VARCHAR(100), OUT t VARCHAR(100)) BEGIN "
          "SET s = 'x'; CALL again(1, s); SET t = 'y'; CALL again(2, t); END"});
  auto* model = dynamic_cast<TMySQLStoredProcedure*>(Routine("again"));
  ASSERT_NE(nullptr, model);
  ASSERT_NE(std::string::npos, model->GetSourceText().find("one"));  // read before the change
  struct TVersion {
    const char* create;
    const char* word;
    TXNR_ParameterMode mode;
  };
  const TVersion versions[] = {
      {"CREATE PROCEDURE again(IN a INT, INOUT s VARCHAR(100))\nBEGIN\n"
       "  SET s = CONCAT(s, 'two', a);\n  SET s = CONCAT(s, '!');\nEND",
       "two", TXNR_ParameterMode::InOut},
      {"CREATE PROCEDURE again(IN a INT, OUT s VARCHAR(100))\nBEGIN\n"
       "  SET s = CONCAT(IFNULL(s, '-'), 'three', a);\nEND",
       "three", TXNR_ParameterMode::Out},
      {"CREATE PROCEDURE again(IN a INT, OUT s VARCHAR(100))\nBEGIN\n"
       "  SET s = CONCAT(IFNULL(s, '-'), 'four', a);\nEND",
       "four", TXNR_ParameterMode::Out},
  };
  const std::string schema = Single("SELECT DATABASE()").AsText();
  TMySQLDebugger& debugger = Prepare("again_top");
  int deleted = 0;
  debugger.OnBreakpointDeleted = [&deleted](TDebugger&, TBreakPointInfo&) { ++deleted; };
  for (const TVersion& version : versions) {
    SCOPED_TRACE(version.word);
    Run("DROP PROCEDURE again");
    Run(version.create);
    const auto native = Native("again_top", 2);
    for (const bool trace : {true, false}) {
      SCOPED_TRACE(trace ? "traced" : "stepped over");
      std::erase(debugger.Options, std::string("TRACE_INTO_CALLS"));
      if (trace) debugger.Options.emplace_back("TRACE_INTO_CALLS");
      debugger.ResetExecute();
      // A breakpoint in the routine stops the run there.
      for (int stops = 0; !debugger.IsFinished() && stops < 10; ++stops) {
        debugger.Run(kRunToEnd);
      }
      ASSERT_TRUE(debugger.IsFinished());
      EXPECT_FALSE(debugger.ExceptionPending()) << debugger.GetExceptionInfo().Message;
      std::vector<std::optional<std::string>> outs;
      for (const auto& variable : debugger.GetCurrentProcedure()->Variables) {
        if (variable->Kind == TDebugVariableKind::Out) outs.push_back(variable->Value.AsText());
      }
      EXPECT_EQ(native, outs);
      debugger.AbortExecute();
    }
    EXPECT_NE(std::string::npos, model->GetSourceText().find(version.word));
    ASSERT_EQ(2, model->GetParameterCount());
    EXPECT_EQ(version.mode, model->GetParameter(1)->GetMode());
    TDebugProcedure* open = debugger.FindOpenProcedure("again", schema);
    ASSERT_NE(nullptr, open);
    EXPECT_NE(std::string::npos, open->GetSource().find(version.word));
    if (std::string(version.word) == "two") {
      ASSERT_NE(nullptr, debugger.ToggleBreakpoint(open, 1));
      ASSERT_NE(nullptr, debugger.ToggleBreakpoint(open, 2));
    } else if (std::string(version.word) == "three") {
      // The second line's statement went with that text.
      ASSERT_EQ(1u, open->Breakpoints.size());
      EXPECT_EQ(1, open->Breakpoints[0]->Statement->GetLine());
      EXPECT_EQ(1, deleted);
      debugger.DeleteAllBreakpoints();
    }
  }
  const auto messages = Messages();
  EXPECT_EQ(3, std::count_if(messages.begin(), messages.end(), [](const std::string& message) {
              return message.find(".again changed on the server") != std::string::npos;
            }));
}

// The way in of a test driver: a routine read from the server (no schema model), a run that a
// step limit suspends.
TEST_F(DebuggerTraceIntoTest, ARoutineFromTheServerRunsUpToAStepLimit) {
  Create(
      {"CREATE PROCEDURE endless(OUT n INT) BEGIN SET n = 0; l: LOOP SET n = n + 1; END LOOP; "
       "END"});
  debugger_ = std::make_unique<TMySQLDebugger>();
  debugger_->Transaction = transaction_.get();
  EXPECT_THROW(debugger_->PrepareRoutine(database_, "missing", false), EDebuggerError);
  debugger_->PrepareRoutine(database_, "endless", false);
  debugger_->ResetExecute();
  debugger_->StepLimit = 100;
  EXPECT_TRUE(debugger_->Run(kRunToEnd));
  EXPECT_FALSE(debugger_->IsFinished());
  EXPECT_EQ(100u, debugger_->StepsTaken());
  EXPECT_GE(Value("n").AsInt64(), 40);
  debugger_->AbortExecute();
}

}  // namespace
}  // namespace quelmo::test
