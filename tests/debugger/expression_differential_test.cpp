// Expressions over declared variables: a SELECT inside a real procedure against the engine's
// prepared expression sent as a SELECT. Value and type must agree.
#include <gtest/gtest.h>

#include <span>

#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_value_conversion.h"
#include "debugger/mysql/mysql_expression_writer.h"
#include "debugger_test_scope.h"

namespace quelmo::test {
namespace {

// Runs each case of the tables twice: Native puts the declarations and the expression into a
// stored procedure and calls it, while Engine declares the same variables in a new scope, lets the
// routine class rewrite the expression and sends the result as a SELECT. Ask reduces either side
// to a value or an error number, and ExpectSameAnswers compares the two. The remaining tests work
// on the fixture's scope directly and check whole statements, LIMIT operands, trigger rows and
// ROW_COUNT/FOUND_ROWS, by rows or by exact rewritten text. The charset and collation members have
// to match the test database, so a test that alters the database changes them too.
constexpr const char* kDefaultMode =
    "STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION";

// SQL fragments, used as text on both sides: Native splices them into a DECLARE, Engine hands type
// and initial to the scope. The strings therefore have to be valid in both places.
struct Declaration {
  const char* name;
  const char* type;
  const char* initial;  // the DEFAULT expression; null: no variable
};

struct ExpressionCase {
  // Has to be filled in, since Native declares it without testing its name.
  Declaration outer;
  // `{}` leaves name null, and both Native and Engine test the name to skip the block.
  Declaration inner;  // declared in a block inside the outer one
  const char* expression;
  // Applies to the session and to the scope alike; a case that leaves it out runs under
  // kDefaultMode.
  const char* sql_mode = kDefaultMode;
};

// Two levels of escaping meet here: 'C:\\\\t' in C++ reaches the server as 'C:\\t', which is C:\t
// normally and C:\\t under NO_BACKSLASH_ESCAPES. Some cases are meant to fail on both sides, such
// as v - 10 with an unsigned 5, where the error numbers are compared. With v declared as 1 outside
// and 2 inside, the answer is 2.
const ExpressionCase kExpressionCases[] = {
    // The database collation is utf8mb4_bin: a literal would compare by the connection's.
    {{"v", "VARCHAR(10)", "'abc'"}, {}, "v = 'ABC'"},
    {{"v", "VARCHAR(10)", "'abc'"}, {}, "(SELECT COUNT(*) FROM latin_names WHERE name = v)"},
    {{"v", "VARCHAR(10) COLLATE utf8mb4_general_ci", "'abc'"}, {}, "v = 'ABC'"},
    {{"v", "VARCHAR(10) CHARACTER SET latin1", "'déf'"}, {}, "CONCAT(v, CHARSET(v), COLLATION(v))"},
    {{"v", "VARCHAR(10) CHARACTER SET latin1", "CHAR(0x81, 0x80, 0xE9 USING latin1)"},
     {},
     "HEX(v)"},
    {{"v", "DOUBLE", "0.1e0"}, {}, "v + 0.2e0"},
    {{"v", "FLOAT", "0.1"}, {}, "v = 0.1"},
    {{"v", "BIGINT", "9007199254740993"}, {}, "v + 0"},
    {{"v", "BIGINT UNSIGNED", "18446744073709551615"}, {}, "v"},
    {{"v", "INT UNSIGNED", "5"}, {}, "v - 10"},
    {{"v", "INT UNSIGNED", "5"}, {}, "v + 1"},
    {{"v", "TINYINT UNSIGNED", "5"}, {}, "CONCAT(v)"},
    {{"v", "BIT(16)", "65"}, {}, "v + 1"},
    {{"v", "BIT(8)", "65"}, {}, "v = 'A'"},
    {{"v", "DECIMAL(5,2)", "2.5"}, {}, "CONCAT(v)"},
    {{"v", "DECIMAL(5,2)", "2.5"}, {}, "v * 3"},
    {{"d", "DATE", "'2024-01-02'"}, {}, "d = '2024-01-02'"},
    {{"d", "DATE", "'2024-01-02'"}, {}, "d + 0"},
    {{"t", "DATETIME(3)", "'2024-01-02 03:04:05.5'"}, {}, "CONCAT(t)"},
    {{"t", "TIME", "'100:00:00'"}, {}, "t + 0"},
    {{"v", "VARCHAR(10)", "CONCAT('ab', '  ')"}, {}, "CONCAT(v, '|')"},
    {{"v", "CHAR(10)", "CONCAT('ab', '  ')"}, {}, "CONCAT(v, '|')"},
    {{"v", "INT", "2"}, {}, "NOW() IS NOT NULL AND v = 2"},
    {{"v", "INT", "2"}, {}, "NOW ( ) IS NOT NULL"},
    {{"count", "INT", "5"}, {}, "count + COUNT(*)"},
    {{"total", "INT", "3"}, {}, "\"total\""},
    {{"total", "INT", "3"}, {}, "\"total\"", "ANSI_QUOTES"},
    {{"total", "INT", "3"}, {}, "`total` + 1"},
    {{"v", "VARCHAR(10)", "'x'"}, {}, "CONCAT(v, 'C:\\\\t')"},
    {{"v", "VARCHAR(10)", "'x'"}, {}, "CONCAT(v, 'C:\\\\t')", "NO_BACKSLASH_ESCAPES"},
    {{"v", "VARCHAR(20)", "CONCAT('a\\\\b', '''', CHAR(0 USING utf8mb4), '😀')"}, {}, "HEX(v)"},
    {{"v", "VARCHAR(20)", "CONCAT('a\\\\b', '''', ' OR 1=1 -- ')"}, {}, "v = 'x'"},
    {{"v", "VARBINARY(8)", "X'00FF'"}, {}, "HEX(v)"},
    {{"v", "INT", "NULL"}, {}, "v IS NULL"},
    {{"v", "INT", "1"}, {"v", "INT", "2"}, "v"},
    {{"a", "INT", "1"}, {"b", "INT", "2"}, "a * 10 + :b"},
    {{"v", "INT", "7"}, {}, "v AS v"},
    {{"n", "INT", "3"}, {}, "DATE'2024-01-01' + INTERVAL n DAY"},
    {{"e", "CHAR(1)", "'!'"}, {}, "'a%' LIKE 'a!%' ESCAPE e"},
    {{"p", "VARCHAR(10)", "'A%'"}, {}, "'abc' LIKE p"},
};

// The value of a SELECT, or the error number it failed with.
struct Answer {
  TSqlValue value;
  // 0 means the statement succeeded. After a failure value keeps its default, so two equal errors
  // also compare equal in value.
  unsigned error = 0;
};

class ExpressionDifferentialTest : public DebuggerServerTest {
 protected:
  void SetUp() override {
    DebuggerServerTest::SetUp();
    // The base may have skipped or failed, and then the statements below have nothing to run
    // against.
    if (IsSkipped() || HasFatalFailure()) return;
    Run("ALTER DATABASE " + database_ + " COLLATE utf8mb4_bin");
    // Keeps the scope in step with the ALTER DATABASE above, for the tests that declare on it
    // without going through Engine.
    scope_->collation = database_collation_;
    Run("CREATE TABLE latin_names (name VARCHAR(10) CHARACTER SET latin1)");
    Run("INSERT INTO latin_names VALUES ('ABC')");
  }

