// The private test server keeps to the user who started it: its folder and the file holding the
// account's password are that user's alone, and the test account cannot read or write the
// machine's files through the server, nor change the server.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "db/mysql/mysql_error.h"
#include "mysql_test_support.h"

namespace quelmo::test {
namespace {

TEST_F(MySQLClientTest, TheTestServerIsPrivateToItsUser) {
  const char* socket = std::getenv("QUELMO_TEST_MYSQL_SOCKET");
  ASSERT_NE(socket, nullptr);
  const std::filesystem::path folder = std::filesystem::path(socket).parent_path();
  for (const std::filesystem::path& path : {folder, folder / "env"}) {
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0) << path;
    EXPECT_EQ(status.st_mode & 077, 0u) << path << " is open to others";
  }

  const std::string outfile = "/tmp/quelmo-outfile-" + std::to_string(::getpid());
  client_->Query("CREATE USER 'quelmo_probe'@'127.0.0.1' IDENTIFIED BY 'x-probe'");
  const std::string refused[] = {
      "SELECT 1 INTO OUTFILE '" + outfile + "'",
      "SELECT 1 INTO DUMPFILE '" + outfile + "'",
      "SET GLOBAL max_connections = @@GLOBAL.max_connections",
      "GRANT FILE ON *.* TO 'quelmo_probe'@'127.0.0.1'",
  };
  for (const std::string& sql : refused) EXPECT_THROW(client_->Query(sql), mysql::EMyError) << sql;
  client_->Query("DROP USER IF EXISTS 'quelmo_probe'@'127.0.0.1'");
  EXPECT_FALSE(std::filesystem::exists(outfile));
  std::filesystem::remove(outfile);
  EXPECT_EQ(QueryCell("SELECT LOAD_FILE('/etc/passwd') IS NULL"), "1");
}

}  // namespace
}  // namespace quelmo::test
