// The same row reads as the same values through the text and the prepared protocol.
#include <gtest/gtest.h>

#include <limits>

#include "db/dataset.h"
#include "db/mysql/mysql_prepared.h"
#include "db/mysql/mysql_value_conversion.h"
#include "mysql_test_support.h"

namespace quelmo::test {
namespace {

using mysql::CellToValue;
using mysql::TMySQLResultSet;

// One column of the test table: its SQL type, the literal inserted into it and the value both
// protocols must read back.
struct ColumnCase {
  const char* type;
  const char* literal;
  TSqlValue expected;
};

// The order matters: case i becomes column ci of table v, which a SELECT * returns at index i + 1,
// after id.
std::vector<ColumnCase> Cases() {
  const TSqlDateTime stamp = LeapDayStamp();
  // Most cases sit at an edge of their type. BIT(10) b'1000000001' is 512 + 1 = 513. FLOAT expects
  // 1.1f widened to double, because the nearest float to 1.1 is not the double 1.1. The BLOB holds
  // a zero byte, a quote and a backslash, so it must not be cut or unescaped.
  return {
      {"BIT(10)", "b'1000000001'", TSqlValue::FromUInt64(513)},
      {"TINYINT(1)", "1", TSqlValue::FromInt64(1)},
      {"INT UNSIGNED", "4294967295", TSqlValue::FromUInt64(4294967295u)},
      {"BIGINT", "-9223372036854775808", TSqlValue::FromInt64(std::numeric_limits<int64_t>::min())},
      {"BIGINT UNSIGNED", "18446744073709551615",
       TSqlValue::FromUInt64(std::numeric_limits<uint64_t>::max())},
      {"DECIMAL(30,10)", "-12345678901234567890.0123456789",
       TSqlValue::FromDecimal("-12345678901234567890.0123456789")},
      {"DOUBLE", "0.1", TSqlValue::FromDouble(0.1)},
      {"FLOAT", "1.1", TSqlValue::FromDouble(1.1f)},
      {"DATE", "'2024-02-29'", TSqlValue::FromDate({2024, 2, 29})},
      {"TIME", "'-838:59:59'", TSqlValue::FromTime(MakeTime(true, 838, 59, 59))},
      {"TIME", "'100:00:00'", TSqlValue::FromTime(MakeTime(false, 100, 0, 0))},
      {"DATETIME(6)", "'2024-02-29 23:59:58.123456'", TSqlValue::FromDateTime(stamp)},
      {"VARCHAR(10)", "'ab  '", TSqlValue::FromText("ab  ")},
      {"VARCHAR(20) CHARACTER SET utf8mb4", "'\xC3\xA4\xF0\x9F\x90\xAC'",
       TSqlValue::FromText("\xC3\xA4\xF0\x9F\x90\xAC")},
      {"BLOB", "X'00275C'", TSqlValue::FromBytes(std::string("\0\x27\x5C", 3))},
      {"ENUM('red','green')", "'green'", TSqlValue::FromText("green")},
  };
}

// Creates table v (id, then one column per case) with a row of the values and a row of NULLs,
// and table big whose SUM exceeds 2^31.
void CreateValueTables(mysql::TMySQLClient& client) {
  // The three lists grow in step, one entry per case, so the column definitions, the values and
  // the NULLs stay aligned.
  const auto cases = Cases();
  std::string columns, values, nulls;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string sep = i ? ", " : "";
    columns += sep + "c" + std::to_string(i) + " " + cases[i].type + " NULL";
    values += sep + cases[i].literal;
    nulls += sep + "NULL";
  }
  client.Query("CREATE TABLE v (id INT PRIMARY KEY, " + columns + ")");
  client.Query("INSERT INTO v VALUES (1, " + values + "), (2, " + nulls + ")");
  client.Query("CREATE TABLE big (n INT)");
  // The sum is 2147483647 + 2147483647 + 5 = 4294967299, which is 2^32 + 3, so a reader that kept
  // 32 bits would get 3.
  client.Query("INSERT INTO big VALUES (2147483647), (2147483647), (5)");
}

TEST_F(MySQLClientTest, ValuesReadTheSameThroughTextAndPreparedProtocol) {
  const auto cases = Cases();
  CreateValueTables(*client_);
  for (const char* sql : {"SELECT * FROM v ORDER BY id", "SELECT SUM(n) AS s FROM big"}) {
    SCOPED_TRACE(sql);
    const TMySQLResultSet text = client_->Query(sql).results.at(0);
    mysql::TMySQLPreparedStatement prepared(*client_);
    ASSERT_TRUE(prepared.Prepare(sql));
    const TMySQLResultSet binary = prepared.Execute({}).results.at(0);
    // These stop the test on a mismatch, because the loops below index the binary result by the
    // text result's sizes.
    ASSERT_EQ(text.rows.size(), binary.rows.size());
    ASSERT_EQ(text.columns.size(), binary.columns.size());
    for (size_t r = 0; r < text.rows.size(); ++r) {
      for (size_t c = 0; c < text.columns.size(); ++c) {
        SCOPED_TRACE("row " + std::to_string(r) + " column " + text.columns[c].name);
        // Each cell is converted with the column description of its own result, as the two
        // protocols may describe and encode it differently.
        const TSqlValue from_text = CellToValue(text.columns[c], text.rows[r][c]);
        EXPECT_EQ(from_text, CellToValue(binary.columns[c], binary.rows[r][c]));
        // The SUM query has one column, at index 0, and MySQL sums integers as DECIMAL, so the
        // expected value is a decimal too.
        if (std::string(sql).find("SUM") != std::string::npos) {
          EXPECT_EQ(from_text, TSqlValue::FromDecimal("4294967299"));
        } else if (c > 0 && r == 0) {
          // Column 0 is the id, which has no case and is only compared between the protocols; the
          // cases start at column 1, hence c - 1.
          EXPECT_EQ(from_text, cases[c - 1].expected) << from_text.ToText();
        } else if (c > 0) {
          EXPECT_TRUE(from_text.IsNull());
        }
      }
    }
  }
}

// The binary protocol sends a TIME's hours in one byte, so longer times need their days apart.
TEST_F(MySQLConnectivityTest, BoundTimesKeepTheirWholeRange) {
  // TIME(1) keeps one fraction digit, which is why whole seconds come back with ".0" below.
  Exec(*connection_, "CREATE TABLE t (id INT, v TIME(1))");
  auto insert = connection_->CreateStatement();
  insert->SetSQLText("INSERT INTO t VALUES (:id, :v)");
  TSqlTime half = MakeTime(false, 100, 0, 0);
  half.microseconds = 500000;
  half.decimals = 1;
  // 838 hours are 34 days and 22 hours, and 100 hours are 4 days and 4 hours, so both need the
  // days; 23:59:59 is the longest time that needs none.
  const TSqlTime times[] = {MakeTime(true, 838, 59, 59), half, MakeTime(false, 23, 59, 59)};
  for (int id = 0; id < 3; ++id) {
    insert->SetParamValueByName("id", TSqlValue::FromInt64(id));
    insert->SetParamValueByName("v", TSqlValue::FromTime(times[id]));
    insert->Execute();
  }
  // Ordering by id lines the joined text up with the array, so one comparison covers the three
  // times.
  EXPECT_EQ(Scalar(*connection_, "SELECT GROUP_CONCAT(v ORDER BY id) FROM t"),
            "-838:59:59.0,100:00:00.5,23:59:59.0");
}

TEST_F(MySQLConnectivityTest, DatasetFieldsReadTheSameUnpreparedAndPrepared) {
  CreateValueTables(*client_);
  const auto cases = Cases();
  // Index 0 collects the rows of the unprepared pass, index 1 those of the prepared one.
  std::vector<std::vector<TSqlValue>> rows[2];
  for (int prepared = 0; prepared < 2; ++prepared) {
    auto dataset = connection_->CreateDataset();
    dataset->SetSQLText("SELECT * FROM v ORDER BY id");
    if (prepared) {
      dataset->Prepare();
      // A prepared SELECT knows its fields before it runs.
      EXPECT_EQ(dataset->GetFieldCount(), static_cast<int>(cases.size() + 1));
    }
    dataset->Open();
    for (; !dataset->GetEof(); dataset->Next()) {
      std::vector<TSqlValue> row;
      for (int f = 0; f < dataset->GetFieldCount(); ++f) row.push_back(dataset->FieldAsVariant(f));
      rows[prepared].push_back(std::move(row));
    }
    // The id is declared INT, yet its field type is the large integer one, in both passes.
    EXPECT_EQ(dataset->GetFieldDataType(0), ftLargeint);
  }
  EXPECT_EQ(rows[0], rows[1]);
  // Guards the indexing below. Comparing one pass with the cases is enough, since the two were
  // just found equal.
  ASSERT_EQ(rows[0].size(), 2u);
  for (size_t c = 0; c < cases.size(); ++c) EXPECT_EQ(rows[0][0][c + 1], cases[c].expected);

  auto sum = connection_->CreateCursor();
  // Three values outside the signed 32-bit range: the sum, 2^32 - 1, and one below the smallest
  // 32-bit integer. Reading them as 64-bit must neither wrap nor clip them, also when the column
  // is a DECIMAL, as the sum is.
  sum->SetSQLText("SELECT SUM(n), CAST(4294967295 AS UNSIGNED), -2147483649 FROM big");
  sum->Open();
  EXPECT_EQ(sum->FieldAsInt64(0), 4294967299LL);
  EXPECT_EQ(sum->FieldAsInt64(1), 4294967295LL);
  EXPECT_EQ(sum->FieldAsInt64(2), -2147483649LL);
}

}  // namespace
}  // namespace quelmo::test
