// The routine fixtures again, their trees now parsed from the bodies the server stored: stepping
// them must end as the server running the routine does.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>

#include "debugger/debug_procedure.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_expression_writer.h"
#include "debugger/mysql/parser/routine_parser.h"
#include "debugger_test_scope.h"
#include "foundation/code_points.h"
#include "foundation/mysql_tokenizer.h"
#include "routine_fixture.h"
#include "tree_builder.h"

namespace quelmo::test {
namespace {

class ParsedRoutineDifferentialTest : public DebuggerServerTest,
                                      public ::testing::WithParamInterface<std::string> {
 protected:
  // The body as written (what SHOW CREATE shows); information_schema has the server's rewrite,
  // its escapes turned into doubled quotes.
  std::string StoredBody(const std::string& name) {
    return Single("SELECT body FROM mysql.proc WHERE db = DATABASE() AND name = '" + name + "'")
        .AsText();
  }
};

TEST_P(ParsedRoutineDifferentialTest, EndsAsTheServerDoes) {
  const TRoutineFixture fixture = LoadRoutineFixture(GetParam());
  ASSERT_FALSE(fixture.Runs.empty());
  // Such a fixture is the debugger's to run (the driver's suite does).
  if (fixture.CallsByDebugger) return;
  CreateFixtureRoutine(Client(), fixture);
  const std::string body = StoredBody(fixture.RoutineName);
  std::list<TRoutineParse> parses;  // outlive each run's tree
  const TTreeBuild tree = [&](TTreeBuilder& builder) {
    builder.Root().SourceText = body;  // the text it runs, as a root read from the server holds it
    parses.push_back(FbDebug_ParseExecutionTree(builder.Root(), body));
    for (const TParserMessage& message : parses.back().Messages) {
      EXPECT_NE(message.Severity, TDebugMessageSeverity::Error) << message.Text;
    }
  };
  for (const std::string& run : fixture.Runs) {
    if (!fixture.Refusal.empty()) {
      // Refused before it was sent: the connection is as it was.
      const TRunOutcome engine = RunByEngine(*connection_, fixture, tree, run);
      EXPECT_NE(engine.Refusal.find(fixture.Refusal), std::string::npos) << Describe(engine);
      EXPECT_EQ(Single("SELECT CONCAT_WS(',', @@character_set_client, "
                       "@@character_set_results, @@in_transaction)")
                    .AsText(),
                "utf8mb4,utf8mb4,0");
      continue;
    }
    const std::string native = Describe(RunNatively(Client(), fixture, run));
    const std::string engine = Describe(RunByEngine(*connection_, fixture, tree, run));
    EXPECT_EQ(native, engine) << "run: " << run;
  }
}

// Literals and expressions reach the server meaning what they mean in the native routine, under
// each quoting mode.
TEST_F(ParsedRoutineDifferentialTest, LiteralsAndExpressionsMeanWhatTheyMeanNatively) {
  const std::string common =
      "N'x', '', '\xF0\x9F\x98\x80', _utf8mb4'x', X'41', NOW() IS NOT NULL, "
      "(SELECT COUNT(*) FROM DUAL), CAST(p AS CHAR), SUBSTRING(v, 2), - -1, p /* c */ + 1, "
      "p -- c\n + 2, @@session.sql_mode IS NOT NULL, @r := p";
  const std::pair<std::string, std::string> modes[] = {
      {"", R"('a\'b', 'a''b', 'C:\\', "d""e")"},
      {"NO_BACKSLASH_ESCAPES", R"('a''b', 'C:\', "d""e")"},
      {"ANSI_QUOTES", R"('a\'b', 'a''b', 'C:\\')"},
  };
  for (const auto& [mode, literals] : modes) {
    TRoutineFixture fixture;
    fixture.Name = fixture.RoutineName = "literals";
    fixture.IsFunction = true;
    fixture.SqlMode = mode;
    fixture.CreateText =
        "CREATE FUNCTION literals(p INT) RETURNS TEXT BEGIN DECLARE v VARCHAR(20) DEFAULT 'abc'; "
        "RETURN HEX(CONCAT_WS('|', " +
        literals + ", " + common + ")); END";
    fixture.Runs = {"7"};
    Run("DROP FUNCTION IF EXISTS literals");
    CreateFixtureRoutine(Client(), fixture);
    const std::string body = StoredBody("literals");
    std::list<TRoutineParse> parses;
    const TTreeBuild tree = [&](TTreeBuilder& builder) {
      parses.push_back(FbDebug_ParseExecutionTree(builder.Root(), body));
      EXPECT_EQ(parses.back().ErrorCount(), 0) << mode;
    };
    const TRunOutcome native = RunNatively(Client(), fixture, "7");
    EXPECT_EQ(native.ErrorNumber, 0u) << mode << ": " << native.ErrorText;
    EXPECT_EQ(Describe(native), Describe(RunByEngine(*connection_, fixture, tree, "7"))) << mode;
  }
}

// The sys routines of a fresh server parse without an error; every message points at its token;
// every token-boundary prefix of the three largest bodies parses without a throw.
TEST_F(ParsedRoutineDifferentialTest, SysRoutinesParse) {
  const auto outcome = Run(
      "SELECT name, body, sql_mode FROM mysql.proc WHERE db = 'sys' ORDER BY LENGTH(body) DESC");
  const auto& rows = outcome.results.at(0).rows;
  ASSERT_EQ(rows.size(), 48u);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::string name = rows[r][0].value_or("");
    const std::string body = rows[r][1].value_or("");
    const std::string mode = rows[r][2].value_or("");
    TDebugProcedureMySQL root;
    root.SqlMode = mode;
    const TRoutineParse parse = FbDebug_ParseExecutionTree(root, body);
    for (const TParserMessage& message : parse.Messages) {
      EXPECT_NE(message.Severity, TDebugMessageSeverity::Error) << name << ": " << message.Text;
      // The line and column are those of the byte offset.
      const std::string_view before(body.data(), static_cast<std::size_t>(message.Source.Position));
      const std::size_t line_start = before.find_last_of('\n');
      const std::size_t column_start = line_start == std::string_view::npos ? 0 : line_start + 1;
      EXPECT_EQ(message.Source.Line, std::count(before.begin(), before.end(), '\n')) << name;
      EXPECT_EQ(message.Source.Column,
                static_cast<std::int32_t>(CountCodePoints(before.substr(column_start))))
          << name;
    }
    if (r >= 3) continue;
    auto tokenizer = CreateRoutineTokenizer(body, mode);
    for (TToken token = tokenizer->GetNextToken(); token.Kind() != TokenKind::Eof;
         token = tokenizer->GetNextToken()) {
      TDebugProcedureMySQL cut;
      cut.SqlMode = mode;
      EXPECT_NO_THROW(FbDebug_ParseExecutionTree(
          cut, body.substr(0, static_cast<std::size_t>(token.Position()))));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ParsedRoutineDifferentialTest,
                         ::testing::ValuesIn(FixtureNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace quelmo::test