  // Reads the first cell of the last result, converted with its column's metadata so that the type
  // takes part in the comparison. Server errors become an answer; a result without a row or column
  // still throws out of the test.
  Answer Ask(const std::string& sql) {
    Answer answer;
    try {
      const auto outcome = Run(sql);
      const auto& result = outcome.results.back();
      answer.value = mysql::CellToValue(result.columns.at(0), result.rows.at(0).at(0));
    } catch (const mysql::EMyError& error) {
      answer.error = error.ErrorNumber();
    }
    return answer;
  }

  // Engine copies these two into each new scope. They are not read back from the server, so they
  // have to be changed together with ALTER DATABASE.
  std::string database_charset_ = "utf8mb4";
  std::string database_collation_ = "utf8mb4_bin";

  // {"v", "INT", "2"} gives "DECLARE v INT DEFAULT 2; ". The trailing space lets the next piece
  // follow directly.
  static std::string Declare(const Declaration& declaration) {
    return std::string("DECLARE ") + declaration.name + " " + declaration.type + " DEFAULT " +
           declaration.initial + "; ";
  }

  // For outer a = 1, inner b = 2 and "a * 10 + :b" the body is DECLARE a, then BEGIN, DECLARE b,
  // SELECT a * 10 + b, END, and the answer is 12. The server stores the current sql_mode with the
  // procedure, so the mode has to be set before this is called.
  Answer Native(const ExpressionCase& c) {
    std::string body = Declare(c.outer);
    std::string select = std::string("SELECT ") + c.expression + "; ";
    // The SELECT moves into the inner block, where an inner variable hides an outer one of the
    // same name.
    if (c.inner.name) select = "BEGIN " + Declare(c.inner) + select + "END; ";
    // The procedure's text uses no ':' markers; the engine receives them as the parser keeps them.
    std::string text = body + select;
    // Drops the colon of ":b" and leaves others alone, such as the one in 'C:\\t' or '100:00:00'.
    // Each pass removes one colon, so the loop ends. A case with a marker on a name that does not
    // begin with b would need more than this.
    for (std::size_t at = text.find(":b"); at != std::string::npos; at = text.find(":b")) {
      text.erase(at, 1);
    }
    // Created outside Ask: an error in the declarations' syntax ends the test instead of passing
    // as an answer.
    Run("CREATE OR REPLACE PROCEDURE e() BEGIN " + text + "END");
    return Ask("CALL e()");
  }

