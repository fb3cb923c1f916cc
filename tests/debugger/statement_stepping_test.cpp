// Where stepping stops, what it reports, how many statements it sends, and the faults that
// leave a step for its caller.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "db/mysql/mysql_error.h"
#include "debugger/debug_exceptions.h"
#include "debugger/flow_statements.h"
#include "debugger_test_scope.h"
#include "tree_builder.h"

namespace quelmo::test {
namespace {

// A routine built in code on the test's connection, created with sql_mode ''.
class StatementSteppingTest : public DebuggerServerTest {
 protected:
  void SetUp() override {
    DebuggerServerTest::SetUp();
    // The base set-up may skip or fail the test; going on then would read connection_ although it
    // may not have been opened.
    if (IsSkipped() || HasFatalFailure()) return;
    root_.Connection = connection_.get();
    // Messages are kept as "kind: text", the form in which the tests below write what they expect.
    root_.OnMessage = [this](TDebugProcedure&, TDebugStatement*, const std::string& kind,
                             const std::string& text) { messages_.push_back(kind + ": " + text); };
  }

  // Steps a fresh root to its end: the text of every stop, in order.
  std::vector<std::string> StepToEnd() {
    // Step() on the root gives the first stop; Step() on a stop runs that statement and returns
    // the next one, or null at the end. Each text is taken before its statement runs, so the list
    // shows where stepping paused, not what has finished.
    std::vector<std::string> stops;
    for (TInterpretedDebugStatement* at = root_.Step(); at != nullptr; at = at->Step()) {
      stops.push_back(at->Text);
    }
    return stops;
  }

  // Statements sent while the routine steps to its end (the session settings sent first).
  std::uint64_t RoundTrips() {
    root_.Evaluate("1 + 1", nullptr);
    const std::uint64_t before = Client().StatementsSent();
    StepToEnd();
    return Client().StatementsSent() - before;
  }

  // Matches a whole "kind: text" string and ignores order and repeats; tests that care about those
  // compare messages_ itself.
  bool HasMessage(const std::string& message) const {
    return std::find(messages_.begin(), messages_.end(), message) != messages_.end();
  }

