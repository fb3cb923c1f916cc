// Values and errors as they come back from the private server: what the server sends must read
// as the value it is, and a connection lost on the way must never read as success.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <new>
#include <string>
#include <thread>

#include "db/connectivity_factory.h"
#include "db/cursor.h"
#include "db/dataset.h"
#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_prepared.h"
#include "db/mysql/mysql_value_conversion.h"
#include "db/stored_procedure.h"
#include "mysql_test_support.h"
#include "support/limited_child.h"

namespace quelmo::test {
namespace {

using mysql::EMyError;

// Rows of 10 kB stream out, then the server sleeps with the client in the middle of reading.
constexpr const char* kSlowRows =
    "SELECT seq, IF(seq = 100, SLEEP(30), REPEAT('x', 10000)) FROM seq_1_to_200";

// Kills the session `id` once it sleeps inside kSlowRows.
void KillWhenAsleep(mysql::TMySQLClient& killer, const std::string& id) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < give_up) {
    const auto outcome =
        killer.Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id +
                     " AND STATE = 'User sleep'");
    if (outcome.results.at(0).rows.at(0).at(0) == "1") {
      killer.Query("KILL " + id);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << "the session never reached its sleep";
}

// The text protocol and the statement classes, a plain SELECT and a CALL whose second result is
// cut off: each raises 2013 and marks the connection lost.
TEST_F(MySQLConnectivityTest, AConnectionLostWhileRowsArriveRaises) {
  Exec(*connection_, std::string("CREATE PROCEDURE slow() BEGIN SELECT 1; ") + kSlowRows + "; END");
  auto& client = dynamic_cast<TXNR_MySQLConnection&>(*connection_).Client();
  const std::function<void()> ways[] = {
      [&] { client.Query(kSlowRows); },
      [&] { client.Query("CALL slow()"); },
      [&] { Scalar(*connection_, kSlowRows); },
      [&] { Exec(*connection_, "CALL slow()"); },
  };
  auto killer = Connect();
  for (size_t way = 0; way < std::size(ways); ++way) {
    SCOPED_TRACE(way);
    connection_->Connect();
    const std::string id = Scalar(*connection_, "SELECT CONNECTION_ID()");
    auto kill = std::async(std::launch::async, [&] { KillWhenAsleep(*killer, id); });
    try {
      ways[way]();
      ADD_FAILURE() << "a cut-off result read as success";
    } catch (const EMyError& error) {
      EXPECT_EQ(error.ErrorNumber(), 2013) << error.what();
    }
    kill.get();
    EXPECT_TRUE(client.IsLost());
  }
}

// Rows are read as they arrive, over both protocols: values longer than any buffer the columns
// are bound with come whole, every result of a CALL comes, and a statement that fails after
// some of its rows were sent raises its error with the connection still in step.
TEST_F(MySQLClientTest, RowsReadAsTheyArriveComeWholeAndAFailureMidwayLeavesTheConnectionInStep) {
  client_->Query("CREATE TABLE t (id INT PRIMARY KEY, body LONGTEXT, raw LONGBLOB, note TEXT)");
  client_->Query(
      "INSERT INTO t VALUES (1, REPEAT('a', 200000), REPEAT(x'00ff', 50000), ''), "
      "(2, NULL, '', NULL), (3, 'short', x'00', REPEAT('n', 65535))");
  client_->Query("CREATE PROCEDURE two() BEGIN SELECT * FROM t ORDER BY id; SELECT 7; END");
  mysql::TMySQLPreparedStatement prepared(*client_);
  const std::function<mysql::TMySQLOutcome(const std::string&)> ways[] = {
      [&](const std::string& sql) { return client_->Query(sql); },
      [&](const std::string& sql) { return prepared.ExecuteDirect(sql).value(); },
  };
  for (size_t way = 0; way < std::size(ways); ++way) {
    SCOPED_TRACE(way);
    for (const char* sql : {"SELECT * FROM t ORDER BY id", "CALL two()"}) {
      const mysql::TMySQLOutcome outcome = ways[way](sql);
      ASSERT_GE(outcome.results.size(), 1u) << sql;
      const mysql::TMySQLRows& rows = outcome.results[0].rows;
      ASSERT_EQ(rows.size(), 3u) << sql;
      EXPECT_EQ(rows[0][1], std::string(200000, 'a'));
      std::string raw;
      for (int i = 0; i < 50000; ++i) raw += std::string("\0\xff", 2);
      EXPECT_EQ(rows[0][2], raw);
      EXPECT_EQ(rows[0][3], "");
      EXPECT_EQ(rows[1], (mysql::TMySQLRow{"2", std::nullopt, "", std::nullopt}));
      EXPECT_EQ(rows[2][2], std::string(1, '\0'));
      EXPECT_EQ(rows[2][3], std::string(65535, 'n'));
      if (std::string(sql).starts_with("CALL")) {
        ASSERT_EQ(outcome.results.size(), 2u);
        EXPECT_EQ(outcome.results[1].rows.at(0).at(0), "7");
      }
    }
    // The subquery gives two rows once seq passes 500: the first rows are on their way.
    try {
      ways[way](
          "SELECT seq, REPEAT('x', 100), (SELECT 1 UNION ALL SELECT 2 FROM DUAL WHERE seq > 500) "
          "FROM seq_1_to_1000");
      ADD_FAILURE() << "a failed SELECT read as success";
    } catch (const EMyError& error) {
      EXPECT_EQ(error.ErrorNumber(), 1242) << error.what();
    }
    EXPECT_FALSE(client_->IsLost());
    EXPECT_EQ(ways[way]("SELECT 41 + 1").results.at(0).rows.at(0).at(0), "42");
  }
}

// A result larger than the memory left fails as a shortage of memory, with nothing of it kept
// and the connection in step; a closed result is let go, so one that fits is read again however
// often. In a child process whose address space may grow by 64 MB.
TEST_F(MySQLConnectivityTest, AResultTooLargeForMemoryFailsWholeAndAClosedOneIsLetGo) {
  if (!kMemoryLimitsWork) GTEST_SKIP() << "the address space means nothing under a sanitizer";
  auto rows = connection_->CreateDataset();
  const int outcome = RunLimited({.memory_headroom = 64u << 20, .seconds = 120}, [&] {
    try {
      rows->SetSQLText("SELECT REPEAT('x', 1024) FROM seq_1_to_100000");
      try {
        rows->Open();
        return 1;
      } catch (const std::bad_alloc&) {
      }
      if (rows->GetActive() || rows->GetRecordCount() != 0) return 2;
      rows->SetSQLText("SELECT REPEAT('x', 1024) FROM seq_1_to_40000");
      for (int run = 0; run < 3; ++run) {
        rows->Open();
        if (rows->GetRecordCount() != 40000) return 3;
        rows->Close();
      }
      return Scalar(*connection_, "SELECT 41 + 1") == "42" ? 0 : 4;
    } catch (const std::bad_alloc&) {
      return 5;
    } catch (...) {
      return 6;
    }
  });
  EXPECT_EQ(outcome, 0) << "1: read whole, 2: kept, 3: not read, 4: out of step, "
                           "5: a result that fits ran out of memory, 6: another error";
  EXPECT_EQ(Scalar(*connection_, "SELECT 'alive'"), "alive");
}

// Runs `sql` over the text protocol (way 0) or the binary one (way 1).
mysql::TMySQLOutcome RunOver(mysql::TMySQLClient& client, int way, const std::string& sql) {
  if (way == 0) return client.Query(sql);
  mysql::TMySQLPreparedStatement prepared(client);
  return prepared.ExecuteDirect(sql).value();
}

// A CALL failing in its second result, over both protocols: its error is the one raised, the
// result before it stays, and nothing of the CALL is left on the connection.
TEST_F(MySQLClientTest, ACallFailingInALaterResultRaisesItsErrorAndLeavesTheConnectionInStep) {
  client_->Query(
      "CREATE PROCEDURE failing() BEGIN SELECT 1; SELECT seq, REPEAT('x', 100), "
      "(SELECT 1 UNION ALL SELECT 2 FROM DUAL WHERE seq > 500) FROM seq_1_to_1000; SELECT 3; END");
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way);
    mysql::TMySQLOutcome outcome;
    try {
      if (way == 0) {
        client_->QueryInto("CALL failing()", outcome);
      } else {
        RunOver(*client_, way, "CALL failing()");
      }
      ADD_FAILURE() << "a failed CALL read as success";
    } catch (const EMyError& error) {
      EXPECT_EQ(error.ErrorNumber(), 1242) << error.what();
    }
    if (way == 0) {
      EXPECT_EQ(outcome.results.at(0).rows.at(0).at(0), "1");
    }
    EXPECT_FALSE(client_->IsLost());
    EXPECT_EQ(RunOver(*client_, way, "SELECT 41 + 1").results.at(0).rows.at(0).at(0), "42");
  }
}

