// Stores into typed variables: a real procedure on the server against the engine's store,
// under the default strict sql_mode and under ''.
#include <gtest/gtest.h>
#include <mysql.h>

#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_value_conversion.h"
#include "debugger/debug_exceptions.h"
#include "debugger_test_scope.h"

namespace quelmo::test {
namespace {

// Both members are pasted into SQL text as they stand, so a string expression carries its own
// quotes.
struct StoreCase {
  const char* type;
  const char* expression;
};

// The same number appears as decimal, double and text (2.5, 2.5e0, '2.5') because the source type
// chooses the conversion. Other rows sit at limits: 9007199254740993 is 2^53 + 1, which a double
// cannot hold; 70000 characters exceed the 65535 bytes of TEXT; 200 times 'é' is 400 bytes in
// UTF-8, over the 255 of TINYTEXT.
constexpr StoreCase kStoreCases[] = {
    {"INT", "2.5"},
    {"INT", "2.5e0"},
    {"INT", "'2.5'"},
    {"INT", "-7"},
    {"TINYINT UNSIGNED", "300"},
    {"TINYINT UNSIGNED", "-1"},
    {"INT", "'abc'"},
    {"INT", "'12abc'"},
    {"INT", "'42'"},
    {"INT", "'-007'"},
    {"TINYINT", "'-129'"},
    {"INT", "' 42'"},
    {"INT UNSIGNED", "-5"},
    {"SMALLINT", "40000"},
    {"SMALLINT", "-32768"},
    {"BIGINT", "9007199254740993"},
    {"BIGINT UNSIGNED", "18446744073709551615"},
    {"BOOLEAN", "5"},
    {"BOOLEAN", "300"},
    {"BOOLEAN", "TRUE"},
    {"DECIMAL(5,2)", "1.005"},
    {"DECIMAL(5,2)", "1234.567"},
    {"DECIMAL(5,2)", "2.5"},
    {"DECIMAL(5,2)", "-0.001"},
    {"DECIMAL(5,2) UNSIGNED", "-1"},
    {"DECIMAL(5,2)", "'7.1'"},
    {"FLOAT", "0.1"},
    {"DOUBLE", "0.1 + 0.2"},
    {"DOUBLE", "0.1e0 + 0.2e0"},
    {"DOUBLE", "'1e400'"},
    {"VARCHAR(3)", "'abcdef'"},
    {"VARCHAR(3)", "CONCAT('abc', 'def')"},
    {"VARCHAR(10)", "CONCAT('ab', '  ')"},
    {"VARCHAR(5)", "'é😀xyz'"},
    {"VARCHAR(3) CHARACTER SET latin1", "'a😀b'"},
    {"VARCHAR(3) CHARACTER SET latin1", "'déf'"},
    {"CHAR(5)", "'ab  '"},
    {"CHAR(2)", "12345"},
    {"TEXT", "REPEAT('x', 70000)"},
    {"DATE", "'2024-02-30'"},
    {"DATE", "'03/31/2010'"},
    {"DATE", "'2024-01-02'"},
    {"DATE", "'2024-01-02 10:11:12'"},
    {"DATE", "DATE'2024-02-29'"},
    {"DATETIME(6)", "'2024-01-02 03:04:05.1234567'"},
    {"DATETIME(6)", "TIMESTAMP'2024-01-02 03:04:05.123456'"},
    {"DATETIME", "TIMESTAMP'2024-01-02 03:04:05.6'"},
    {"TIME", "'10:00:00'"},
    {"TIME", "'100:00:00'"},
    {"TIME", "'900:00:00'"},
    {"TIME(2)", "TIME'-838:59:59'"},
    {"ENUM('a','b')", "'c'"},
    {"ENUM('a','b')", "'b'"},
    {"SET('x','y')", "'x,y'"},
    {"SET('x','y')", "'x,z'"},
    {"VARBINARY(4)", "X'00FF41'"},
    {"INT", "NULL"},
    {"MEDIUMINT", "8388608"},
    {"BIT(8)", "255"},
    {"BIT(8)", "256"},
    {"YEAR", "2024"},
    {"YEAR", "'99'"},
    {"TIMESTAMP", "'2024-01-02 03:04:05'"},
    {"BLOB", "'abc'"},
    {"DOUBLE(5,2)", "3.14159e0"},
    {"DECIMAL(5,2)", "2.5e0"},
    {"DECIMAL(5,2)", "-0.00"},
    {"VARCHAR(10)", "12.50"},
    {"VARCHAR(3)", "1234"},
    {"VARCHAR(5) CHARACTER SET utf8mb3", "'a😀'"},
    {"TINYTEXT", "REPEAT('é', 200)"},
    {"TIME", "100"},
    {"DATETIME", "'2024-02-30 10:00:00'"},
    {"DATE", "'0000-00-00'"},
    {"DATE", "TIMESTAMP'2024-01-02 03:04:05'"},
    {"BOOLEAN", "'1'"},
    {"CHAR(3)", "'ab   '"},
};

// Tests below use kModes[0] as the strict mode, so the order matters.
constexpr const char* kModes[] = {
    "STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION",
    "",
};

// What a store ended with: the value, or the error; and the conditions it raised.
struct StoreOutcome {
  TSqlValue value;
  // 0 means the store succeeded; value is set just in that case.
  unsigned error = 0;
  std::string sql_state;
  std::string message;
  std::vector<TDebugCondition> conditions;
};

class StoreDifferentialTest : public DebuggerServerTest {
 protected:
  // Runs the call on the server and returns the first cell of its first result set. On an error
  // conditions stays empty, so the engine's side must show none either for ExpectSame to hold.
  StoreOutcome Native(const std::string& call) {
    StoreOutcome outcome;
    try {
      const auto result = Run(call);
      // Read straight after the call, because a later statement can replace the server's list of
      // conditions.
      outcome.conditions = ServerConditions();
      const auto& set = result.results.at(0);
      outcome.value = mysql::CellToValue(set.columns.at(0), set.rows.at(0).at(0));
    } catch (const mysql::EMyError& error) {
      outcome.error = error.ErrorNumber();
      outcome.sql_state = error.SqlState();
      outcome.message = error.ErrorText();
    }
    return outcome;
  }

