// Where a plain SELECT with the variables written as literals stands for the frame's block: for
// every value the rule lets through, an expression that raises no condition answers as inside a
// real procedure; every value and expression it keeps in the block is refused.
#include <gtest/gtest.h>

#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_value_conversion.h"
#include "debugger/mysql/mysql_variable_frame.h"
#include "debugger_test_scope.h"

namespace quelmo::test {
namespace {

struct LiteralCase {
  const char* type;
  const char* initial;  // the DEFAULT expression
  const char* expression;
  bool plain;  // whether the rule writes the expression for a plain statement
};

const LiteralCase kLiteralCases[] = {
    {"INT", "5", "v + 1", true},
    {"INT", "5", "v / 3", true},
    {"INT", "5", "CONCAT(v, 'x') = '5X'", true},
    {"INT", "5", "IF(v > 3, 'big', 2.5)", true},
    {"INT", "-5", "2-v", true},
    {"INT", "-5", "v DIV 2 + v MOD 3", true},
    {"BIGINT", "9223372036854775807", "v - 1", true},
    {"BIGINT", "9223372036854775807", "v + 1", true},  // fails: the block names v@0
    {"BIGINT", "-9223372036854775807", "v - 0", true},
    {"INT UNSIGNED", "5", "v - 10", true},  // fails: the block names v@0
    {"INT UNSIGNED", "5", "CONCAT(v * 2)", true},
    {"BIGINT UNSIGNED", "18446744073709551615", "v - 1", true},
    {"BOOLEAN", "1", "NOT v OR v AND 0", true},
    {"DECIMAL(5,2)", "2.5", "CONCAT(v)", true},
    {"DECIMAL(5,2)", "2.5", "v / 7", true},
    {"DECIMAL(3,3)", "0.5", "v * v", true},
    {"DOUBLE", "0.1e0", "v + 0.2e0", true},
    {"DOUBLE", "0.1e0", "CONCAT(v)", true},
    {"DOUBLE", "1e300", "CONCAT(v * 3)", true},
    {"DATE", "'2024-02-29'", "v + 0", true},
    {"DATE", "'2024-02-29'", "CONCAT(v + INTERVAL 1 DAY, DAYNAME(v))", true},
    {"DATETIME(3)", "'2024-01-02 03:04:05.5'", "CONCAT(v, v + 0)", true},
    {"TIME", "'100:00:00'", "v + 0", true},
    {"TIME(2)", "'-01:02:03.5'", "CONCAT(v)", true},
    {"VARCHAR(10)", "'abc'", "v = 'ABC'", true},  // the database's collation
    {"VARCHAR(10) COLLATE utf8mb4_bin", "'abc'", "v = 'ABC'", true},
    {"VARCHAR(20)", "CONCAT('a\\\\b', '''', CHAR(0 USING utf8mb4), '😀')", "HEX(v)", true},
    {"CHAR(10)", "CONCAT('ab', '  ')", "CONCAT(v, '|', LENGTH(v))", true},
    {"TEXT", "'abc'", "CONCAT(v, COLLATION(v))", true},
    {"NATIONAL VARCHAR(5)", "'é'", "CONCAT(v, CHARSET(v), COERCIBILITY(v))", true},
    // Values no literal stands for.
    {"INT", "NULL", "v IS NULL", false},
    {"VARCHAR(10)", "NULL", "COALESCE(v, 'abc') = 'ABC'", false},
    {"BIGINT", "-9223372036854775807 - 1", "v + 0", false},
    {"FLOAT", "0.1", "v = 0.1", false},
    {"DOUBLE(10,3)", "2", "CONCAT(v)", false},
    {"REAL", "2", "CONCAT(v)", false},
    {"BIT(8)", "65", "CONCAT(v)", false},
    {"INT(5) ZEROFILL", "42", "CONCAT(v)", false},
    {"YEAR", "0", "CONCAT(v)", false},
    {"ENUM('a', 'b')", "'b'", "v + 0", false},
    {"SET('a', 'b')", "'a,b'", "v + 0", false},
    {"VARCHAR(10) CHARACTER SET latin1", "'déf'", "CONCAT(v)", false},
    {"TIMESTAMP", "'2024-01-02 03:04:05'", "v + 0", false},
    {"VARBINARY(8)", "X'00FF'", "HEX(v)", false},
    // Expressions with an effect, or that read what the engine keeps.
    {"INT", "5", "(SELECT v)", false},
    {"INT", "5", "@x := v", false},
    {"INT", "5", "v + ROW_COUNT()", false},
    {"INT", "5", "LAST_INSERT_ID(v)", false},
    {"INT", "5", "NEXT VALUE FOR s + v", false},
    {"INT", "5", "stored_function(v)", false},
};

// A SELECT's value, its error, and whether it raised any condition.
struct Outcome {
  TSqlValue value;
  unsigned error = 0;
  bool conditions = false;
};

class LiteralExpressionTest : public DebuggerServerTest {
 protected:
  Outcome Ask(const std::string& sql) {
    Outcome outcome;
    try {
      const mysql::TMySQLOutcome run = Run(sql);
      const auto& result = run.results.back();
      outcome.value = mysql::CellToValue(result.columns.at(0), result.rows.at(0).at(0));
      outcome.conditions = run.warning_count > 0;
    } catch (const mysql::EMyError& error) {
      outcome.error = error.ErrorNumber();
      outcome.conditions = true;
    }
    return outcome;
  }

  Outcome Native(const LiteralCase& c) {
    Run(std::string("CREATE OR REPLACE PROCEDURE e() BEGIN DECLARE v ") + c.type + " DEFAULT " +
        c.initial + "; SELECT " + c.expression + "; END");
    return Ask("CALL e()");
  }
};

TEST_F(LiteralExpressionTest, PlainStatementAnswersAsTheVariablesWhereTheRuleLetsItThrough) {
  for (const LiteralCase& c : kLiteralCases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.initial + ": " + c.expression);
    scope_->OpenBlock();  // its own v, hiding the earlier cases'
    TDebugVariable& v = scope_->Declare("v", c.type);
    SetByEngine(v, c.initial);
    v.Slot = 0;  // a variable of the routine's frame
    TMySQLVariableFrame frame(*scope_);
    const std::optional<std::string> literal = frame.LiteralExpression(c.expression);
    ASSERT_EQ(literal.has_value(), c.plain) << literal.value_or("");
    if (!literal) continue;
    const Outcome plain = Ask("SELECT " + *literal);
    const Outcome native = Native(c);
    // A condition sends the engine to the block, which raises it with the server's texts.
    if (plain.conditions) continue;
    EXPECT_FALSE(native.conditions) << native.error;
    EXPECT_EQ(plain.value, native.value)
        << SqlValueKindName(plain.value.Kind()) << " " << plain.value.ToText() << " vs "
        << SqlValueKindName(native.value.Kind()) << " " << native.value.ToText();
  }
}

}  // namespace
}  // namespace quelmo::test
