// The demo database that scripts/demo-server loads: it loads into the private server as its
// administrator would load it, and each routine runs natively with the results the demo's
// comments promise.
#include <gtest/gtest.h>

#include <QString>

#include "db/mysql/test_server.h"
#include "demo_schema.h"

namespace quelmo {
namespace {

using app_test::DemoScript;
using app_test::RunAsAdministrator;

class DemoDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    QUELMO_REQUIRE_TEST_SERVER(server);
    (void)server;
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUELMO_TEST_MYSQL_SOCKET"))
        << "the test server's environment names no socket";
    // A run cut short before TearDown leaves its database behind, so the old one goes first.
    Drop();
    ASSERT_FALSE(DemoScript().isEmpty());
    // Errors come back as text, as the error cases below show, so an empty answer means that the
    // script loaded without one.
    ASSERT_EQ(RunAsAdministrator(DemoScript()), "");
  }
  // GoogleTest calls this even after a fatal failure in SetUp, so a half-loaded demo is removed
  // too.
  void TearDown() override { Drop(); }
  void Drop() { app_test::DropDemo(QStringLiteral("quelmo_demo")); }
};

// Expected answers have tabs between columns and newlines between rows. report_customers gives two
// customer rows, then the 2 read from @n. A customer without orders gives 0 and 0.00, not NULL.
// count_slowly(1000) is 1000 * 1001 / 2 = 500500. The accepted order is rolled back, so the cases
// after it see the orders as loaded. Error 1644 with state 45000 is what SIGNAL raises for a
// user-defined condition.
TEST_F(DemoDatabase, EachRoutineRunsNatively) {
  const struct {
    const char* sql;
    const char* expected;
  } cases[] = {
      {"CALL report_customers(500, @n); SELECT @n;",
       "Ada Lovelace\t2\t1550.50\thigh\nGrace Hopper\t3\t5095.25\thigh\n2"},
      {"CALL customer_totals(5, @c, @t); SELECT @c, @t;", "0\t0.00"},
      {"SELECT credit_rating(0), credit_rating(600), credit_rating(1000), credit_rating(5000);",
       "none\tlow\tmedium\thigh"},
      {"CALL count_slowly(1000, @s); SELECT @s;", "500500"},
      {"START TRANSACTION; CALL place_order(2, 100, @o);"
       "SELECT note FROM order_log WHERE order_id = @o; ROLLBACK;",
       "Order of 100.00 for customer 2"},
      {"CALL place_order(3, -1, @o);",
       "ERROR 1644 (45000) at line 1: The amount of an order must be positive."},
      {"CALL place_order(3, 200, @o);",
       "ERROR 1644 (45000) at line 1: The order exceeds the credit limit."},
      {"SELECT name FROM customers WHERE id = 3;", "Zoë Ångström"},
      {"SELECT DISTINCT definer FROM information_schema.routines WHERE routine_schema = "
       "'quelmo_demo' UNION SELECT DISTINCT definer FROM information_schema.triggers WHERE "
       "trigger_schema = 'quelmo_demo';",
       "quelmo_demo@127.0.0.1"},
      {"SHOW GRANTS FOR 'quelmo_demo'@'127.0.0.1';",
       "GRANT USAGE ON *.* TO `quelmo_demo`@`127.0.0.1`\n"
       "GRANT ALL PRIVILEGES ON `quelmo_demo`.* TO `quelmo_demo`@`127.0.0.1`"},
      // Locked until the demo server gives it a password.
      {"SHOW CREATE USER 'quelmo_demo'@'127.0.0.1';",
       "CREATE USER `quelmo_demo`@`127.0.0.1` ACCOUNT LOCK"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RunAsAdministrator(QStringLiteral("USE quelmo_demo;") + c.sql), c.expected) << c.sql;
}

}  // namespace
}  // namespace quelmo