  // Members are built in the order they are declared, and b_ takes a reference to root_, so root_
  // has to stay above it.
  TDebugProcedureMySQL root_;
  TTreeBuilder b_{root_};
  std::vector<std::string> messages_;
};

TEST_F(StatementSteppingTest, StopsBeforeEachStatementAndAtTheChosenBranch) {
  TDebugVariable& x = b_.Declare("x", "INT");
  b_.Set("x", "1");
  b_.If("x = 1", [&] { b_.Set("x", "2"); });
  // The block holds just a handler, so "BEGIN" is a stop while the handler's own SET is not. x
  // goes 1, 2, 20; had the handler's body run without an error, the last SET would give 30.
  b_.Block([&] { b_.Handler("CONTINUE", {"SQLEXCEPTION"}, [&] { b_.Set("x", "3"); }); });
  b_.Set("x", "x * 10");
  // The branch taken is no stop of its own: its first statement is.
  EXPECT_EQ(StepToEnd(), (std::vector<std::string>{"SET x = 1", "IF x = 1", "SET x = 2", "BEGIN",
                                                   "SET x = x * 10"}));
  EXPECT_EQ(x.Value.AsInt64(), 20);
  EXPECT_TRUE(HasMessage("Message: Value expression \"x = 1\" evaluated to value 1."));
  EXPECT_TRUE(HasMessage("Message: Branching to IF."));
}

TEST_F(StatementSteppingTest, MessagesShowConditionsAsWritten) {
  struct Case {
    const char* what;
    std::function<void(TTreeBuilder&)> build;
    std::string message;
  };
  const Case cases[] = {
      {"IF's value", [](TTreeBuilder& b) { b.If("1 = 2", nullptr); },
       "Message: Value expression \"1 = 2\" evaluated to value 0."},
      {"ELSEIF", [](TTreeBuilder& b) { b.If("1 = 2", nullptr, {{"2 = 2", nullptr}}, nullptr); },
       "Message: Branching to ELSEIF (2 = 2)."},
      {"searched CASE", [](TTreeBuilder& b) { b.Case("", {{"3 > 1", nullptr}}, nullptr); },
       "Message: Branching to WHEN (3 > 1)."},
  };
  for (const Case& c : cases) {
    // Each case gets its own root, so a message from one tree cannot satisfy the expectation of
    // another.
    TDebugProcedureMySQL root;
    root.Connection = connection_.get();
    TTreeBuilder builder(root);
    c.build(builder);
    std::vector<std::string> messages;
    root.OnMessage = [&](TDebugProcedure&, TDebugStatement*, const std::string& kind,
                         const std::string& text) { messages.push_back(kind + ": " + text); };
    for (TInterpretedDebugStatement* at = root.Step(); at != nullptr; at = at->Step()) {
    }
    EXPECT_NE(std::find(messages.begin(), messages.end(), c.message), messages.end())
        << c.what << "\n" << ::testing::PrintToString(messages);
  }
}

// A server error reads as "Error N (SQLSTATE): text", never with the SQLSTATE glued to the text.
TEST_F(StatementSteppingTest, ServerErrorsReadWithTheirNumberAndState) {
  b_.Declare("handled", "INT", "0");
  b_.Block([&] {
    // CONTINUE resumes after the failing statement, so the DELETE still runs once the IF's
    // condition has failed, and one run yields both faults.
    b_.Handler("CONTINUE", {"SQLEXCEPTION"}, [&] { b_.Set("handled", "handled + 1"); });
    b_.If("(SELECT COUNT(*) FROM no_such_table) > 0", nullptr);
    b_.Sql("DELETE FROM no_such_table");
  });
  StepToEnd();
  // Both prefixes stop at the opening quote because the database name follows it; the rest of the
  // text is matched by its ending in the loop below.
  const std::string error = "Error: Error 1146 (42S02): Table '";
  const std::string exception = "Exception: 42S02/1146: Table '";
  int errors = 0;
  int exceptions = 0;
  for (const std::string& message : messages_) {
    // In the client protocol '#' introduces the SQLSTATE of an error packet, so one in a message
    // means the state was left in the text.
    EXPECT_EQ(message.find('#'), std::string::npos) << message;
    if (!message.ends_with(".no_such_table' doesn't exist")) continue;
    errors += message.starts_with(error) ? 1 : 0;
    exceptions += message.starts_with(exception) ? 1 : 0;
  }
  // The IF tells its error before the exception; the DELETE tells the exception.
  EXPECT_EQ(errors, 1) << ::testing::PrintToString(messages_);
  EXPECT_EQ(exceptions, 2) << ::testing::PrintToString(messages_);
}

TEST_F(StatementSteppingTest, WhileStopsAtItsHeadBeforeEachPassAndTestsOncePerPass) {
  b_.Declare("i", "INT", "0");
  // i goes 0, 1, 2: two passes but three stops at the head, since the test that fails is a stop
  // too.
  b_.While("i < 2", [&] { b_.Set("i", "i + 1"); });
  b_.Set("i", "i * 10");
  // The head is tested once per pass, where the debugger stops: after the second pass too.
  EXPECT_EQ(StepToEnd(),
            (std::vector<std::string>{"WHILE i < 2", "SET i = i + 1", "WHILE i < 2",
                                      "SET i = i + 1", "WHILE i < 2", "SET i = i * 10"}));
  // The list is compared whole, so it also shows that a loop's head sends no "Value expression"
  // message, unlike an IF's condition.
  EXPECT_EQ(messages_,
            (std::vector<std::string>{"Loop: Looping, count: 1.", "Loop: Looping, count: 2.",
                                      "Loop: Loop executed 2 times."}));
}

TEST_F(StatementSteppingTest, LoopsReportTheirPasses) {
  b_.Declare("i", "INT", "0");
  b_.While("i < 0", [&] { b_.Set("i", "99"); });
  // REPEAT tests after its body, so i runs 1, 2, 3 and the third test ends the loop. Its stop
  // comes before each pass, which gives three, where a WHILE of three passes would have a fourth
  // for the failing test.
  b_.Repeat([&] { b_.Set("i", "i + 1"); }, "i >= 3");
  EXPECT_EQ(StepToEnd(),
            (std::vector<std::string>{"WHILE i < 0", "REPEAT", "SET i = i + 1", "REPEAT",
                                      "SET i = i + 1", "REPEAT", "SET i = i + 1"}));
  EXPECT_TRUE(HasMessage("Loop: Loop executed 0 times."));
  EXPECT_TRUE(HasMessage("Loop: Loop executed 3 times."));
}

TEST_F(StatementSteppingTest, NullConditionAndNoBranchTaken) {
  b_.Declare("x", "INT");
  // x has no default and is NULL, so "x" and "x > 0" are both NULL and count as not true. The
  // ELSEIF condition is neither a stop nor the source of a value message.
  b_.If("x", [&] { b_.Set("x", "1"); }, {{"x > 0", [&] { b_.Set("x", "2"); }}});
  EXPECT_EQ(StepToEnd(), (std::vector<std::string>{"IF x"}));
  EXPECT_EQ(messages_,
            (std::vector<std::string>{"Message: Value expression \"x\" evaluated to value <null>.",
                                      "Message: Leaving branching statement."}));
}

TEST_F(StatementSteppingTest, RoundTripsPerStatement) {
  struct Case {
    const char* what;
    std::function<void(TTreeBuilder&)> build;
    std::uint64_t round_trips;
    // Variables of the routine's frame: a plain statement where literals stand for them.
    bool framed = false;
  };
  const Case cases[] = {
      {"SET of a literal", [](TTreeBuilder& b) { b.Set(b.Declare("x", "INT").Name, "42"); }, 0},
      {"SET of an expression", [](TTreeBuilder& b) { b.Set(b.Declare("x", "INT").Name, "6 * 7"); },
       1},
      {"IF per tested condition",
       [](TTreeBuilder& b) {
         // Conditions are sent one at a time until one holds: 1 = 0 and 2 = 0 fail, 3 = 3 is
         // taken, which makes 3.
         b.If("1 = 0", nullptr, {{"2 = 0", nullptr}, {"3 = 3", nullptr}}, nullptr);
       },
       3},
      {"simple CASE",
       [](TTreeBuilder& b) {
         // The third WHEN matches, as 1 + 2 is 3, yet the count is 1: trying further WHEN values
         // adds no statement.
         b.Case("1 + 2", {{"1", nullptr}, {"2", nullptr}, {"3", nullptr}}, nullptr);
       },
       1},
      {"WHILE per pass",
       [](TTreeBuilder& b) {
         b.Declare("i", "INT", "0");
         // The head is tested with i at 0 and at 5, which makes 2; SET i = 5 stores a literal and
         // sends nothing.
         b.While("i < 4", [&b] { b.Set("i", "5"); });
       },
       2},
      {"WHILE and SET over the frame's integers, per pass",
       [](TTreeBuilder& b) {
         b.Declare("i", "INT", "0");
         // Three head tests, with i at 0, 1 and 2, and two SETs make 5.
         b.While("i < 2", [&b] { b.Set("i", "i + 1"); });
       },
       5, true},
      {"SET over a NULL, in its block alone",
       [](TTreeBuilder& b) {
         b.Declare("n", "INT");
         b.Set(b.Declare("x", "INT").Name, "n + 2");
       },
       1, true},
      {"SET whose plain statement warns, then in its block, whose warning is read",
       [](TTreeBuilder& b) {
         b.Declare("s", "VARCHAR(5)", "'1a'");
         // '1a' + 1 makes the server warn, so the plain statement does not settle the value: the
         // SET is sent again in its block and the warning is read, 3 in all.
         b.Set(b.Declare("x", "INT").Name, "s + 1");
       },
       3, true},
      {"SET of a value the server converts, then in its block",
       [](TTreeBuilder& b) {
         b.Declare("d", "DECIMAL(5,2)", "2.5");
         b.Set(b.Declare("x", "INT").Name, "d * 1");
       },
       2, true},
  };
  for (const Case& c : cases) {
    TDebugProcedureMySQL root;
    root.Connection = connection_.get();
    TTreeBuilder builder(root);
    c.build(builder);
    if (c.framed) NumberFrameSlots(root);
    // Sends the session settings now, so that they fall outside the count that starts on the next
    // line.
    root.Evaluate("1 + 1", nullptr);
    const std::uint64_t before = Client().StatementsSent();
    for (TInterpretedDebugStatement* at = root.Step(); at != nullptr; at = at->Step()) {
    }
    EXPECT_EQ(Client().StatementsSent() - before, c.round_trips) << c.what;
  }
}

TEST_F(StatementSteppingTest, LostServerReachesTheCallerAndNothingIsSentAgain) {
  TDebugVariable& x = b_.Declare("x", "INT");
  // This handler would take an ordinary SQL error and set x to -1. A lost connection has to pass
  // it by and reach the caller as EMyError.
  b_.Handler("CONTINUE", {"SQLEXCEPTION"}, [&] { b_.Set("x", "-1"); });
  b_.Set("x", "SLEEP(5)");
  root_.Evaluate("1 + 1", nullptr);
  TInterpretedDebugStatement* at = root_.Step();
  ASSERT_EQ(at->Text, "SET x = SLEEP(5)");
  const std::string id = Single("SELECT CONNECTION_ID()").AsText();
  // The KILL goes out on a second connection because this one is busy inside SLEEP. The 300 ms
  // delay lets the step get under way first, and the five-second sleep leaves room for it.
  std::thread killer([this, id] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Connect()->Query("KILL CONNECTION " + id);
  });
  const std::uint64_t before = Client().StatementsSent();
  try {
    at->Step();
    ADD_FAILURE() << "the step went on without its server";
  } catch (const mysql::EMyError& error) {
    EXPECT_TRUE(error.IsConnectionLost()) << error.what();
  }
  // Destroying a thread that is still joinable ends the program, so it is joined before the
  // checks.
  killer.join();
  // The one statement is the SET itself: no retry, handler body or query for conditions followed
  // the loss.
  EXPECT_EQ(Client().StatementsSent() - before, 1u);
  EXPECT_TRUE(x.Value.IsNull());
  EXPECT_FALSE(root_.HasException());
}

// Faults of the tree (a parser's) leave the step for its caller with the engine's texts.
TEST(StatementTreeFaultTest, ReachTheCaller) {
  TDebugProcedureMySQL root;
  TTreeBuilder b(root);
  b.Label("blk");
  b.Block([&] {
    b.Iterate("blk");
    b.Leave("nowhere");
  });
  auto step = [&](TInterpretedDebugStatement* statement) -> std::string {
    try {
      statement->Step();
    } catch (const EDebuggerInternalError& error) {
      return error.what();
    }
    return "no error";
  };
  // Index 0 is the label, a statement of its own in front of the block. The cast checks nothing,
  // so the index has to follow the building order above.
  auto& block = *static_cast<TDebugBeginEndBlock*>(root.Statements.at(1));
  // "blk" labels a block, which LEAVE could name but ITERATE cannot, as there is no next pass to
  // start.
  EXPECT_EQ(step(block.Statements.at(0)),
            "Statement after label \"blk\" is not a looping statement.");
  EXPECT_EQ(step(block.Statements.at(1)), "Cannot find label \"nowhere\".");

  auto& branching = b.If(
      "1", [] {}, {}, [] {});
  EXPECT_THROW(AddDebugStatement<TDebugLabelStatement>(branching, nullptr, "x", "x:"),
               EDebuggerInternalError);
  EXPECT_THROW(ActionFromText("RETRY"), EDebuggerError);
  EXPECT_EQ(ActionFromText("exit"), TDebugHandlerAction::Exit);
  auto& handler = b.Handler("CONTINUE", {"SQLEXCEPTION"}, nullptr);
  EXPECT_THROW(handler.MatchesCurrentException(), EDebuggerInternalError);
}

}  // namespace
}  // namespace quelmo::test

