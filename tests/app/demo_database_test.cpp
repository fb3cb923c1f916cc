// The demo database that scripts/demo-server loads: it loads into the private server as its
// administrator would load it, and each routine runs natively with the results the demo's
// comments promise.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include "db/mysql/test_server.h"
#include "user_folders.h"

namespace quelmo {
namespace {

// Runs SQL through the mariadb client as the server's administrator (the OS user, over the
// socket); answers its output, or "ERROR <number>: <message>" lines when it failed.
std::string RunAsAdministrator(const QString& sql) {
  QProcess client;
  // The -N option drops the column names and -B prints tab-separated rows, which is why the
  // expected texts below hold bare values joined by \t and \n.
  client.start(QStringLiteral("mariadb"),
               {QStringLiteral("--no-defaults"),
                QStringLiteral("--socket=") + qEnvironmentVariable("QUELMO_TEST_MYSQL_SOCKET"),
                QStringLiteral("-u") + QString::fromLocal8Bit(getpwuid(geteuid())->pw_name),
                QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("-N"),
                QStringLiteral("-B")});
  client.write(sql.toUtf8());
  // Closing the input gives the client its end of file; without it the client would keep reading
  // and the wait below would run its full 60 seconds.
  client.closeWriteChannel();
  // The wait also answers false when the client never started, so that case gives this text too.
  if (!client.waitForFinished(60000)) return "client timed out";
  QStringList errors;
  // Other lines on the error stream are dropped, so a warning alone does not count as a failure.
  for (const QString& line : QString::fromUtf8(client.readAllStandardError()).split('\n'))
    if (line.startsWith(QStringLiteral("ERROR"))) errors << line;
  const QString output = QString::fromUtf8(client.readAllStandardOutput()).trimmed();
  // Errors win over output: whatever the statements before the failing one printed is left out of
  // the answer.
  return (errors.isEmpty() ? output : errors.join('\n')).toStdString();
}

// An unreadable file gives an empty string, which SetUp turns into a failure before anything is
// loaded.
QString DemoScript() {
  QFile file(app_test::StagedShareFolder() + QStringLiteral("/demo/demo.sql"));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class DemoDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    QUELMO_REQUIRE_TEST_SERVER(server);
    (void)server;
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("QUELMO_TEST_MYSQL_SOCKET"))
        << "the test server's environment names no socket";
    // Clears what an aborted run may have left, so that the script meets neither the database nor
    // the account.
    Drop();
    ASSERT_FALSE(DemoScript().isEmpty());
    // An empty answer means both that no statement failed and that the script printed nothing.
    ASSERT_EQ(RunAsAdministrator(DemoScript()), "");
  }
  // GoogleTest calls this even after a fatal failure in SetUp, so Drop has to work on a
  // half-loaded or absent database; IF EXISTS allows that.
  void TearDown() override { Drop(); }
  void Drop() {
    RunAsAdministrator(
        QStringLiteral("DROP DATABASE IF EXISTS quelmo_demo;"
                       "DROP USER IF EXISTS 'quelmo_demo'@'127.0.0.1';"));
  }
};

TEST_F(DemoDatabase, EachRoutineRunsNatively) {
  // Each case runs in a client of its own, so variables such as @n do not carry over, and the
  // accepted order is rolled back so that the cases after it see unchanged data. For
  // count_slowly(1000) the expected 500500 is 1000 * 1001 / 2.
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