// Runs `read` on a connection of its own to `database` in a child process whose address space
// may grow by `headroom` bytes, then a statement over the protocol of `way`. Answers 0 when
// `read` ran out of memory and the statement ran, 1 when `read` went well and the statement
// ran, or a failure: 2: the connection lost, 3: a wrong answer, 4: out of sync (results left
// pending), 5: another error, 6: out of memory outside `read`, 7: something else.
int ReadInLimitedChild(const TestServer& server, const std::string& database, std::size_t headroom,
                       int way, const std::function<void(mysql::TMySQLClient&)>& read) {
  return RunLimited({.memory_headroom = headroom, .seconds = 120}, [&] {
    try {
      mysql::TMySQLClient client;
      client.Connect(TestConnectOptions(server));
      client.Query("USE " + database);
      int outcome = 1;
      try {
        read(client);
      } catch (const std::bad_alloc&) {
        outcome = 0;
      }
      if (client.IsLost()) return 2;
      return RunOver(client, way, "SELECT 41 + 1").results.at(0).rows.at(0).at(0) == "42" ? outcome
                                                                                          : 3;
    } catch (const EMyError& error) {
      return error.ErrorNumber() == 2014 ? 4 : 5;
    } catch (const std::bad_alloc&) {
      return 6;
    } catch (...) {
      return 7;
    }
  });
}

