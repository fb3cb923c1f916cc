// The routine fixtures again, their trees now parsed from the bodies the server stored: stepping
// them must end as the server running the routine does.
#include <gtest/gtest.h>

#include <list>

#include "debugger/debug_procedure.h"
#include "debugger/mysql/parser/routine_parser.h"
#include "debugger_test_scope.h"
#include "routine_fixture.h"
#include "tree_builder.h"

namespace quelmo::test {
namespace {

// Every data statement becomes the fixtures' plain SQL statement, its text as written.
class TFixtureDataForms : public IDataStatementForms {
 public:
  explicit TFixtureDataForms(std::vector<TResultRows>* sink) : sink_(sink) {}
  bool ParseDataStatement(TMySQLRoutineParser& parser, TDebugMultiStatement& parent) override {
    const std::size_t start = parser.Index;
    parser.SkipToStatementEnd();
    auto& statement = AddDebugStatement<TFixtureSqlStatement>(
        parent, parser.SourceInfoAt(start), "", parser.SourceBetween(start, parser.Index));
    statement.Sink = sink_;
    return true;
  }

 private:
  std::vector<TResultRows>* sink_;
};

class ParsedRoutineDifferentialTest : public DebuggerServerTest,
                                      public ::testing::WithParamInterface<std::string> {};

TEST_P(ParsedRoutineDifferentialTest, EndsAsTheServerDoes) {
  const TRoutineFixture fixture = LoadRoutineFixture(GetParam());
  ASSERT_FALSE(fixture.Runs.empty());
  CreateFixtureRoutine(Client(), fixture);
  const std::string body =
      Single(
          "SELECT ROUTINE_DEFINITION FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = "
          "DATABASE() AND ROUTINE_NAME = '" +
          fixture.RoutineName + "'")
          .AsText();
  std::list<TRoutineParse> parses;  // outlive each run's tree
  const TTreeBuild tree = [&](TTreeBuilder& builder) {
    TFixtureDataForms forms(&builder.ResultSets);
    parses.push_back(FbDebug_ParseExecutionTree(builder.Root(), body, &forms));
    for (const TParserMessage& message : parses.back().Messages) {
      EXPECT_NE(message.Severity, TDebugMessageSeverity::Error) << message.Text;
    }
  };
  for (const std::string& run : fixture.Runs) {
    const std::string native = Describe(RunNatively(Client(), fixture, run));
    const std::string engine = Describe(RunByEngine(*connection_, fixture, tree, run));
    EXPECT_EQ(native, engine) << "run: " << run;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ParsedRoutineDifferentialTest,
                         ::testing::ValuesIn(FixtureNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace quelmo::test
