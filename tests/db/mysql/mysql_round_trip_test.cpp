// Values written into SQL by the literal writer or bound as parameters come back byte for byte,
// under the sql_modes that change how the server reads quotes and backslashes.
#include <gtest/gtest.h>

#include "db/mysql/mysql_literal_writer.h"
#include "db/mysql/mysql_prepared.h"
#include "db/mysql/mysql_value_conversion.h"
#include "mysql_test_support.h"

namespace quelmo::test {
namespace {

using mysql::TMySQLLiteralWriter;
using mysql::TMySQLPreparedStatement;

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

class MySQLRoundTrip : public MySQLClientTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MySQLRoundTrip, HostileStringsSurviveLiteralsAndBinding) {
  const std::string mode = GetParam();
  if (!mode.empty()) client_->Query("SET SESSION sql_mode = CONCAT(@@sql_mode, '," + mode + "')");
  EXPECT_EQ(client_->NoBackslashEscapes(), mode == "NO_BACKSLASH_ESCAPES");
  client_->Query(
      "CREATE TABLE t (id INT PRIMARY KEY, txt VARCHAR(100) CHARACTER SET utf8mb4, "
      "bin VARBINARY(100))");
  TMySQLLiteralWriter writer(*client_);
  TMySQLPreparedStatement insert(*client_);
  ASSERT_TRUE(insert.Prepare("INSERT INTO t VALUES (?, ?, ?)"));
  int id = 0;
  for (const std::string& value : kHostile) {
    SCOPED_TRACE(Hex(value));
    const int literal_id = ++id;
    client_->Query("INSERT INTO t VALUES (" + std::to_string(literal_id) + ", " +
                   writer.Text(value) + ", " + TMySQLLiteralWriter::Bytes(value) + ")");
    const int bound_id = ++id;
    insert.Execute({mysql::ValueToBind(TSqlValue::FromInt64(bound_id)),
                    mysql::ValueToBind(TSqlValue::FromText(value)),
                    mysql::ValueToBind(TSqlValue::FromBytes(value))});
    for (int row : {literal_id, bound_id}) {
      const std::string where = " FROM t WHERE id = " + std::to_string(row);
      EXPECT_EQ(QueryCell("SELECT HEX(txt)" + where), Hex(value)) << "row " << row;
      EXPECT_EQ(QueryCell("SELECT HEX(bin)" + where), Hex(value)) << "row " << row;
    }
    // The literal also matches the stored value when used in a WHERE clause.
    EXPECT_EQ(QueryCell("SELECT COUNT(*) FROM t WHERE txt = " + writer.Text(value)), "2");
  }
}

INSTANTIATE_TEST_SUITE_P(SqlModes, MySQLRoundTrip,
                         ::testing::Values("", "NO_BACKSLASH_ESCAPES", "ANSI_QUOTES"),
                         [](const auto& info) {
                           return std::string(*info.param ? info.param : "DEFAULT");
                         });

}  // namespace
}  // namespace quelmo::test