// A CALL whose second result is too large for the memory left fails as a shortage of memory,
// over both protocols, and its later results are not left pending: the next statement runs. In
// a child process whose address space may grow by 64 MB.
TEST_F(MySQLClientTest, ACallWithAResultTooLargeForMemoryLeavesNoResultPending) {
  if (!kMemoryLimitsWork) GTEST_SKIP() << "the address space means nothing under a sanitizer";
  client_->Query(
      "CREATE PROCEDURE large() BEGIN SELECT 1; SELECT REPEAT('x', 1024) FROM seq_1_to_100000; "
      "SELECT 3; END");
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way);
    const int outcome = ReadInLimitedChild(server_, database_, 64u << 20, way, [way](auto& client) {
      RunOver(client, way, "CALL large()");
    });
    EXPECT_EQ(outcome, 0) << "see ReadInLimitedChild";
  }
}

// Reading the conditions a statement left, when the memory left runs out midway (16384
// warnings of some 180 bytes; the client library holds the list as it arrives, then we copy
// it), leaves nothing of the read pending: the next statement runs. In a child process, with a
// few limits around where the copy no longer fits.
TEST_F(MySQLClientTest, ConditionsTooLargeForMemoryLeaveNoResultPending) {
  if (!kMemoryLimitsWork) GTEST_SKIP() << "the address space means nothing under a sanitizer";
  bool ran_out = false;
  for (const std::size_t megabytes : {5u, 6u, 7u, 8u}) {
    SCOPED_TRACE(megabytes);
    const int outcome =
        ReadInLimitedChild(server_, database_, megabytes << 20, 0, [](auto& client) {
          client.Query("SET max_error_count = 16384");
          client.Query(
              "SELECT SUM(CAST(CONCAT(REPEAT('x', 400), seq) AS INT)) FROM seq_1_to_16384");
          client.ReadDiagnostics();
        });
    EXPECT_LE(outcome, 1) << "see ReadInLimitedChild";
    ran_out = ran_out || outcome == 0;
  }
  EXPECT_TRUE(ran_out) << "no limit made the read run out of memory: the test shows nothing";
}

