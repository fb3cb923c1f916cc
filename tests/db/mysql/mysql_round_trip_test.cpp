// Values written into SQL by the literal writer or bound as parameters come back byte for byte,
// under the sql_modes that change how the server reads quotes and backslashes.
#include <gtest/gtest.h>

#include "db/cursor.h"
#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_literal_writer.h"
#include "db/mysql/mysql_prepared.h"
#include "db/mysql/mysql_value_conversion.h"
#include "db/statement.h"
#include "mysql_test_support.h"

namespace quelmo::test {
namespace {

using mysql::TMySQLLiteralWriter;

std::string Hex(const std::string& bytes) {
  return TMySQLLiteralWriter::Bytes(bytes).substr(2, bytes.size() * 2);
}

const std::string kHostile[] = {
    "O'Neil",
    "C:\\temp\\",
    "x\\' OR 1=1 -- ",
    std::string("a\0b", 3),
    "'",
    "'a  '",
    "\xF0\x9F\x90\xAC emoji \xE2\x9C\x93",
    "\"dq\" `bq`",
    "\\",
    "",
};

class MySQLRoundTrip : public MySQLConnectivityTest,
                       public ::testing::WithParamInterface<const char*> {};

// Four ways in: a literal written by the connection's writer, a prepared statement of the client
// layer, a statement with :name parameters, and a statement the server refuses to prepare
// (EXECUTE .. USING), whose parameters go in as literals.
TEST_P(MySQLRoundTrip, HostileStringsSurviveLiteralsAndBinding) {
  auto& connection = XNR_AsMySQLConnection(connection_.get());
  mysql::TMySQLClient& client = connection.Client();
  const std::string mode = GetParam();
  if (!mode.empty()) client.Query("SET SESSION sql_mode = CONCAT(@@sql_mode, '," + mode + "')");
  EXPECT_EQ(client.NoBackslashEscapes(), mode == "NO_BACKSLASH_ESCAPES");
  client.Query(
      "CREATE TABLE t (id INT PRIMARY KEY, txt VARCHAR(100) CHARACTER SET utf8mb4, "
      "bin VARBINARY(100))");
  const TMySQLLiteralWriter& writer = connection.LiteralWriter();
  mysql::TMySQLPreparedStatement insert(client);
  ASSERT_TRUE(insert.Prepare("INSERT INTO t VALUES (?, ?, ?)"));
  auto named = connection.CreateStatement();
  named->SetSQLText("INSERT INTO t VALUES (:id, :txt, :bin)");
  client.Query("PREPARE ins FROM 'INSERT INTO t VALUES (?, ?, ?)'");
  auto unpreparable = connection.CreateStatement();
  unpreparable->SetSQLText("EXECUTE ins USING :id, :txt, :bin /* :not_a_param */");
  ASSERT_EQ(unpreparable->GetParamCount(), 3);

  int id = 0;
  for (const std::string& value : kHostile) {
    SCOPED_TRACE(Hex(value));
    const TSqlValue text = TSqlValue::FromText(value);
    const TSqlValue bytes = TSqlValue::FromBytes(value);
    client.Query("INSERT INTO t VALUES (" + std::to_string(++id) + ", " + writer.Text(value) +
                 ", " + mysql::ValueToLiteral(writer, bytes) + ")");
    insert.Execute({mysql::ValueToBind(TSqlValue::FromInt64(++id)), mysql::ValueToBind(text),
                    mysql::ValueToBind(bytes)});
    for (TXNR_Statement* statement : {named.get(), unpreparable.get()}) {
      statement->SetParamValueByName("id", TSqlValue::FromInt64(++id));
      statement->SetParamValueByName("txt", text);
      statement->SetParamValueByName("bin", bytes);
      statement->Execute();
    }
    for (int row = id - 3; row <= id; ++row) {
      const std::string where = " FROM t WHERE id = " + std::to_string(row);
      EXPECT_EQ(QueryCell("SELECT HEX(txt)" + where), Hex(value)) << "row " << row;
      EXPECT_EQ(QueryCell("SELECT HEX(bin)" + where), Hex(value)) << "row " << row;
    }
    // A written literal also finds the stored value in a WHERE clause.
    EXPECT_EQ(Scalar(*connection_, "SELECT COUNT(*) FROM t WHERE txt = " + writer.Text(value)),
              "4");
  }
}

// A value written as a literal means to the server what the same value bound as a parameter
// means, also where the type matters (a date in arithmetic is a number, not a string).
TEST_F(MySQLConnectivityTest, LiteralsAndBoundValuesMeanTheSame) {
  const TSqlValue values[] = {
      TSqlValue::FromDate({2024, 1, 2}),
      // Positive: the server reads a bound negative TIME as positive in arithmetic (its quirk).
      TSqlValue::FromTime(MakeTime(false, 838, 59, 59)),
      TSqlValue::FromDateTime(LeapDayStamp()),
      TSqlValue::FromInt64(-5),
      TSqlValue::FromUInt64(18446744073709551615u),
      TSqlValue::FromDecimal("-12.50"),
      TSqlValue::FromDouble(0.1),
      TSqlValue::FromBoolean(true),
      TSqlValue::FromText("12abc"),
  };
  auto bound = connection_->CreateCursor();
  bound->SetSQLText("SELECT :v + 0, CONCAT(:v)");
  for (const TSqlValue& value : values) {
    SCOPED_TRACE(value.ToText());
    const std::string literal = connection_->ValueLiteral(value);
    auto written = connection_->CreateCursor();
    written->SetSQLText("SELECT " + literal + " + 0, CONCAT(" + literal + ")");
    written->Open();
    bound->Close();
    bound->SetParamValueByName("v", value);
    bound->Open();
    EXPECT_EQ(written->FieldAsString(0), bound->FieldAsString(0)) << literal;
    EXPECT_EQ(written->FieldAsString(1), bound->FieldAsString(1)) << literal;
  }
}

// Zero dates stored in an older table stay usable as literals in a session whose sql_mode
// refuses typed literals with a zero part.
TEST_F(MySQLConnectivityTest, ZeroDatesStayUsableAsLiterals) {
  Exec(*connection_, "SET SESSION sql_mode = ''");
  Exec(*connection_, "CREATE TABLE z (id INT, d DATE, dt DATETIME)");
  Exec(*connection_,
       "INSERT INTO z VALUES (1, '0000-00-00', '0000-00-00 00:00:00'), "
       "(2, '2024-00-05', '2024-01-00 10:00:00')");
  Exec(*connection_, "SET SESSION sql_mode = 'STRICT_ALL_TABLES,NO_ZERO_DATE,NO_ZERO_IN_DATE'");
  auto rows = connection_->CreateCursor();
  rows->SetSQLText("SELECT id, d, dt FROM z ORDER BY id");
  rows->Open();
  for (; !rows->GetEof(); rows->Next()) {
    const std::string id = rows->FieldAsString(0);
    SCOPED_TRACE(id);
    for (int field = 1; field <= 2; ++field) {
      const std::string column = field == 1 ? "d" : "dt";
      const std::string literal = connection_->ValueLiteral(rows->FieldAsVariant(field));
      EXPECT_EQ(Scalar(*connection_, "SELECT id FROM z WHERE " + column + " = " + literal), id)
          << literal;
    }
  }
}

// A binary value longer than the pieces it travels in reaches the server whole, on a statement
// whose runs alternate long and short values; one longer than the server takes is refused by the
// server with the connection kept.
TEST_F(MySQLConnectivityTest, LongBinaryParametersArriveWholeAndOverTheLimitAreRefused) {
  std::string long_value(5 * 1024 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < long_value.size(); ++i) long_value[i] = static_cast<char>(i * 131);
  auto cursor = connection_->CreateCursor();
  cursor->SetSQLText("SELECT LENGTH(:b), MD5(:b), :t");
  cursor->Prepare();
  for (const std::string& value : {long_value, std::string("\0'x", 3), long_value.substr(1)}) {
    SCOPED_TRACE(value.size());
    cursor->SetParamValueByName("b", TSqlValue::FromBytes(value));
    cursor->SetParamValueByName("t", TSqlValue::FromText("after"));
    cursor->Open();
    EXPECT_EQ(cursor->FieldAsString(0), std::to_string(value.size()));
    EXPECT_EQ(cursor->FieldAsString(1),
              Scalar(*connection_, "SELECT MD5(" +
                                       mysql::TMySQLLiteralWriter::Bytes(value) + ")"));
    EXPECT_EQ(cursor->FieldAsString(2), "after");
    cursor->Close();
  }
  const unsigned long long limit = std::stoull(Scalar(*connection_, "SELECT @@max_allowed_packet"));
  cursor->SetParamValueByName("b", TSqlValue::FromBytes(std::string(limit + 1, 'x')));
  EXPECT_THROW(cursor->Open(), EDatabaseError);
  EXPECT_EQ(Scalar(*connection_, "SELECT 1"), "1");
}

INSTANTIATE_TEST_SUITE_P(SqlModes, MySQLRoundTrip,
                         ::testing::Values("", "NO_BACKSLASH_ESCAPES", "ANSI_QUOTES"),
                         [](const auto& info) {
                           return std::string(*info.param ? info.param : "DEFAULT");
                         });

}  // namespace
}  // namespace quelmo::test
