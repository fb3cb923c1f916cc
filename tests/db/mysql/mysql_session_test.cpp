// The MySQL product's session against the private server: what it sets up, how the text it
// sends is read, and objects that outlive the connection or transaction they use.
#include <gtest/gtest.h>

#include "db/connectivity_factory.h"
#include "db/cursor.h"
#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_error.h"
#include "db/statement.h"
#include "db/stored_procedure.h"
#include "mysql_test_support.h"

namespace quelmo::test {
namespace {

using mysql::EMyError;

TEST(MySQLError, OnlyServerErrorsCarryTheirSqlStateInTheMessage) {
  const std::tuple<unsigned, const char*> cases[] = {{1146, "#42S02gone"}, {2013, "gone"},
                                                     {2999, "gone"},       {5001, "gone"},
                                                     {5999, "gone"},       {6000, "#42S02gone"}};
  for (const auto& [number, message] : cases) {
    EXPECT_STREQ(EMyError(number, "42S02", "gone").what(), message) << number;
  }
}

TEST_F(MySQLConnectivityTest, AProcedureOutlivingItsTransactionOrConnectionFailsCleanly) {
  Exec(*connection_, "CREATE PROCEDURE twice(INOUT v INT) SET v = v * 2");
  auto transaction = connection_->CreateTransaction();
  auto procedure = XNR_CreateStoredProcedure(*connection_);
  procedure->SetTransaction(transaction.get());
  procedure->SetProcedureName("twice");
  procedure->SetParamAsInt64(0, 21);
  transaction.reset();
  EXPECT_EQ(procedure->GetTransaction(), nullptr);
  procedure->Execute();
  EXPECT_EQ(procedure->GetParamAsInt64(0), 42);

  // The prepared CALL is given up while its connection still exists; afterwards the procedure
  // answers that it is not connected, and freeing it touches nothing of the connection.
  connection_.reset();
  EXPECT_EQ(procedure->GetConnection(), nullptr);
  try {
    procedure->Execute();
    ADD_FAILURE() << "ran without a connection";
  } catch (const EMyError& error) {
    EXPECT_EQ(error.ErrorNumber(), 2006) << error.what();
  }
  procedure.reset();
}

struct TRefusingListener : IXNR_ConnectionListener {
  std::vector<int> kinds;
  void ConnectionNotify(const TXNR_ConnectionEvent& event) override {
    kinds.push_back(event.GetKind());
    if (event.GetKind() == cekAfterConnect) throw EDatabaseError("refused");
  }
};

// A connect its listeners refuse fails as a whole: not connected, no keep-alive, and the
// listeners that heard of the connect hear of the disconnect.
TEST_F(MySQLConnectivityTest, AConnectRefusedByAListenerLeavesNoConnection) {
  connection_->Disconnect();
  TRefusingListener listener;
  connection_->AddListener(&listener);
  EXPECT_THROW(connection_->Connect(), EDatabaseError);
  EXPECT_FALSE(connection_->GetConnected());
  auto& mysql_connection = dynamic_cast<TXNR_MySQLConnection&>(*connection_);
  EXPECT_EQ(mysql_connection.KeepAliveThread(), nullptr);
  EXPECT_EQ(listener.kinds, (std::vector<int>{cekAfterConnect, cekAfterDisconnect}));
  connection_->RemoveListener(&listener);
  connection_->Connect();
  EXPECT_NE(mysql_connection.KeepAliveThread(), nullptr);
  EXPECT_EQ(Scalar(*connection_, "SELECT 'up'"), "up");
}

// Whatever character set the parameters ask for, text goes in and comes out as UTF-8, as a
// literal and bound, and is stored as the characters it is.
TEST_F(MySQLConnectivityTest, TextRoundTripsWhateverCharacterSetIsAsked) {
  Exec(*connection_, "CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(20)) CHARACTER SET utf8mb4");
  const std::pair<const char*, const char*> asks[] = {
      {"NAMES", "1"}, {"CHARSET", "latin1"}, {"CHARSET", "utf8mb4"}};
  const std::pair<std::string, std::string> texts[] = {{"\xC3\xA4", "C3A4"},
                                                       {"\xF0\x9F\x98\x80", "F09F9880"}};
  int id = 0;
  for (const auto& [name, value] : asks) {
    auto connection = NewConnection();
    connection->Disconnect();
    connection->Params().SetValue(name, value);
    connection->Connect();
    for (const auto& [text, hex] : texts) {
      SCOPED_TRACE(std::string(name) + "=" + value + " " + hex);
      Exec(*connection, "INSERT INTO t VALUES (" + std::to_string(++id) + ", " +
                            connection->ValueLiteral(TSqlValue::FromText(text)) + ")");
      auto insert = connection->CreateStatement();
      insert->SetSQLText("INSERT INTO t VALUES (:id, :s)");
      insert->SetParamAsInt64(0, ++id);
      insert->SetParamAsString(1, text);
      insert->Execute();
      for (int row : {id - 1, id}) {
        const std::string where = " FROM t WHERE id = " + std::to_string(row);
        EXPECT_EQ(Scalar(*connection_, "SELECT HEX(s)" + where), hex);
        EXPECT_EQ(Scalar(*connection, "SELECT s" + where), text);
      }
    }
  }
}

// Under NO_BACKSLASH_ESCAPES 'C:\' is a whole literal: the parameter after it is found when the
// text is set, and a text set before the mode changed fails instead of running with NULL.
TEST_F(MySQLConnectivityTest, ParametersAreFoundAsTheSessionReadsTheText) {
  const std::string text = "SELECT 'C:\\', :p";
  Exec(*connection_, "SET sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')");
  auto cursor = connection_->CreateCursor();
  cursor->SetSQLText(text);
  ASSERT_EQ(cursor->GetParamCount(), 1);
  cursor->SetParamAsString(0, "value");
  cursor->Open();
  EXPECT_EQ(cursor->FieldAsString(0), "C:\\");
  EXPECT_EQ(cursor->FieldAsString(1), "value");

  auto earlier = NewConnection();
  auto stale = earlier->CreateCursor();
  stale->SetSQLText(text);
  EXPECT_EQ(stale->GetParamCount(), 0);
  Exec(*earlier, "SET sql_mode = 'NO_BACKSLASH_ESCAPES'");
  EXPECT_THROW(stale->Open(), EDatabaseError);
  EXPECT_FALSE(stale->GetActive());
}

TEST_F(MySQLConnectivityTest, ARoutineWithLabelsAgainstTheirKeywordsIsCreated) {
  Exec(*connection_,
       "CREATE PROCEDURE counted(OUT n INT) BEGIN SET n = 0; l1:LOOP SET n = n + 1; "
       "IF n >= 3 THEN LEAVE l1; END IF; END LOOP l1; `l 2`:REPEAT SET n = n + 10; "
       "UNTIL n > 20 END REPEAT; END");
  Exec(*connection_, "CALL counted(@n)");
  EXPECT_EQ(Scalar(*connection_, "SELECT @n"), "23");
}

// The debugging transaction runs at the session's own isolation level (the one a routine run by
// the server sees) unless one was chosen: a row another session commits meanwhile is seen only
// under READ COMMITTED.
TEST_F(MySQLConnectivityTest, ATransactionKeepsTheSessionsIsolationUnlessOneIsChosen) {
  Exec(*connection_, "CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB");
  auto other = NewConnection();
  const std::tuple<const char*, std::optional<TXNR_IsolationKind>, const char*> cases[] = {
      {"REPEATABLE-READ", std::nullopt, "0"},
      {"READ-COMMITTED", std::nullopt, "1"},
      {"REPEATABLE-READ", ikReadCommitted, "1"},
      {"READ-COMMITTED", ikRepeatableRead, "0"},
  };
  for (const auto& [session, chosen, seen] : cases) {
    SCOPED_TRACE(std::string(session) + (chosen ? " chosen" : ""));
    Exec(*connection_, std::string("SET SESSION tx_isolation = '") + session + "'");
    auto transaction = connection_->CreateTransaction();
    if (chosen) transaction->SetIsolation({*chosen, 0});
    transaction->Start();
    EXPECT_EQ(Scalar(*connection_, "SELECT COUNT(*) FROM t", transaction.get()), "0");
    Exec(*other, "INSERT INTO t VALUES (1)");
    EXPECT_EQ(Scalar(*connection_, "SELECT COUNT(*) FROM t", transaction.get()), seen);
    transaction->Rollback();
    Exec(*other, "DELETE FROM t");
  }
}

}  // namespace
}  // namespace quelmo::test
