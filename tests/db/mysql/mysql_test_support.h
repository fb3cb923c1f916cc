// Fixtures for the tests that talk to the private test server.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/connection.h"
#include "db/mysql/mysql_client.h"
#include "db/sql_date_time.h"
#include "db/transaction.h"
#include "test_server.h"

namespace quelmo::test {

// Connect options for the test server.
mysql::TMySQLConnectOptions TestConnectOptions(const TestServer& server);

// The account that may make accounts and grant rights (FindUserAdminServer), for the tests
// that need an account of their own; throws when the server has none.
TestServer UserAdminServer();
std::unique_ptr<mysql::TMySQLClient> ConnectUserAdmin();

// A database name of the running test's own, so tests never share tables.
std::string TestDatabaseName();

TSqlTime MakeTime(bool negative, unsigned hours, unsigned minutes, unsigned seconds);
// 2024-02-29 23:59:58.123456, with 6 fraction digits.
TSqlDateTime LeapDayStamp();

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

// A test of the product classes: the MySQL connectivity registered, a connection created
// through the factory and connected to a fresh database named after the test.
class MySQLConnectivityTest : public MySQLClientTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<TXNR_Connection> NewConnection();
  // Runs SQL through a statement of the given connection.
  static void Exec(TXNR_Connection& connection, const std::string& sql,
                   TXNR_Transaction* transaction = nullptr);
  // The first row's first field of a query, as text ("<null>" for NULL).
  static std::string Scalar(TXNR_Connection& connection, const std::string& sql,
                            TXNR_Transaction* transaction = nullptr);

  std::unique_ptr<TXNR_Connection> connection_;
};

}  // namespace quelmo::test