  // Leaves outcome.conditions empty; a caller that compares them takes them from
  // scope_->conditions itself.
  StoreOutcome Engine(TDebugVariable& variable, const TSqlValue& value, const std::string& sql_mode,
                      TDebugStoreKind kind = TDebugStoreKind::Assignment) {
    StoreOutcome outcome;
    try {
      AssignDebugVariable(*scope_, variable, value, sql_mode, kind);
      outcome.value = variable.Value;
    } catch (const EDebuggerServerRuntimeError& error) {
      // The variables passed in are newly declared, so NULL here shows that a failed store left no
      // partial value behind.
      EXPECT_TRUE(variable.Value.IsNull());
      outcome.error = error.ErrorNumber();
      outcome.sql_state = error.SqlState();
      outcome.message = error.ErrorText();
    }
    return outcome;
  }

  StoreOutcome Engine(const char* type, const TSqlValue& value, const std::string& sql_mode,
                      TDebugStoreKind kind) {
    // The name "v" is the one the server's procedures use, so error texts that quote the variable
    // can be compared word for word.
    return Engine(scope_->Declare("v", type), value, sql_mode, kind);
  }

  // The expression evaluated by a SELECT, as the engine evaluates it, then stored.
  StoreOutcome Engine(const StoreCase& store_case, TDebugStoreKind kind) {
    const TSqlValue value = Single(std::string("SELECT ") + store_case.expression);
    // Conditions raised by evaluating the expression are fetched before the store and put ahead of
    // the store's own. The server does both in one statement and reports a single list in that
    // order.
    std::vector<TDebugCondition> conditions = ServerConditions();
    // Drops what earlier cases left, so that just this store's conditions are appended below.
    scope_->conditions.clear();
    StoreOutcome outcome = Engine(store_case.type, value, scope_->sql_mode, kind);
    conditions.insert(conditions.end(), scope_->conditions.begin(), scope_->conditions.end());
    outcome.conditions = conditions;
    return outcome;
  }