// A statement over the server's max_allowed_packet ends the session: the client sees its write
// fail (5014) or the server's 1153, and either way the connection is lost; the next statement
// must say so rather than report error 0.
TEST_F(MySQLConnectivityTest, AStatementOverThePacketLimitLeavesTheConnectionLost) {
  const unsigned long long limit = std::stoull(Scalar(*connection_, "SELECT @@max_allowed_packet"));
  auto& client = dynamic_cast<TXNR_MySQLConnection&>(*connection_).Client();
  const std::string statements[] = {
      "SELECT '" + std::string(limit + (1 << 20), 'x') + "'",
      "SELECT 1",
  };
  for (const std::string& sql : statements) {
    SCOPED_TRACE(sql.size());
    try {
      Exec(*connection_, sql);
      ADD_FAILURE() << "ran on a connection the server closed";
    } catch (const EMyError& error) {
      EXPECT_TRUE(error.IsConnectionLost()) << error.ErrorNumber() << " " << error.what();
    }
    EXPECT_TRUE(client.IsLost());
  }
}

TEST(MySQLError, ServerErrorsOfClassZeroEightMeanTheConnectionIsGone) {
  struct Case {
    unsigned number;
    const char* state;
    bool lost;
  };
  const Case cases[] = {
      {1153, "08S01", true},   // a packet over max_allowed_packet
      {1159, "08S01", true},   // a read that timed out
      {1927, "70100", true},   // killed
      {2006, "HY000", true},   // client: server gone
      {1064, "42000", false},  // a syntax error
      {1644, "08000", false},  // a routine's SIGNAL of class 08 leaves the session open
      {1146, "42S02", false},  // no such table
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EMyError(c.number, c.state, "text").IsConnectionLost(), c.lost) << c.number;
  }
}

// A routine may raise its error with a number the client library also uses for its own: the
// error is still the server's, the connection goes on. Connector/C reads those of its own
// numbers (2001-2061, 5001-5026) as a malformed packet (2027); the server's error is read back.
TEST_F(MySQLConnectivityTest, AServerErrorWithAClientLibraryNumberIsTheServers) {
  auto& client = dynamic_cast<TXNR_MySQLConnection&>(*connection_).Client();
  Exec(*connection_,
       "CREATE PROCEDURE raise_numbered(n INT) BEGIN SELECT 1 AS a; SIGNAL SQLSTATE '45000' SET "
       "MYSQL_ERRNO = n, MESSAGE_TEXT = 'raised by a routine'; END");
  const std::string raise_in_block =
      "BEGIN NOT ATOMIC SIGNAL SQLSTATE '45000' SET MYSQL_ERRNO = @n, MESSAGE_TEXT = 'raised by "
      "a routine'; END";
  for (const unsigned number : {2000u, 2006u, 2013u, 2027u, 2061u, 2999u, 5013u, 5555u}) {
    for (const std::string& sql : {raise_in_block, std::string("CALL raise_numbered(@n)")}) {
      SCOPED_TRACE(std::to_string(number) + " " + sql);
      client.Query("SET @n = " + std::to_string(number));
      try {
        client.Query(sql);
        ADD_FAILURE() << "the SIGNAL raised nothing";
      } catch (const EMyError& error) {
        EXPECT_EQ(static_cast<unsigned>(error.ErrorNumber()), number);
        EXPECT_EQ(error.SqlState(), "45000");
        EXPECT_EQ(error.ErrorText(), "raised by a routine");
        EXPECT_TRUE(error.FromServer());
        EXPECT_FALSE(error.IsConnectionLost());
      }
      EXPECT_FALSE(client.IsLost());
      EXPECT_EQ(client.Query("SELECT 1").results.at(0).rows.at(0).at(0), "1");
    }
  }
}

