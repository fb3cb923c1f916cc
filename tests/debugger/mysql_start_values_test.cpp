// Typed start values against a native CALL of a procedure that hands its IN parameter back.
#include "debugger/mysql/mysql_start_values.h"

#include <gtest/gtest.h>

#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_value_conversion.h"
#include "debugger/debug_exceptions.h"
#include "debugger_test_scope.h"

namespace quelmo::test {
namespace {

// One typed start value. When is_null is set, the text is not used as the value.
struct StartCase {
  const char* type;
  const char* text;
  bool is_null;
  bool as_number;  // how the user writes it into a CALL: a plain number, or a quoted text
  unsigned error;  // what the server answers under its default strict sql_mode; 0: stored
};

// The failing rows cover text that is no number, a decimal comma, a date in the wrong order and
// 2147483648, one above the INT maximum. Rounding is no failure: 2.5 is stored in an INT as 3.
constexpr StartCase kStartCases[] = {
    {"INT", "abc", false, false, 1366},
    {"INT", "1,5", false, false, 1265},
    {"DATE", "02/01/2024", false, false, 1292},
    {"INT", "2147483648", false, true, 1264},
    {"BIGINT UNSIGNED", "18446744073709551615", false, true, 0},
    {"TIME", "-838:59:59", false, false, 0},
    {"INT", " +42 ", false, true, 0},
    {"INT", "2.5", false, true, 0},
    {"DECIMAL(5,2)", "1.005", false, true, 0},
    {"DECIMAL(30,0)", "123456789012345678901234567890", false, true, 0},
    {"DOUBLE", "1e3", false, false, 0},
    {"DOUBLE", "-0", false, true, 0},
    {"YEAR", "0", false, true, 0},
    {"BIT(8)", "65", false, true, 0},
    {"DATE", "2024-02-29", false, false, 0},
    {"VARCHAR(10)", "12.50", false, false, 0},
    {"VARCHAR(10)", "it's \\ ok", false, false, 0},
    {"VARCHAR(10)", "", false, false, 0},
    {"INT", "", true, false, 0},
};

// Sends each case down two routes, a real CALL and the debugger's own store, and brings both to
// the same Outcome.
class StartValuesTest : public DebuggerServerTest {
 protected:
  // On an error the value keeps its default, so two failed outcomes compare equal by value and
  // differ only in the number.
  struct Outcome {
    TSqlValue value;
    unsigned error = 0;
  };

  Outcome Native(const StartCase& start_case, int index) {
    // The index gives each case its own procedure, whose parameter has the type under test.
    const std::string name = "p" + std::to_string(index);
    Run("CREATE OR REPLACE PROCEDURE " + name + "(IN v " + start_case.type + ") SELECT v");
    // The argument as the user writes it into a CALL.
    std::string call_argument =
        start_case.is_null ? "NULL"
                           : connection_->ValueLiteral(TSqlValue::FromText(start_case.text));
    std::string_view decimal;
    // A number goes in unquoted only if it reads as a plain decimal; otherwise the quoted literal
    // stays. The view is copied at once into the argument.
    if (start_case.as_number && TryDecimalText(start_case.text, decimal))
      call_argument = std::string(decimal);
    Outcome outcome;
    try {
      const auto result = Run("CALL " + name + "(" + call_argument + ")");
      const auto& set = result.results.at(0);
      outcome.value = mysql::CellToValue(set.columns.at(0), set.rows.at(0).at(0));
    } catch (const mysql::EMyError& error) {
      outcome.error = error.ErrorNumber();
    }
    return outcome;
  }

  Outcome Engine(const StartCase& start_case, const std::string& caller_sql_mode) {
    TDebugVariable& variable = scope_->Declare("v", start_case.type, TDebugVariableKind::In);
    Outcome outcome;
    try {
      StoreMySQLStartValue(*scope_, variable, start_case.text, start_case.is_null, caller_sql_mode);
      outcome.value = variable.Value;
    } catch (const EDebuggerServerRuntimeError& error) {
      // A refused value must leave the variable NULL, not half converted.
      EXPECT_TRUE(variable.Value.IsNull());
      outcome.error = error.ErrorNumber();
    }
    return outcome;
  }
};

TEST_F(StartValuesTest, TypedTextsAreStoredAsANativeCallStoresItsArguments) {
  // Strictness has to come from the session that would make the CALL. Under an empty sql_mode,
  // 'abc' for an INT would be stored as 0 instead of failing with 1366.
  const std::string caller_sql_mode = Single("SELECT @@SESSION.sql_mode").AsText();
  // The routine's own sql_mode must not decide how its arguments are stored.
  scope_->sql_mode = "";
  int index = 0;
  for (const StartCase& start_case : kStartCases) {
    SCOPED_TRACE(std::string(start_case.type) + " <- '" + start_case.text + "'" +
                 (start_case.is_null ? " NULL" : ""));
    const Outcome native = Native(start_case, index++);
    const Outcome engine = Engine(start_case, caller_sql_mode);
    // The server is checked against the table first, then the engine against the server, so a
    // changed server answer shows up as such.
    EXPECT_EQ(native.error, start_case.error);
    EXPECT_EQ(engine.error, native.error);
    EXPECT_EQ(engine.value, native.value)
        << engine.value.ToText() << " vs " << native.value.ToText();
  }
}

// Needs no server: it checks only which kind of value the text becomes before it is stored.
TEST(StartValueTest, ANumberOnlyForANumericTypeAndAPlainDecimalText) {
  TDebugDatatype integer;
  integer.DataType = TXNR_Datatype::Integer;
  TDebugDatatype text;
  text.DataType = TXNR_Datatype::VarChar;
  EXPECT_EQ(MySQLStartValue(integer, " 7 ", false), TSqlValue::FromInt64(7));
  // Too large for a signed 64-bit integer, so it has to become an unsigned one rather than a text.
  EXPECT_EQ(MySQLStartValue(integer, "18446744073709551615", false),
            TSqlValue::FromUInt64(18446744073709551615u));
  EXPECT_EQ(MySQLStartValue(integer, "1,5", false), TSqlValue::FromText("1,5"));
  // An exponent is not plain decimal text, so it stays a text like 1,5 and its conversion is left
  // for later.
  EXPECT_EQ(MySQLStartValue(integer, "1e3", false), TSqlValue::FromText("1e3"));
  EXPECT_EQ(MySQLStartValue(text, "7", false), TSqlValue::FromText("7"));
  // The NULL flag wins over the text.
  EXPECT_TRUE(MySQLStartValue(text, "7", true).IsNull());
}

}  // namespace
}  // namespace quelmo::test