namespace quelmo::test {
namespace {

TEST(StatementTreeTest, LoopKnowsWhetherItCanEnd) {
  TDebugProcedureMySQL root;
  TTreeBuilder b(root);
  // The search goes down through the bodies of IFs and blocks. A LEAVE counts by being there: the
  // label "x" used in the next loop is declared nowhere in this tree.
  auto& endless = b.Loop([&] { b.If("1", [&] { b.Block(nullptr); }); });
  auto& left = b.Loop([&] { b.If("1", [&] { b.Leave("x"); }); });
  auto& returned = b.Loop([&] { b.Return("1"); });
  EXPECT_FALSE(endless.HasExitStatement());
  EXPECT_TRUE(left.HasExitStatement());
  EXPECT_TRUE(returned.HasExitStatement());
}

// Plain literals are read on the client with the type the server gives them; anything the
// server could read otherwise goes to the server.
TEST(StatementTreeTest, LiteralsReadWithoutTheServer) {
  struct Case {
    const char* text;
    std::optional<TSqlValueKind> kind;
    const char* value;
  };
  // A text is declined when it alone does not fix the meaning: a backslash and || both depend on
  // sql_mode. The long run of nines exceeds BIGINT, 2.5e0 is a double, and ''' has no closing
  // quote.
  const Case cases[] = {
      {"42", TSqlValueKind::Int64, "42"},
      {" -7 ", TSqlValueKind::Int64, "-7"},
      {"2.5", TSqlValueKind::Decimal, "2.5"},
      {"'it''s'", TSqlValueKind::Text, "it's"},
      {"''", TSqlValueKind::Text, ""},
      {"null", TSqlValueKind::Null, ""},
      {"2.5e0", std::nullopt, ""},
      {"99999999999999999999", std::nullopt, ""},
      {"'a\\n'", std::nullopt, ""},
      {"'a' 'b'", std::nullopt, ""},
      {"'a' || 'b'", std::nullopt, ""},
      {"'''", std::nullopt, ""},
      {"x", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const auto value = MySQLLiteralValue(c.text);
    ASSERT_EQ(value.has_value(), c.kind.has_value()) << c.text;
    if (!value) continue;
    EXPECT_EQ(value->Kind(), *c.kind) << c.text;
    // For a NULL the table's empty text is a filler, not an expected value.
    if (!value->IsNull()) {
      EXPECT_EQ(value->AsText(), c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace quelmo::test