// The OUT-parameter result of a CALL labels BIT values BIT but sends them as decimal text.
TEST_F(MySQLConnectivityTest, BitOutParametersReadAsTheServerHoldsThem) {
  Exec(*connection_,
       "CREATE PROCEDURE bits(v1 BIGINT UNSIGNED, v10 BIGINT UNSIGNED, v64 BIGINT UNSIGNED, "
       "OUT b1 BIT(1), OUT b10 BIT(10), OUT b64 BIT(64), INOUT io BIT(10)) "
       "SET b1 = v1, b10 = v10, b64 = v64, io = io + 1");
  auto procedure = XNR_CreateStoredProcedure(*connection_);
  procedure->SetProcedureName("bits");
  const std::vector<std::vector<uint64_t>> cases = {
      {0, 513, 18446744073709551615ULL, 5}, {1, 0, 1, 1022}, {1, 1023, 256, 0}};
  for (const auto& values : cases) {
    std::string native_in;
    for (size_t i = 0; i < values.size(); ++i) native_in += "," + std::to_string(values[i]);
    Exec(*connection_, "SET @io = " + std::to_string(values[3]));
    Exec(*connection_,
         "CALL bits(" + native_in.substr(1, native_in.rfind(',') - 1) + ", @b1, @b10, @b64, @io)");
    for (int i = 0; i < 3; ++i) procedure->SetParamValue(i, TSqlValue::FromUInt64(values[i]));
    procedure->SetParamValue(6, TSqlValue::FromUInt64(values[3]));
    procedure->Execute();
    const char* natives[] = {"@b1", "@b10", "@b64", "@io"};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(procedure->GetParamValue(3 + k).ToText(),
                Scalar(*connection_, std::string("SELECT ") + natives[k] + " + 0"))
          << natives[k] << " of case " << native_in;
    }
    EXPECT_EQ(procedure->GetParamValue(3).AsBoolean(), values[0] != 0);
  }
}

// MariaDB gives 838:59:59 with a fraction at the limit of TIME, over both protocols and as an
// OUT value.
TEST_F(MySQLConnectivityTest, TimeAtTheLimitWithAFractionReads) {
  Exec(*connection_, "CREATE PROCEDURE limit_time(OUT t TIME(6)) SET t = SEC_TO_TIME(3020399.5)");
  const std::string expressions[] = {"CAST('838:59:59.999999' AS TIME(6))",
                                     "SEC_TO_TIME(3020399.5)", "-CAST('838:59:59.5' AS TIME(1))"};
  for (const std::string& expression : expressions) {
    const std::string text = QueryCell("SELECT " + expression);
    EXPECT_EQ(Scalar(*connection_, "SELECT " + expression), text);
    const auto result = client_->Query("SELECT " + expression).results.at(0);
    EXPECT_EQ(mysql::CellToValue(result.columns[0], result.rows[0][0]).ToText(), text);
  }
  auto procedure = XNR_CreateStoredProcedure(*connection_);
  procedure->SetProcedureName("limit_time");
  procedure->Execute();
  Exec(*connection_, "CALL limit_time(@t)");
  EXPECT_EQ(procedure->GetParamValue(0).ToText(), Scalar(*connection_, "SELECT @t"));
  EXPECT_EQ(procedure->GetParamValue(0).AsTime().microseconds, 500000u);
}

