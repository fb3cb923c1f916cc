// Fixtures for the tests that talk to the private test server.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/mysql/mysql_client.h"
#include "test_server.h"

namespace quelmo::test {

// Connect options for the test server.
mysql::TMySQLConnectOptions TestConnectOptions(const TestServer& server);

// A database name of the running test's own, so tests never share tables.
std::string TestDatabaseName();

// Each test gets a client connected to a fresh database named after the test (dropped again in
// TearDown), so tests never depend on each other.
class MySQLClientTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs SQL on the test's client and gives its first result's cell (row, column).
  std::string QueryCell(const std::string& sql, size_t row = 0, size_t column = 0);
  std::unique_ptr<mysql::TMySQLClient> Connect();

  TestServer server_;
  std::string database_;
  std::unique_ptr<mysql::TMySQLClient> client_;
};

}  // namespace quelmo::test
