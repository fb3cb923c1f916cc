// The MySQL product classes against the private server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <thread>

#include "db/connectivity_factory.h"
#include "db/cursor.h"
#include "db/dataset.h"
#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_statement_cancel.h"
#include "db/stored_procedure.h"
#include "mysql_test_support.h"
#include "support/load_bounds.h"
#include "support/lost_connection.h"

namespace quelmo::test {
namespace {

using mysql::EMyError;

TEST_F(MySQLConnectivityTest, StoredProcedureGivesItsOutValueAndDrainsEveryResult) {
  auto procedure = XNR_CreateStoredProcedure(*connection_);
  procedure->SetProcedureName("sys.table_exists");
  ASSERT_EQ(procedure->GetParamCount(), 3);
  EXPECT_EQ(procedure->GetParamName(2), "out_exists");
  EXPECT_EQ(procedure->GetParamDirection(0), ptInput);
  EXPECT_EQ(procedure->GetParamDirection(2), ptOutput);
  EXPECT_EQ(procedure->GetOutputParamCount(), 1);
  procedure->SetParamAsString(0, "mysql");
  procedure->SetParamAsString(1, "user");
  procedure->Execute();
  // mysql.user is a view in MariaDB 10.4 and later.
  EXPECT_EQ(procedure->GetParamAsString(2), "VIEW");
  // In a database the account may read: in mysql the server would refuse to say.
  procedure->SetParamAsString(0, "sys");
  procedure->SetParamAsString(1, "no_such_table");
  procedure->Execute();
  EXPECT_EQ(procedure->GetParamAsString(2), "");

  Exec(*connection_,
       "CREATE PROCEDURE inout_twice(INOUT v BIGINT, OUT w VARCHAR(10)) "
       "BEGIN SELECT 1; SELECT 2; SET v = v * 2, w = 'done'; END");
  procedure->SetProcedureName("inout_twice");
  ASSERT_EQ(procedure->GetParamCount(), 2);
  procedure->SetParamAsInt64(0, 4611686018427387904LL);
  EXPECT_THROW(procedure->Execute(), EMyError);  // BIGINT overflow: the server's error
  procedure->SetParamAsInt64(0, 21);
  procedure->Execute();
  EXPECT_EQ(procedure->GetParamAsInt64(0), 42);
  EXPECT_EQ(procedure->GetParamAsString(1), "done");

  // Several result sets, through the procedure object and as a plain statement; the connection
  // is ready for the next statement after each.
  procedure->SetProcedureName("sys.ps_setup_show_enabled");
  ASSERT_EQ(procedure->GetParamCount(), 2);
  procedure->SetParamValue(0, TSqlValue::FromBoolean(false));
  procedure->SetParamValue(1, TSqlValue::FromBoolean(false));
  procedure->Execute();
  EXPECT_EQ(Scalar(*connection_, "SELECT 'next'"), "next");
  auto call = connection_->CreateStatement();
  call->SetSQLText("CALL sys.ps_setup_show_enabled(FALSE, FALSE)");
  call->Execute();
  EXPECT_EQ(Scalar(*connection_, "SELECT 'next'"), "next");
}

TEST_F(MySQLConnectivityTest, TransactionVisibilityAndACursorBetweenOtherStatements) {
  Exec(*connection_, "CREATE TABLE t (id INT PRIMARY KEY, v INT) ENGINE=InnoDB");
  Exec(*connection_, "INSERT INTO t VALUES (1, 10), (2, 20), (3, 30)");
  auto other = NewConnection();
  auto transaction = connection_->CreateTransaction();
  transaction->Start();
  EXPECT_TRUE(transaction->InTransaction());
  EXPECT_FALSE(transaction->IsActive());
  Exec(*connection_, "INSERT INTO t VALUES (4, 40)", transaction.get());
  EXPECT_TRUE(transaction->IsActive());
  EXPECT_EQ(Scalar(*other, "SELECT COUNT(*) FROM t"), "3");

  auto cursor = connection_->CreateCursor();
  cursor->SetTransaction(transaction.get());
  cursor->SetSQLText("SELECT id, v FROM t ORDER BY id");
  cursor->Open();
  std::vector<std::string> seen;
  while (!cursor->GetEof()) {
    seen.push_back(cursor->FieldAsStringByName("id") + "=" + cursor->FieldAsStringByName("v"));
    // Other statements on the same connection between fetches.
    EXPECT_EQ(Scalar(*connection_, "SELECT COUNT(*) FROM t", transaction.get()), "4");
    Exec(*connection_, "UPDATE t SET v = v + 1 WHERE id = " + cursor->FieldAsStringByName("id"),
         transaction.get());
    cursor->Next();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1=10", "2=20", "3=30", "4=40"}));
  EXPECT_EQ(Scalar(*connection_, "SELECT SUM(v) FROM t", transaction.get()), "104");

  transaction->Rollback();
  EXPECT_FALSE(transaction->InTransaction());
  EXPECT_EQ(Scalar(*connection_, "SELECT COUNT(*) FROM t"), "3");
  EXPECT_EQ(Scalar(*connection_, "SELECT SUM(v) FROM t"), "60");
}

TEST_F(MySQLConnectivityTest, AKilledConnectionFailsLoudlyAndNeverRunsAnythingTwice) {
  Exec(*connection_, "CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB");
  auto transaction = connection_->CreateTransaction();
  transaction->Start();
  Exec(*connection_, "INSERT INTO t VALUES (1)", transaction.get());
  const std::string id = Scalar(*connection_, "SELECT CONNECTION_ID()", transaction.get());
  auto killer = NewConnection();
  Exec(*killer, "KILL " + id);

  auto insert = connection_->CreateStatement();
  insert->SetTransaction(transaction.get());
  insert->SetSQLText("INSERT INTO t VALUES (2)");
  try {
    insert->Execute();
    FAIL() << "the statement ran on a killed connection";
  } catch (const EMyError& error) {
    // 2013 or 2006 from the reply, or the client's own write error when the socket is already
    // closed; each is a lost connection.
    const int number = error.ErrorNumber();
    EXPECT_TRUE(test::IsLostConnectionNumber(number))
        << error.what();
    EXPECT_TRUE(error.IsConnectionLost()) << error.what();
  }
  EXPECT_THROW(transaction->Commit(), EMyError);
  // No reconnect: a later statement fails too instead of running in autocommit.
  EXPECT_THROW(insert->Execute(), EMyError);
  EXPECT_THROW(Exec(*connection_, "INSERT INTO t VALUES (3)"), EMyError);
  EXPECT_EQ(Scalar(*killer, "SELECT COUNT(*) FROM t"), "0");
}

// The number of the statement `client` runs once it runs one other than `other`, waited for
// (bounded far above normal); 0 when none came.
std::uint64_t WaitForStatement(const mysql::TMySQLClient& client, std::uint64_t other = 0) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < give_up) {
    const std::uint64_t running = client.RunningStatement();
    if (running != 0 && running != other) return running;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;
}

// What a SLEEP run on another thread gives: 0 when it ran whole, or the error that ended it.
std::future<std::string> RunAsync(mysql::TMySQLClient& client, const std::string& sql) {
  return std::async(std::launch::async, [&client, sql]() -> std::string {
    try {
      return client.Query(sql).results.at(0).rows.at(0).at(0).value_or("NULL");
    } catch (const EMyError& error) {
      return std::to_string(error.ErrorNumber());
    }
  });
}

// A cancel from another thread ends the statement it names and never a later one: once that
// statement has ended the cancel does nothing, and a kill that reaches the session between two
// statements is dropped by the server, so the next one runs whole.
TEST_F(MySQLClientTest, ACancelEndsTheStatementItNamesAndNeverALaterOne) {
  const auto run = [this](const std::string& sql) { return RunAsync(*client_, sql); };
  auto named_run = run("SELECT SLEEP(30)");
  const std::uint64_t named = WaitForStatement(*client_);
  ASSERT_NE(named, 0u);
  EXPECT_TRUE(mysql::CancelRunningStatement(*client_, named));
  EXPECT_EQ(named_run.get(), "1317");
  EXPECT_FALSE(mysql::CancelRunningStatement(*client_, named));

  auto later_run = run("SELECT SLEEP(2)");
  EXPECT_GT(WaitForStatement(*client_, named), named);
  EXPECT_FALSE(mysql::CancelRunningStatement(*client_, named));
  EXPECT_EQ(later_run.get(), "0");

  Connect()->Query("KILL QUERY " + std::to_string(client_->ThreadId()));
  EXPECT_EQ(run("SELECT SLEEP(0.5)").get(), "0");
}

// A cancel that names no statement takes the one running when it is asked: another that starts
// while the kill's own connection opens (the next job's) runs whole.
TEST_F(MySQLClientTest, ACancelNeverEndsAStatementStartedWhileItsConnectionOpens) {
  auto first = RunAsync(*client_, "SELECT SLEEP(30)");
  const std::uint64_t first_id = WaitForStatement(*client_);
  ASSERT_NE(first_id, 0u);
  std::future<std::string> second;
  mysql::SetKillConnectedHookForTesting([&] {
    Connect()->Query("KILL QUERY " + std::to_string(client_->ThreadId()));
    EXPECT_EQ(first.get(), "1317");
    second = RunAsync(*client_, "SELECT SLEEP(2)");
    EXPECT_GT(WaitForStatement(*client_, first_id), first_id);
  });
  const bool sent = mysql::CancelRunningStatement(*client_);
  mysql::SetKillConnectedHookForTesting({});
  EXPECT_FALSE(sent);
  EXPECT_EQ(second.get(), "0");
}

// Cutting the connection off ends a statement that waits for the server at once, from another
// thread, without the server's help; the server then ends the session and rolls back.
TEST_F(MySQLConnectivityTest, AbortConnectionEndsAWaitingStatementAndTheServerRollsBack) {
  Exec(*connection_, "CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB");
  auto transaction = connection_->CreateTransaction();
  transaction->Start();
  Exec(*connection_, "INSERT INTO t VALUES (1)", transaction.get());
  const std::string id = Scalar(*connection_, "SELECT CONNECTION_ID()", transaction.get());
  auto other = NewConnection();
  Exec(*other, "SET SESSION TRANSACTION ISOLATION LEVEL READ UNCOMMITTED");
  ASSERT_EQ(Scalar(*other, "SELECT COUNT(*) FROM t"), "1");

  std::atomic<int> error_number{0};
  std::thread waiting([&] {
    try {
      Exec(*connection_, "SELECT SLEEP(10)", transaction.get());
    } catch (const EMyError& error) {
      error_number = error.ErrorNumber();
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto cut = std::chrono::steady_clock::now();
  connection_->AbortConnection();
  waiting.join();
  EXPECT_LT(std::chrono::steady_clock::now() - cut, LoadedBound(std::chrono::seconds(1)));
  EXPECT_TRUE(test::IsLostConnectionNumber(error_number)) << error_number;
  EXPECT_THROW(Exec(*connection_, "SELECT 1"), EMyError);
  // Once the server has noticed, the session and its uncommitted row are gone.
  std::string sessions = "1";
  for (int wait = 0; wait < 100 && sessions != "0"; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sessions =
        Scalar(*other, "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id);
  }
  EXPECT_EQ(sessions, "0");
  EXPECT_EQ(Scalar(*other, "SELECT COUNT(*) FROM t"), "0");
  connection_->Disconnect();
}

// A transaction lives in one server session. Once that session has gone (killed, or the
// connection closed) and the connection is opened again, the transaction's work is lost: commit
// must not report success, and its statements must not run in the new session's autocommit.
TEST_F(MySQLConnectivityTest, ATransactionDoesNotCarryOverIntoANewSession) {
  Exec(*connection_, "CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB");
  auto other = NewConnection();
  const std::function<void()> lose_session[] = {
      [&] {
        Exec(*other, "KILL " + Scalar(*connection_, "SELECT CONNECTION_ID()"));
        EXPECT_THROW(Exec(*connection_, "SELECT 1"), EMyError);
      },
      [&] { connection_->Disconnect(); },
  };
  for (const auto& lose : lose_session) {
    auto transaction = connection_->CreateTransaction();
    transaction->Start();
    Exec(*connection_, "INSERT INTO t VALUES (1)", transaction.get());
    lose();
    connection_->Connect();
    EXPECT_THROW(Exec(*connection_, "INSERT INTO t VALUES (2)", transaction.get()), EMyError);
    EXPECT_THROW(transaction->Commit(), EMyError);
    EXPECT_EQ(Scalar(*other, "SELECT COUNT(*) FROM t"), "0");
    // Rolling back ends it; a new start begins a transaction in the new session.
    transaction->Rollback();
    transaction->Start();
    Exec(*connection_, "INSERT INTO t VALUES (3)", transaction.get());
    transaction->Rollback();
    EXPECT_EQ(Scalar(*other, "SELECT COUNT(*) FROM t"), "0");
  }
}

TEST_F(MySQLConnectivityTest, ARepeatedParameterNameTakesItsValueAtEveryPlace) {
  auto cursor = connection_->CreateCursor();
  cursor->SetSQLText("SELECT :a + :A, :b, ?, :a");
  ASSERT_EQ(cursor->GetParamCount(), 3);
  cursor->SetParamValueByName("a", TSqlValue::FromInt64(20));
  cursor->SetParamValueByName("b", TSqlValue::FromText("x"));
  cursor->SetParamValue(2, TSqlValue::FromInt64(7));
  cursor->Open();
  EXPECT_EQ(cursor->FieldAsString(0), "40");
  EXPECT_EQ(cursor->FieldAsString(1), "x");
  EXPECT_EQ(cursor->FieldAsString(2), "7");
  EXPECT_EQ(cursor->FieldAsString(3), "20");

  Exec(*connection_, "CREATE TABLE t (a INT, b INT)");
  auto insert = connection_->CreateStatement();
  insert->SetSQLText("INSERT INTO t VALUES (:v, :v + 1)");
  insert->SetParamValueByName("v", TSqlValue::FromInt64(5));
  insert->Execute();
  EXPECT_EQ(Scalar(*connection_, "SELECT CONCAT(a, ',', b) FROM t"), "5,6");
}

TEST_F(MySQLConnectivityTest, PreparingKeepsTheValuesAlreadySet) {
  Exec(*connection_, "CREATE TABLE t (a INT, b INT)");
  auto insert = connection_->CreateStatement();
  insert->SetSQLText("INSERT INTO t VALUES (?, :b)");
  insert->SetParamValue(0, TSqlValue::FromInt64(1));
  insert->SetParamValue(1, TSqlValue::FromInt64(2));
  insert->Prepare();
  insert->Execute();
  EXPECT_EQ(Scalar(*connection_, "SELECT CONCAT(a, ',', b) FROM t"), "1,2");

  auto cursor = connection_->CreateCursor();
  cursor->SetSQLText("SELECT ?, :b");
  cursor->SetParamValue(0, TSqlValue::FromInt64(3));
  cursor->SetParamValue(1, TSqlValue::FromInt64(4));
  cursor->Prepare();
  cursor->Open();
  EXPECT_EQ(cursor->FieldAsString(0) + "," + cursor->FieldAsString(1), "3,4");
}

TEST_F(MySQLConnectivityTest, ALineBreakInsideALiteralReachesTheServer) {
  // Texts that differ only in their line breaks are different statements.
  auto dataset = connection_->CreateDataset();
  dataset->SetSQLText("SELECT HEX('a\r\nb')");
  dataset->Open();
  EXPECT_EQ(dataset->FieldAsString(0), "610D0A62");
  dataset->Close();
  dataset->SetSQLText("SELECT HEX('a\nb')");
  dataset->Open();
  EXPECT_EQ(dataset->FieldAsString(0), "610A62");
}

TEST_F(MySQLConnectivityTest, StatementsOutlivingTheirConnectionFailCleanly) {
  auto other = NewConnection();
  auto statement = other->CreateStatement();
  auto dataset = other->CreateDataset();
  statement->SetSQLText("SELECT 1");
  dataset->SetSQLText("SELECT 1");
  // Prepared on the server, they hold handles of the connection's client: they must let go of
  // them when it goes, and freeing them afterwards touches nothing of it (the sanitizer build
  // catches that).
  statement->Prepare();
  dataset->Prepare();
  ASSERT_TRUE(statement->GetPrepared() && dataset->GetPrepared());
  other.reset();
  EXPECT_FALSE(statement->GetPrepared() || dataset->GetPrepared());
  EXPECT_EQ(statement->GetConnection(), nullptr);
  // Preparing without a server may or may not raise, but never touches the freed connection.
  try {
    statement->Prepare();
  } catch (const std::exception&) {
  }
  EXPECT_ANY_THROW(statement->Execute());
  EXPECT_ANY_THROW(dataset->Open());
}

TEST_F(MySQLConnectivityTest, DisconnectReturnsPromptlyAndEndsTheKeepAlive) {
  auto* mysql_connection = dynamic_cast<TXNR_MySQLConnection*>(connection_.get());
  ASSERT_NE(mysql_connection, nullptr);
  EXPECT_NE(mysql_connection->KeepAliveThread(), nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  const auto start = std::chrono::steady_clock::now();
  connection_->Disconnect();
  EXPECT_LT(std::chrono::steady_clock::now() - start, LoadedBound(std::chrono::milliseconds(500)));
  EXPECT_EQ(mysql_connection->KeepAliveThread(), nullptr);
  EXPECT_FALSE(connection_->GetConnected());
}

TEST_F(MySQLConnectivityTest, ErrorInfoPlanServerInfoAndDatabaseOperations) {
  try {
    Exec(*connection_, "SELECT * FROM no_such_table");
    FAIL();
  } catch (const std::exception& error) {
    EXPECT_EQ(std::string(error.what()).substr(0, 6), "#42S02");
    EXPECT_EQ(connection_->GetErrorInfo(error, "sqlcode"), "42S02");
    EXPECT_EQ(connection_->GetErrorInfo(error, "MYSQLCODE"), "1146");
    EXPECT_EQ(connection_->GetErrorInfo(error, "Message"),
              "Table '" + database_ + ".no_such_table' doesn't exist");
  }
  const std::runtime_error plain("plain");
  EXPECT_EQ(connection_->GetErrorInfo(plain, "MESSAGE"), "plain");
  EXPECT_EQ(connection_->GetErrorInfo(plain, "SQLCODE"), "");

  EXPECT_TRUE(connection_->ServerInfo().GetValue("SERVER_VERSION").find("MariaDB") !=
              std::string::npos);
  EXPECT_FALSE(connection_->ServerInfo().GetValue("CLIENT_VERSION").empty());
  EXPECT_THROW(connection_->CreateDatabase(), EDatabaseError);

  Exec(*connection_, "CREATE TABLE a (id INT PRIMARY KEY)");
  Exec(*connection_, "CREATE TABLE b (id INT PRIMARY KEY, a_id INT)");
  Exec(*connection_, "INSERT INTO a VALUES (1), (2), (3)");
  Exec(*connection_, "INSERT INTO b VALUES (1, 1), (2, 2), (3, 2)");
  auto dataset = connection_->CreateDataset();
  dataset->SetSQLText("SELECT * FROM a JOIN b ON b.a_id = a.id WHERE a.id > :id");
  dataset->SetParamValueByName("id", TSqlValue::FromInt64(0));
  const std::string plan = dataset->GetPlan();
  EXPECT_EQ(plan.rfind("<PLAN_ITEMS>\r\n", 0), 0u) << plan;
  size_t items = 0;
  for (size_t at = plan.find("<PLAN_ITEM "); at != std::string::npos;
       at = plan.find("<PLAN_ITEM ", at + 1)) {
    ++items;
    const std::string line = plan.substr(at, plan.find('\n', at) - at);
    EXPECT_EQ(std::count(line.begin(), line.end(), '='), 10) << line;
  }
  EXPECT_EQ(items, 2u) << plan;
  // Unnamed parameters keep their own values in the plan's statement.
  dataset->SetSQLText("SELECT * FROM a WHERE ? = 1 AND ? = 2");
  dataset->SetParamValue(0, TSqlValue::FromInt64(1));
  dataset->SetParamValue(1, TSqlValue::FromInt64(2));
  EXPECT_EQ(dataset->GetPlan().find("Impossible WHERE"), std::string::npos) << dataset->GetPlan();
  dataset->SetSQLText("UPDATE a SET id = 1");
  EXPECT_EQ(dataset->GetPlan(), "");

  connection_->DropDatabase();
  EXPECT_EQ(QueryCell("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '" +
                      database_ + "'"),
            "0");
}

}  // namespace
}  // namespace quelmo::test

namespace quelmo::test {
namespace {

// Only "1" switches SSL on; character-set parameters take plain names only and never change
// the wire's utf8mb4.
TEST_F(MySQLConnectivityTest, ConnectionParametersOfTheTable) {
  auto connection = XNR_CreateConnection(ctMySQL);
  connection->SetServer(server_.host);
  connection->SetUserName(server_.user);
  connection->SetPassword(server_.password);
  TNameValueList& params = connection->Params();
  params.SetValue("PORT", std::to_string(server_.port));
  params.SetValue("SSL_CA_CERT", "/nonexistent/ca.pem");
  params.SetValue("USE_SSL", "true");
  params.SetValue("CHARSET", "latin1");
  params.SetValue("SERVER_CHARSET", "utf8mb3; DROP DATABASE x");
  const std::string wire = "SELECT CONCAT_WS(',', @@character_set_client, @@character_set_results)";
  connection->Connect();
  EXPECT_EQ(Scalar(*connection, wire), "utf8mb4,utf8mb4");
  EXPECT_EQ(Scalar(*connection, "SELECT @@collation_connection = @@collation_database"), "1");
  connection->Disconnect();

  params.SetValue("CHARSET", "");
  params.SetValue("SERVER_CHARSET", "ascii");
  params.SetValue("NAMES", "utf8mb4");
  connection->Connect();
  EXPECT_EQ(Scalar(*connection, wire), "utf8mb4,utf8mb4");
  EXPECT_EQ(Scalar(*connection, "SELECT @@character_set_connection"), "ascii");
  connection->Disconnect();

  params.SetValue("NAMES", "");
  params.SetValue("USE_SSL", "1");
  EXPECT_THROW(connection->Connect(), EMyError);
  EXPECT_FALSE(connection->GetConnected());
  auto* mysql_connection = dynamic_cast<TXNR_MySQLConnection*>(connection.get());
  EXPECT_EQ(mysql_connection->KeepAliveThread(), nullptr);

  params.SetValue("USE_SSL", "");
  connection->Connect();
  EXPECT_EQ(Scalar(*connection, "SELECT @@character_set_client"), "utf8mb4");
  // Reached through the base class, as later layers do.
  EXPECT_EQ(connection->ValueLiteral(TSqlValue::FromText("O'Neil")), "'O\\'Neil'");
  connection->Disconnect();

  // A port beyond 65535 is no port: it must not wrap around to the server's port.
  params.SetValue("PORT", std::to_string(server_.port + 65536));
  EXPECT_THROW(connection->Connect(), EMyError);
}

}  // namespace
}  // namespace quelmo::test