// A FLOAT read and written back leaves the row as it was, whichever way it was read.
TEST_F(MySQLConnectivityTest, AFloatReadAndWrittenBackLeavesTheRowUnchanged) {
  Exec(*connection_, "CREATE TABLE t (id INT PRIMARY KEY, f FLOAT, kept FLOAT)");
  Exec(*connection_,
       "INSERT INTO t VALUES (1, 16777216, 16777216), (2, 0.1, 0.1), (3, -123.456, -123.456), "
       "(4, 3.4e38, 3.4e38), (5, 1.17549435e-38, 1.17549435e-38), "
       "(6, 1234567.8, 1234567.8)");
  for (const char* where : {"WHERE id > 0", "WHERE id > :low"}) {
    auto cursor = connection_->CreateCursor();
    cursor->SetSQLText(std::string("SELECT id, f FROM t ") + where + " ORDER BY id");
    if (cursor->GetParamCount() > 0) cursor->SetParamAsInt64(0, 0);
    cursor->Open();
    std::vector<std::pair<std::string, TSqlValue>> read;
    for (; !cursor->GetEof(); cursor->Next()) {
      read.emplace_back(cursor->FieldAsString(0), cursor->FieldAsVariant(1));
    }
    ASSERT_EQ(read.size(), 6u);
    EXPECT_EQ(read[0].second.ToText(), "16777216");
    for (const auto& [id, value] : read) {
      Exec(*connection_,
           "UPDATE t SET f = " + connection_->ValueLiteral(value) + " WHERE id = " + id);
    }
    EXPECT_EQ(Scalar(*connection_, "SELECT GROUP_CONCAT(id) FROM t WHERE f <> kept"), "<null>")
        << where;
  }
}

// Statements go over the binary protocol; preparing them must not reset what the server keeps
// of the statement before (the debugger reads ROW_COUNT() and the warnings after it).
TEST_F(MySQLConnectivityTest, RowCountAndWarningsSurviveTheNextStatement) {
  Exec(*connection_, "CREATE TABLE t (id INT PRIMARY KEY, v INT)");
  Exec(*connection_, "INSERT INTO t VALUES (1, 0), (2, 0), (3, 0)");
  Exec(*connection_, "UPDATE t SET v = 1 WHERE id < 3");
  EXPECT_EQ(Scalar(*connection_, "SELECT ROW_COUNT()"), "2");
  Scalar(*connection_, "SELECT 1 / 0");
  EXPECT_EQ(Scalar(*connection_, "SELECT @@warning_count"), "1");
  Scalar(*connection_, "SELECT 1 / 0");
  EXPECT_EQ(Scalar(*connection_, "SHOW WARNINGS"), "Warning");
  // What the server cannot prepare runs as text, once.
  Exec(*connection_, "PREPARE s FROM 'INSERT INTO t VALUES (4, 0)'");
  Exec(*connection_, "EXECUTE s");
  EXPECT_EQ(Scalar(*connection_, "SELECT COUNT(*) FROM t"), "4");
}

TEST_F(MySQLConnectivityTest, AFieldIsTrueWhenItsValueIsOne) {
  const std::pair<const char*, bool> cases[] = {
      {"1", true},
      {"CAST(1 AS DECIMAL(5,2))", true},
      {"1.0", true},
      {"1e0", true},
      {"CAST(1 AS UNSIGNED)", true},
      {"1.5", false},
      {"0", false},
      {"0.0", false},
      {"2", false},
      {"-1", false},
      {"NULL", false},
      {"CAST(0.99 AS DECIMAL(3,2))", false},
  };
  auto cursor = connection_->CreateCursor();
  for (const auto& [expression, expected] : cases) {
    cursor->SetSQLText(std::string("SELECT ") + expression);
    cursor->Open();
    EXPECT_EQ(cursor->FieldAsBoolean(0), expected) << expression;
    cursor->Close();
  }
}

}  // namespace
}  // namespace quelmo::test
