// The large tables of the benchmarks that read many rows, filled by the server itself.
#pragma once

#include <memory>
#include <string>

#include "db/connection.h"
#include "db/cursor.h"

namespace quelmo::bench {

inline void Exec(TXNR_Connection& connection, const std::string& sql) {
  std::unique_ptr<TXNR_Cursor> cursor = XNR_CreateCursor(connection);
  cursor->SetSQLText(sql);
  cursor->Execute();
}

// What a table holds besides its usual columns.
struct TBenchTableShape {
  bool small_int = false;           // c SMALLINT
  bool fractional_seconds = false;  // h DATETIME(6), its values half a second past
};

// `schema`.`table` made anew with `rows` rows: id from 1 up as the key, then a INT, b BIGINT,
// d DECIMAL(12,2), e and f VARCHAR(40), g DATE, h DATETIME and k DOUBLE, all drawn from id.
inline void FillTable(TXNR_Connection& connection, const std::string& schema,
                      const std::string& table, int rows, const TBenchTableShape& shape) {
  const std::string name = schema + "." + table;
  std::string columns = "id INT PRIMARY KEY, a INT, b BIGINT";
  std::string values = "i, i * 7, i * 100003";
  if (shape.small_int) {
    columns += ", c SMALLINT";
    values += ", i % 30000";
  }
  columns += ", d DECIMAL(12,2), e VARCHAR(40), f VARCHAR(40), g DATE, h DATETIME";
  if (shape.fractional_seconds) columns += "(6)";
  columns += ", k DOUBLE";
  const std::string first_time = shape.fractional_seconds ? "00:00:00.5" : "00:00:00";
  values +=
      ", i / 3, CONCAT('name ', i), REPEAT('x', i % 40), "
      "DATE '2026-01-01' + INTERVAL (i % 3000) DAY, "
      "TIMESTAMP '2026-01-01 " +
      first_time + "' + INTERVAL i SECOND, i / 7";
  Exec(connection, "CREATE DATABASE IF NOT EXISTS " + schema);
  Exec(connection, "DROP TABLE IF EXISTS " + name);
  Exec(connection, "CREATE TABLE " + name + " (" + columns + ")");
  Exec(connection, "SET SESSION max_recursive_iterations = " + std::to_string(rows));
  Exec(connection,
       "INSERT INTO " + name +
           " WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(rows) + ") SELECT " + values + " FROM n");
}

}  // namespace quelmo::bench