  void ExpectSameAnswers(std::span<const ExpressionCase> cases);

  Answer Engine(const ExpressionCase& c) {
    // A new scope for each case, so that variables and open blocks of the previous one cannot be
    // found.
    scope_ = std::make_unique<TTestScope>(connection_.get());
    scope_->character_set = database_charset_;
    scope_->collation = database_collation_;
    scope_->sql_mode = c.sql_mode;
    // Outer first, then inner, as the procedure declares them.
    for (const Declaration* declaration : {&c.outer, &c.inner}) {
      if (!declaration->name) continue;
      // Matches the BEGIN that Native writes: the second v then belongs to its own block and hides
      // the first.
      if (declaration == &c.inner) scope_->OpenBlock();
      TDebugVariable& variable = scope_->Declare(declaration->name, declaration->type);
      // The initial value goes through the engine too, so a wrong conversion when storing it shows
      // up in the final comparison.
      SetByEngine(variable, declaration->initial);
    }
    // Not covered by Ask's catch: an exception while rewriting ends the test rather than counting
    // as an error number.
    const std::string prepared =
        TDebugRoutines::GetRoutinesClass().PrepareExpression(*scope_, c.expression);
    return Ask("SELECT " + prepared);
  }
};

TEST_F(ExpressionDifferentialTest, PreparedExpressionAnswersAsInsideTheRoutine) {
  ExpectSameAnswers(kExpressionCases);
}

// Text variables without a character set of their own take the database's.
TEST_F(ExpressionDifferentialTest, TextVariablesTakeTheDatabaseCharacterSet) {
  Run("ALTER DATABASE " + database_ + " CHARACTER SET latin1 COLLATE latin1_swedish_ci");
  database_charset_ = "latin1";
  database_collation_ = "latin1_swedish_ci";
  // The é tells the character sets apart: 'déf' is 3 bytes in latin1 and 4 in utf8mb4, so
  // LENGTH(v) shows whether a variable took the database's set or kept its own.
  const ExpressionCase cases[] = {
      {{"v", "VARCHAR(10)", "'déf'"}, {}, "CONCAT(v, CHARSET(v), COLLATION(v))"},
      {{"v", "VARCHAR(10)", "'déf'"}, {}, "v = 'DEF'"},
      {{"v", "VARCHAR(10)", "'déf'"}, {}, "LENGTH(v)"},
      {{"v", "VARCHAR(10) CHARACTER SET utf8mb4", "'déf'"}, {}, "LENGTH(v)"},
  };
  ExpectSameAnswers(cases);
}

void ExpressionDifferentialTest::ExpectSameAnswers(std::span<const ExpressionCase> cases) {
  for (const ExpressionCase& c : cases) {
    SCOPED_TRACE(std::string(c.expression) + " under '" + c.sql_mode + "'");
    // Comes before both sides: Native's CREATE stores this mode with the procedure, and Engine's
    // SELECT runs under it.
    Run(std::string("SET sql_mode = '") + c.sql_mode + "'");
    const Answer native = Native(c);
    const Answer engine = Engine(c);
    EXPECT_EQ(engine.error, native.error);
    // The kinds are printed as well, because values of different kinds can have the same text.
    EXPECT_EQ(engine.value, native.value)
        << SqlValueKindName(engine.value.Kind()) << " " << engine.value.ToText() << " vs "
        << SqlValueKindName(native.value.Kind()) << " " << native.value.ToText();
  }
}

// The references as the parser records them: byte ranges with the ':' before each name.
TEST_F(ExpressionDifferentialTest, RewrittenUpdateChangesTheRowsTheRoutineChanges) {
  Run("CREATE TABLE items (id INT PRIMARY KEY, a INT)");
  // With k = 2 and LIMIT 2 only ids 2 and 3 change; row 1 shows that WHERE held and row 4 that
  // LIMIT did.
  const std::string rows = "INSERT INTO items VALUES (1, 0), (2, 0), (3, 0), (4, 0)";
  Run(rows);
  Run("CREATE PROCEDURE u() BEGIN DECLARE v INT DEFAULT 7; DECLARE k INT DEFAULT 2; "
      "DECLARE n INT DEFAULT 2; UPDATE items SET a = v WHERE id >= k ORDER BY id LIMIT n; END");
  // The native changes are rolled back so that the rewritten statement starts from the same rows.
  // The tables are created before this, since DDL commits implicitly.
  Run("START TRANSACTION");
  Run("CALL u()");
  const auto native = Run("SELECT GROUP_CONCAT(id, ':', a ORDER BY id) FROM items");
  Run("ROLLBACK");

  TDebugVariable& v = scope_->Declare("v", "INT");
  TDebugVariable& k = scope_->Declare("k", "INT");
  TDebugVariable& n = scope_->Declare("n", "INT");
  SetByEngine(v, "7");
  SetByEngine(k, "2");
  SetByEngine(n, "2");
  const std::string text = "UPDATE items SET a = :v WHERE id >= :k ORDER BY id LIMIT :n";
  const std::vector<TVariableReference> references = FindVariableReferences(*scope_, text);
  ASSERT_EQ(references.size(), 3U);
  const std::string rewritten =
      TDebugRoutines::GetRoutinesClass().RewriteStatement(*scope_, text, references);
  EXPECT_EQ(rewritten.find(':'), std::string::npos) << rewritten;
  // The LIMIT operand has to be a bare integer, as the server's grammar takes no function call
  // there.
  EXPECT_NE(rewritten.find("LIMIT 2"), std::string::npos) << rewritten;
  Run("START TRANSACTION");
  Run(rewritten);
  const auto engine = Run("SELECT GROUP_CONCAT(id, ':', a ORDER BY id) FROM items");
  Run("ROLLBACK");
  EXPECT_EQ(engine.results.at(0).rows, native.results.at(0).rows);
  // The literal result guards against both sides being wrong in the same way.
  EXPECT_EQ(*engine.results.at(0).rows.at(0).at(0), "1:0,2:7,3:7,4:0");
}

// Whole statements: rows returned and rows written must be the routine's own.
TEST_F(ExpressionDifferentialTest, RewrittenStatementsReturnAndWriteWhatTheRoutineDoes) {
  Run("CREATE TABLE pairs (a INT PRIMARY KEY, b INT)");
  Run("INSERT INTO pairs VALUES (1, 30), (2, 10), (3, 20)");
  Run("CREATE TABLE texts (k INT PRIMARY KEY, s VARCHAR(20))");
  // A backslash, a quote, a NUL and a four-byte character: the ones that quoting can damage.
  // HEX(s) below makes a difference in a single byte visible.
  const std::string text_value = "CONCAT('a\\\\b', '''', CHAR(0 USING utf8mb4), '😀')";
  // ORDER BY a variable sorts by a constant; ORDER BY 2 would sort by b.
  Run("CREATE PROCEDURE r() BEGIN DECLARE v INT DEFAULT 2; DECLARE k INT DEFAULT 7; "
      "DECLARE s VARCHAR(20) DEFAULT " +
      text_value +
      "; "
      "SELECT a FROM pairs ORDER BY v; INSERT INTO texts VALUES (k, s); END");
  Run("START TRANSACTION");
  const auto native = Run("CALL r()");
  const auto native_rows = Run("SELECT k, HEX(s) FROM texts");
  // Without this the second INSERT of k = 7 would fail on the primary key.
  Run("ROLLBACK");

  TDebugVariable& v = scope_->Declare("v", "INT");
  TDebugVariable& k = scope_->Declare("k", "INT");
  TDebugVariable& text = scope_->Declare("s", "VARCHAR(20)");
  SetByEngine(v, "2");
  SetByEngine(k, "7");
  SetByEngine(text, text_value);
  const TDebugRoutines& routines = TDebugRoutines::GetRoutinesClass();
  const std::string select = "SELECT a FROM pairs ORDER BY :v";
  // Ranges are half open and include the colon, so the last two bytes of the text are ":v".
  const TVariableReference order[] = {{select.size() - 2, select.size(), &v}};
  const std::string insert = "INSERT INTO texts VALUES (:k, :s)";
  // "INSERT INTO texts VALUES (" is 26 bytes long, which puts :k at 26 to 28 and :s at 30 to 32.
  // Changing the text means counting again.
  const TVariableReference values[] = {{26, 28, &k}, {30, 32, &text}};
  Run("START TRANSACTION");
  const auto engine = Run(routines.RewriteStatement(*scope_, select, order));
  Run(routines.RewriteStatement(*scope_, insert, values));
  const auto engine_rows = Run("SELECT k, HEX(s) FROM texts");
  Run("ROLLBACK");
  EXPECT_EQ(engine.results.at(0).rows, native.results.at(0).rows);
  EXPECT_EQ(engine_rows.results.at(0).rows, native_rows.results.at(0).rows);
  // Two empty tables would also compare equal, so one row must really have been written.
  EXPECT_EQ(native_rows.results.at(0).rows.size(), 1u);
}

TEST_F(ExpressionDifferentialTest, LimitOperandsArePlainIntegers) {
  Run("CREATE TABLE items (id INT PRIMARY KEY)");
  Run("INSERT INTO items VALUES (1), (2), (3), (4)");
  TDebugVariable& m = scope_->Declare("m", "INT");
  TDebugVariable& n = scope_->Declare("n", "BIGINT UNSIGNED");
  SetByEngine(m, "1");
  SetByEngine(n, "2");
  // The two forms name offset and count in opposite order. With m = 1 and n = 2 both skip id 1 and
  // take two rows, "2,3".
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"SELECT GROUP_CONCAT(id) FROM (SELECT id FROM items ORDER BY id LIMIT :m, :n) AS s",
       "SELECT GROUP_CONCAT(id) FROM (SELECT id FROM items ORDER BY id LIMIT 1, 2) AS s"},
      {"SELECT GROUP_CONCAT(id) FROM (SELECT id FROM items ORDER BY id LIMIT :n OFFSET :m) AS s",
       "SELECT GROUP_CONCAT(id) FROM (SELECT id FROM items ORDER BY id LIMIT 2 OFFSET 1) AS s"},
  };
  for (const auto& c : cases) {
    const std::string text = c.text;
    const std::vector<TVariableReference> references = FindVariableReferences(*scope_, text);
    ASSERT_EQ(references.size(), 2U);
    const std::string rewritten =
        TDebugRoutines::GetRoutinesClass().RewriteStatement(*scope_, text, references);
    EXPECT_EQ(rewritten, c.expected);
    EXPECT_EQ(*Run(rewritten).results.at(0).rows.at(0).at(0), "2,3");
  }
}

