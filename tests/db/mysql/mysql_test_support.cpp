/*
 * Gives each MySQL test a database of its own and ways to run SQL in it. The base fixture connects
 * a client, drops what an earlier run left under the test's name and creates the database anew;
 * the derived one then registers the MySQL connectivity and connects through the factory. Both
 * reach the same database, so a table made through the client is visible through the connection.
 * Teardown runs the other way round: connection, factory, and the database last.
 */
#include "mysql_test_support.h"

#include <cctype>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "db/connectivity_factory.h"
#include "db/cursor.h"
#include "db/mysql/mysql_connectivity.h"
#include "db/statement.h"

namespace quelmo::test {

mysql::TMySQLConnectOptions TestConnectOptions(const TestServer& server) {
  mysql::TMySQLConnectOptions options;
  options.host = server.host;
  options.port = server.port;
  options.user = server.user;
  options.password = server.password;
  return options;
}

TestServer UserAdminServer() {
  std::optional<TestServer> server = FindUserAdminServer();
  if (!server) throw std::runtime_error(kNoUserAdminMessage);
  return *server;
}

std::unique_ptr<mysql::TMySQLClient> ConnectUserAdmin() {
  auto client = std::make_unique<mysql::TMySQLClient>();
  client->Connect(TestConnectOptions(UserAdminServer()));
  return client;
}

std::string TestDatabaseName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("qt_") + info->test_suite_name() + "_" + info->name();
  // Only letters, digits and underscores remain, so the name can stand unquoted in the SQL built
  // from it.
  for (char& c : name) {
    c = std::isalnum(static_cast<unsigned char>(c)) ? std::tolower(static_cast<unsigned char>(c))
                                                    : '_';
  }
  if (name.size() <= 64) return name;
  // Long names keep a readable start and a hash of the whole, so they stay distinct.
  char hash[17];
  // 47 characters, an underscore and 16 hex digits make exactly 64, the longest database name
  // MySQL accepts.
  std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(name));
  return name.substr(0, 47) + "_" + hash;
}

TSqlTime MakeTime(bool negative, unsigned hours, unsigned minutes, unsigned seconds) {
  TSqlTime time;
  time.negative = negative;
  time.hours = hours;
  time.minutes = minutes;
  time.seconds = seconds;
  return time;
}

TSqlDateTime LeapDayStamp() {
  TSqlDateTime stamp;
  stamp.date = {2024, 2, 29};
  stamp.hour = 23;
  stamp.minute = 59;
  stamp.second = 58;
  stamp.microsecond = 123456;
  stamp.decimals = 6;
  return stamp;
}

void MySQLClientTest::SetUp() {
  QUELMO_REQUIRE_TEST_SERVER(server);
  server_ = server;
  database_ = TestDatabaseName();
  client_ = Connect();
  client_->Query("DROP DATABASE IF EXISTS " + database_);
  client_->Query("CREATE DATABASE " + database_ + " CHARACTER SET utf8mb4");
  client_->Query("USE " + database_);
}

void MySQLClientTest::TearDown() {
  // Without a client, SetUp ended before it could create the database, so there is nothing to
  // drop.
  if (!client_) return;
  try {
    // A connection of its own does the drop, so it works even when the test closed or broke its
    // client.
    auto cleaner = Connect();
    cleaner->Query("DROP DATABASE IF EXISTS " + database_);
  } catch (const std::exception& error) {
    // The failure is recorded rather than thrown, so the rest of the teardown still runs.
    ADD_FAILURE() << "cleaning up: " << error.what();
  }
}

std::unique_ptr<mysql::TMySQLClient> MySQLClientTest::Connect() {
  auto client = std::make_unique<mysql::TMySQLClient>();
  client->Connect(TestConnectOptions(server_));
  return client;
}

std::string MySQLClientTest::QueryCell(const std::string& sql, size_t row, size_t column) {
  auto outcome = client_->Query(sql);
  EXPECT_FALSE(outcome.results.empty()) << sql;
  // The expectation above does not stop the function, so this return keeps the index below from
  // reading an empty vector.
  if (outcome.results.empty()) return "";
  const auto& cell = outcome.results[0].rows.at(row).at(column);
  return cell ? *cell : "<NULL>";
}

void MySQLConnectivityTest::SetUp() {
  MySQLClientTest::SetUp();
  // A skip or fatal failure in the base SetUp returns from that function only, so it has to be
  // looked for here before connecting.
  if (IsSkipped() || HasFatalFailure()) return;
  XNR_RegisterMySQLConnectivity();
  connection_ = NewConnection();
}

void MySQLConnectivityTest::TearDown() {
  // The connection goes before the factory that made it, and before its database is dropped.
  connection_.reset();
  XNR_FreeConnectivityFactory();
  MySQLClientTest::TearDown();
}

std::unique_ptr<TXNR_Connection> MySQLConnectivityTest::NewConnection() {
  auto connection = XNR_CreateConnection(ctMySQL);
  connection->SetServer(server_.host);
  connection->SetUserName(server_.user);
  connection->SetPassword(server_.password);
  connection->SetDatabase(database_);
  connection->Params().SetValue("PORT", std::to_string(server_.port));
  connection->Connect();
  return connection;
}

void MySQLConnectivityTest::Exec(TXNR_Connection& connection, const std::string& sql,
                                 TXNR_Transaction* transaction) {
  auto statement = connection.CreateStatement();
  statement->SetTransaction(transaction);
  statement->SetSQLText(sql);
  statement->Execute();
}

std::string MySQLConnectivityTest::Scalar(TXNR_Connection& connection, const std::string& sql,
                                          TXNR_Transaction* transaction) {
  auto cursor = connection.CreateCursor();
  cursor->SetTransaction(transaction);
  cursor->SetSQLText(sql);
  cursor->Open();
  return cursor->GetEof() ? "<no row>" : cursor->FieldGetText(0, true);
}

}  // namespace quelmo::test
