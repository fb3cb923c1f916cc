// TMySQLResultSet: one buffered result set, the same shape from the text and prepared protocols.
#pragma once

#include <mysql.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/mysql/mysql_rows.h"

namespace quelmo::mysql {

struct TMySQLColumn {
  std::string name;
  std::string table;
  enum_field_types type = MYSQL_TYPE_NULL;
  unsigned flags = 0;
  unsigned charset = 0;
  unsigned long length = 0;
  unsigned decimals = 0;

  bool IsUnsigned() const { return flags & UNSIGNED_FLAG; }
  // Binary collation (charset 63) marks BINARY, VARBINARY and BLOB columns.
  bool IsBinary() const { return charset == 63; }
};

struct TMySQLResultSet {
  std::vector<TMySQLColumn> columns;
  TMySQLRows rows;
};

// The outcome of one statement: every result set it produced (all drained), then the counts of
// the final status.
struct TMySQLOutcome {
  std::vector<TMySQLResultSet> results;
  uint64_t affected_rows = 0;
  uint64_t insert_id = 0;
  // The warnings and notes the statement left (mysql_warning_count of the final status).
  unsigned warning_count = 0;
  // The result set the server flagged as OUT parameters of a prepared CALL, when there was one.
  std::optional<TMySQLResultSet> out_params;
};

// TINYINT to BIGINT and YEAR; every one of them is read as a 64-bit integer.
bool IsIntegerType(enum_field_types type);

TMySQLColumn ColumnFromField(const MYSQL_FIELD& field);
// The columns of the result and every row it has; for a result read as it arrives
// (mysql_use_result) the caller checks the handle's error afterwards.
TMySQLResultSet ReadTextResult(MYSQL_RES* result);

}  // namespace quelmo::mysql