  static void ExpectSame(const StoreOutcome& engine, const StoreOutcome& native) {
    // The kinds are printed as well, because two values can differ in kind and still read the same
    // as text.
    EXPECT_EQ(engine.value, native.value)
        << SqlValueKindName(engine.value.Kind()) << " " << engine.value.ToText() << " vs "
        << SqlValueKindName(native.value.Kind()) << " " << native.value.ToText();
    EXPECT_EQ(engine.error, native.error);
    EXPECT_EQ(engine.sql_state, native.sql_state);
    EXPECT_EQ(engine.message, native.message);
    // ASSERT rather than EXPECT: a difference in size ends the function here, before the loop
    // indexes both lists by the engine's size.
    ASSERT_EQ(engine.conditions.size(), native.conditions.size());
    for (std::size_t i = 0; i < engine.conditions.size(); ++i) {
      EXPECT_EQ(engine.conditions[i].Level, native.conditions[i].Level);
      EXPECT_EQ(engine.conditions[i].Number, native.conditions[i].Number);
      EXPECT_EQ(engine.conditions[i].SqlState, native.conditions[i].SqlState);
      EXPECT_EQ(engine.conditions[i].Message, native.conditions[i].Message);
    }
  }
};

// SET v = ... and SELECT ... INTO v convert alike; the server reports them at rows 0 and 1.
TEST_F(StoreDifferentialTest, EngineStoresAsTheServerStoresIntoAVariable) {
  for (const char* mode : kModes) {
    scope_->sql_mode = mode;
    // A procedure runs under the sql_mode it was created with. So the session's mode is set before
    // the CREATEs, the procedures are made again for each mode, and the engine's scope gets the
    // same mode.
    Run(std::string("SET sql_mode = '") + mode + "'");
    int index = 0;
    for (const StoreCase& store_case : kStoreCases) {
      const std::string declare = std::string("BEGIN DECLARE v ") + store_case.type + "; ";
      const std::string name = std::to_string(index++);
      Run("CREATE OR REPLACE PROCEDURE set" + name + "() " + declare +
          "SET v = " + store_case.expression + "; SELECT v; END");
      Run("CREATE OR REPLACE PROCEDURE into" + name + "() " + declare + "SELECT " +
          store_case.expression + " INTO v; SELECT v; END");
    }
    // CREATE PROCEDURE commits implicitly, so all the procedures of this mode are made before the
    // transaction opens.
    Run("START TRANSACTION");
    // Counting restarts so that each case finds the procedures created for it, set0 and into0 for
    // the first row.
    index = 0;
    for (const StoreCase& store_case : kStoreCases) {
      SCOPED_TRACE(std::string(store_case.type) + " = " + store_case.expression + " under '" +
                   mode + "'");
      const std::string name = std::to_string(index++);
      // C++ may evaluate the two arguments in either order. That does no harm, as each side
      // collects its own conditions before it returns.
      ExpectSame(Engine(store_case, TDebugStoreKind::Assignment), Native("CALL set" + name + "()"));
      ExpectSame(Engine(store_case, TDebugStoreKind::RowValue), Native("CALL into" + name + "()"));
    }
    Run("ROLLBACK");
  }
}

// Cuts at the last " at row ": "Out of range value for column 'v' at row 4" becomes "Out of range
// value for column 'v'". Without that part rfind gives npos and substr returns the whole message.
std::string WithoutRow(const std::string& message) {
  return message.substr(0, message.rfind(" at row "));
}

// A parameter takes its argument under the caller's sql_mode, not the procedure's.
TEST_F(StoreDifferentialTest, ArgumentsAreStoredUnderTheCallersMode) {
  const StoreCase cases[] = {
      {"TINYINT", "300"}, {"TINYINT", "300.5"},   {"DECIMAL(5,2)", "1.005"}, {"INT UNSIGNED", "-1"},
      {"INT", "'12abc'"}, {"INT", "'42'"},        {"INT", "'-007'"},         {"TINYINT", "'-129'"},
      {"INT", "' 42'"},   {"VARCHAR(2)", "'abc'"}};
  // The procedures are created under the strict mode and then called under both. With an empty
  // caller mode, 300 into TINYINT has to be clipped to 127 with a warning, although the body
  // itself is strict.
  Run(std::string("SET sql_mode = '") + kModes[0] + "'");
  int index = 0;
  for (const StoreCase& c : cases) {
    Run("CREATE PROCEDURE strict" + std::to_string(index++) + "(v " + c.type + ") SELECT v");
  }
  for (const char* caller_mode : kModes) {
    Run(std::string("SET sql_mode = '") + caller_mode + "'");
    index = 0;
    for (const StoreCase& c : cases) {
      SCOPED_TRACE(std::string(c.type) + " = " + c.expression + ", caller under '" + caller_mode +
                   "'");
      StoreOutcome native =
          Native("CALL strict" + std::to_string(index++) + "(" + c.expression + ")");
      const TSqlValue value = Single(std::string("SELECT ") + c.expression);
      // Cleared after the SELECT and before the store, so that the list copied below belongs to
      // this argument alone.
      scope_->conditions.clear();
      StoreOutcome engine = Engine(c.type, value, caller_mode, TDebugStoreKind::Argument);
      engine.conditions = scope_->conditions;
      // For an argument the server names the row its counter was left at by the session's
      // previous statement (row 4 after a SELECT of three rows); only that part may differ.
      for (StoreOutcome* outcome : {&engine, &native}) {
        outcome->message = WithoutRow(outcome->message);
        for (TDebugCondition& condition : outcome->conditions) {
          condition.Message = WithoutRow(condition.Message);
        }
      }
      ExpectSame(engine, native);
    }
  }
}

// SET NEW.c in a trigger is a store into the column: the server names the column.
TEST_F(StoreDifferentialTest, TriggerRowStoresNameTheColumn) {
  Run(std::string("SET sql_mode = '") + kModes[0] + "'");
  Run("CREATE TABLE rows_in (id INT, c TINYINT)");
  Run("CREATE TRIGGER rows_in_set BEFORE INSERT ON rows_in FOR EACH ROW SET NEW.c = 300");
  Run("START TRANSACTION");
  // The row supplies 0, which fits TINYINT, so the error can come just from the trigger's SET
  // NEW.c = 300.
  const StoreOutcome native = Native("INSERT INTO rows_in VALUES (1, 0)");
  Run("ROLLBACK");
  scope_->trigger = true;
  TDebugVariable& column = scope_->Declare("NEW.c", "TINYINT", TDebugVariableKind::In);
  // With this flag and the scope marked as a trigger, the message must say 'c' and not 'NEW.c',
  // the name the variable was declared with.
  column.IsRowVariable = true;
  const StoreOutcome engine = Engine(column, TSqlValue::FromInt64(300), kModes[0]);
  // Pins the server's wording, so the comparison that follows cannot pass on some other error both
  // sides happen to share.
  EXPECT_EQ(native.message, "Out of range value for column 'c' at row 0");
  ExpectSame(engine, native);
}

// RETURN stores into the function's result, which the server names "f()".
TEST_F(StoreDifferentialTest, FunctionResultStoresNameTheCall) {
  Run(std::string("SET sql_mode = '") + kModes[0] + "'");
  Run("CREATE FUNCTION small_result() RETURNS TINYINT RETURN 300");
  const StoreOutcome native = Native("SELECT small_result()");
  // Declared under the bare name; the kind FunctionResult is what has to bring the "()" into the
  // message.
  TDebugVariable& result =
      scope_->Declare("small_result", "TINYINT", TDebugVariableKind::FunctionResult);
  const StoreOutcome engine = Engine(result, TSqlValue::FromInt64(300), kModes[0]);
  EXPECT_EQ(native.message, "Out of range value for column 'small_result()' at row 0");
  ExpectSame(engine, native);
}

// A type the server cannot declare is the engine's fault, not a condition of the routine.
TEST_F(StoreDifferentialTest, AnUndeclarableTypeIsAnEngineError) {
  TDebugVariable& variable = scope_->Declare("v", "INT");
  // The type is spoiled after a valid declaration, so the fault appears in the store and not in
  // Declare.
  variable.TypeText = "INT INT";
  EXPECT_THROW(AssignDebugVariable(*scope_, variable, TSqlValue::FromText("2.5"), ""),
               EDebuggerInternalError);
}

TEST_F(StoreDifferentialTest, AssignByNameReadsAndWritesTheVisibleVariable) {
  scope_->Declare("total", "DECIMAL(6,2)");
  scope_->OpenBlock();
  // Hides the outer "total". The types tell the two apart: 2.5 becomes 3 in the INT, while
  // DECIMAL(6,2) would keep the fraction.
  TDebugVariable& inner = scope_->Declare("total", "INT");
  TSqlValue value = TSqlValue::FromDecimal("2.5");
  // The fourth argument gives the direction: true stores value into the variable, false copies the
  // variable into the argument. "TOTAL" also shows that the name is matched without regard to
  // case.
  EXPECT_EQ(AssignDebugVariable(*scope_, "TOTAL", value, true, nullptr), &inner);
  EXPECT_EQ(inner.Value, TSqlValue::FromInt64(3));
  TSqlValue read;
  AssignDebugVariable(*scope_, "total", read, false, nullptr);
  EXPECT_EQ(read, TSqlValue::FromInt64(3));
  // An unknown name is answered with null and not with an exception, so the caller has to check
  // the result.
  EXPECT_EQ(AssignDebugVariable(*scope_, "missing", value, true, nullptr), nullptr);
}

}  // namespace
}  // namespace quelmo::test