TEST_F(ExpressionDifferentialTest, TriggerRowsAreReferencedWithoutAColon) {
  scope_->trigger = true;
  TDebugVariable& amount = scope_->Declare("NEW.amount", "DECIMAL(6,2)", TDebugVariableKind::In);
  amount.IsRowVariable = true;
  // 12.5 is stored with the scale of DECIMAL(6,2), hence 12.50 in the expected text. OLD.amount is
  // not declared and stays as written.
  SetByEngine(amount, "12.5");
  const std::string prepared =
      TDebugRoutines::GetRoutinesClass().PrepareExpression(*scope_, "NEW.amount * 2 + OLD.amount");
  EXPECT_EQ(prepared, "NAME_CONST('NEW.amount', 12.50) * 2 + OLD.amount");
}

TEST_F(ExpressionDifferentialTest, RowCountAndFoundRowsCallsTakeTheEngineValues) {
  // A variable named like the function: the parentheses decide which of the two is meant, and only
  // the calls are replaced by kept values.
  TDebugVariable& row_count = scope_->Declare("row_count", "INT");
  SetByEngine(row_count, "9");
  const std::string text = "ROW_COUNT() + FOUND_ROWS() * 10 + row_count";
  const std::string expected = "3 + 4 * 10 + NAME_CONST('row_count', 9)";
  scope_->specials = {{"ROW_COUNT", 3}, {"FOUND_ROWS", 4}};
  EXPECT_EQ(TDebugRoutines::GetRoutinesClass().PrepareExpression(*scope_, text), expected);
  // -1 after a statement that returned rows, written next to a minus sign.
  scope_->specials = {{"ROW_COUNT", -1}};
  // 1 - (-1) is 2. The value is checked and not the text, so the way the sign is written stays
  // open.
  const std::string negative =
      TDebugRoutines::GetRoutinesClass().PrepareExpression(*scope_, "1-ROW_COUNT()");
  EXPECT_EQ(Single("SELECT " + negative), TSqlValue::FromInt64(2)) << negative;
  // Without a kept value the server answers the call itself.
  scope_->specials.clear();
  EXPECT_EQ(TDebugRoutines::GetRoutinesClass().PrepareExpression(*scope_, text),
            "ROW_COUNT() + FOUND_ROWS() * 10 + NAME_CONST('row_count', 9)");
}

}  // namespace
}  // namespace quelmo::test
