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

struct StoreCase {
  const char* type;
  const char* expression;
};

constexpr StoreCase kStoreCases[] = {
    {"INT", "2.5"},
    {"INT", "2.5e0"},
    {"INT", "'2.5'"},
    {"INT", "-7"},
    {"TINYINT UNSIGNED", "300"},
    {"TINYINT UNSIGNED", "-1"},
    {"INT", "'abc'"},
    {"INT", "'12abc'"},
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
};

constexpr const char* kModes[] = {
    "STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION",
    "",
};

// What a store ended with: the value, or the error; and the conditions' numbers.
struct StoreOutcome {
  TSqlValue value;
  unsigned error = 0;
  std::string sql_state;
  std::string message;
  std::vector<unsigned> warnings;
};

class StoreDifferentialTest : public DebuggerServerTest {
 protected:
  std::vector<unsigned> ServerWarnings() {
    std::vector<unsigned> numbers;
    if (mysql_warning_count(Client().Handle()) == 0) return numbers;
    const auto shown = Run("SHOW WARNINGS");
    for (const auto& row : shown.results.at(0).rows) {
      if (row.at(0) != "Error") numbers.push_back(std::stoul(*row.at(1)));
    }
    return numbers;
  }

  StoreOutcome Native(const std::string& procedure) {
    StoreOutcome outcome;
    try {
      const auto result = Run("CALL " + procedure + "()");
      outcome.warnings = ServerWarnings();
      const auto& set = result.results.at(0);
      outcome.value = mysql::CellToValue(set.columns.at(0), set.rows.at(0).at(0));
    } catch (const mysql::EMyError& error) {
      outcome.error = error.ErrorNumber();
      outcome.sql_state = error.SqlState();
      outcome.message = error.ErrorText();
    }
    return outcome;
  }

  StoreOutcome Engine(const StoreCase& store_case) {
    StoreOutcome outcome;
    TDebugVariable& variable = scope_->Declare("v", store_case.type);
    scope_->conditions.clear();
    const TSqlValue value = Single(std::string("SELECT ") + store_case.expression);
    outcome.warnings = ServerWarnings();
    try {
      AssignDebugVariable(*scope_, variable, value, scope_->sql_mode);
      outcome.value = variable.Value;
    } catch (const EDebuggerServerRuntimeError& error) {
      EXPECT_TRUE(variable.Value.IsNull());
      outcome.error = error.ErrorNumber();
      outcome.sql_state = error.SqlState();
      outcome.message = error.ErrorText();
    }
    for (const TDebugCondition& condition : scope_->conditions) {
      outcome.warnings.push_back(condition.Number);
    }
    return outcome;
  }
};

TEST_F(StoreDifferentialTest, EngineStoresAsTheServerStoresIntoAVariable) {
  for (const char* mode : kModes) {
    scope_->sql_mode = mode;
    Run(std::string("SET sql_mode = '") + mode + "'");
    int index = 0;
    for (const StoreCase& store_case : kStoreCases) {
      Run("CREATE OR REPLACE PROCEDURE p" + std::to_string(index++) + "() BEGIN DECLARE v " +
          store_case.type + "; SET v = " + store_case.expression + "; SELECT v; END");
    }
    Run("START TRANSACTION");
    index = 0;
    for (const StoreCase& store_case : kStoreCases) {
      SCOPED_TRACE(std::string(store_case.type) + " = " + store_case.expression + " under '" +
                   mode + "'");
      const StoreOutcome native = Native("p" + std::to_string(index++));
      const StoreOutcome engine = Engine(store_case);
      EXPECT_EQ(engine.value, native.value);
      EXPECT_EQ(engine.error, native.error);
      EXPECT_EQ(engine.sql_state, native.sql_state);
      EXPECT_EQ(engine.message, native.message);
      EXPECT_EQ(engine.warnings, native.warnings);
    }
    Run("ROLLBACK");
  }
}

}  // namespace
}  // namespace quelmo::test
