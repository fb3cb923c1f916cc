// The private test server keeps to the user who started it: its folder and the files holding the
// accounts' passwords are that user's alone, and the test account cannot read or write the
// machine's files through the server, change the server, read or change another account, or
// gain a right.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "db/mysql/mysql_error.h"
#include "mysql_test_support.h"

namespace quelmo::test {
namespace {

// The server's "access denied" errors: to an account, a database, a table, a column, a right,
// a routine.
bool IsAccessDenied(const mysql::EMyError& error) {
  const int number = error.ErrorNumber();
  return error.FromServer() && (number == 1044 || number == 1045 || number == 1142 ||
                                number == 1143 || number == 1227 || number == 1370);
}

TEST_F(MySQLClientTest, TheTestServerIsPrivateToItsUser) {
  const char* socket = std::getenv("QUELMO_TEST_MYSQL_SOCKET");
  ASSERT_NE(socket, nullptr);
  const char* user_admin = std::getenv("QUELMO_TEST_MYSQL_USER_ADMIN");
  ASSERT_NE(user_admin, nullptr) << kNoUserAdminMessage;
  const std::filesystem::path folder = std::filesystem::path(socket).parent_path();
  for (const std::filesystem::path& path : {folder, folder / "env", folder / "user-admin"}) {
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0) << path;
    EXPECT_EQ(status.st_mode & 077, 0u) << path << " is open to others";
  }
  EXPECT_EQ(std::filesystem::path(user_admin), folder / "user-admin");

  const std::string outfile = "/tmp/quelmo-outfile-" + std::to_string(::getpid());
  // The server's administrator: the user who started it, over the socket.
  const std::string admin = std::string("'") + ::getpwuid(::geteuid())->pw_name + "'@'localhost'";
  const std::string me = "'" + server_.user + "'@'127.0.0.1'";
  const std::string refused[] = {
      "SELECT 1 INTO OUTFILE '" + outfile + "'",
      "SELECT 1 INTO DUMPFILE '" + outfile + "'",
      "SET GLOBAL max_connections = @@GLOBAL.max_connections",
      "SET GLOBAL general_log_file = '" + outfile + "'",
      // Taking the administrator's account over, or any other.
      "RENAME USER " + admin + " TO 'root'@'127.0.0.1'",
      "ALTER USER " + admin + " IDENTIFIED BY 'x-taken'",
      "SET PASSWORD FOR " + admin + " = PASSWORD('x-taken')",
      "ALTER USER 'quelmo_users'@'127.0.0.1' IDENTIFIED BY 'x-taken'",
      "DROP USER 'quelmo_users'@'127.0.0.1'",
      "CREATE USER 'quelmo_probe'@'127.0.0.1' IDENTIFIED BY 'x-probe'",
      // Gaining a right: granting it, writing the grant tables, running as another account.
      "GRANT FILE ON *.* TO " + me,
      "GRANT SELECT ON mysql.* TO " + me,
      "UPDATE mysql.global_priv SET priv = priv",
      "CREATE TABLE mysql.quelmo_probe (id INT)",
      "ALTER PROCEDURE sys.execute_prepared_stmt SQL SECURITY DEFINER",
      "CREATE DEFINER = " + admin + " PROCEDURE quelmo_probe() SELECT 1",
      // Reading the accounts' hashes.
      "SELECT authentication_string FROM mysql.user",
      "SELECT priv FROM mysql.global_priv",
  };
  for (const std::string& sql : refused) {
    try {
      client_->Query(sql);
      ADD_FAILURE() << "the test account may: " << sql;
    } catch (const mysql::EMyError& error) {
      EXPECT_TRUE(IsAccessDenied(error)) << sql << ": " << error.ErrorNumber() << " " << error.what();
    }
  }
  EXPECT_FALSE(std::filesystem::exists(outfile));
  std::filesystem::remove(outfile);
  EXPECT_EQ(QueryCell("SELECT LOAD_FILE('/etc/passwd') IS NULL"), "1");
}

}  // namespace
}  // namespace quelmo::test
