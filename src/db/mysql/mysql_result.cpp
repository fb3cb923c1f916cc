/*
 * Copies the client library's column descriptions and rows into structures of the program's own,
 * so that the library's result can be freed afterwards. ReadTextResult does this for the text
 * protocol; ColumnFromField serves prepared statements as well.
 */
#include "db/mysql/mysql_result.h"

namespace quelmo::mysql {

bool IsIntegerType(enum_field_types type) {
  switch (type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
      return true;
    default:
      return false;
  }
}

TMySQLColumn ColumnFromField(const MYSQL_FIELD& field) {
  TMySQLColumn column;
  column.name.assign(field.name, field.name_length);
  if (field.table) column.table.assign(field.table, field.table_length);
  column.type = field.type;
  column.flags = field.flags;
  column.charset = field.charsetnr;
  column.length = field.length;
  column.decimals = field.decimals;
  return column;
}

TMySQLResultSet ReadTextResult(MYSQL_RES* result) {
  TMySQLResultSet set;
  const unsigned count = mysql_num_fields(result);
  const MYSQL_FIELD* fields = mysql_fetch_fields(result);
  set.columns.reserve(count);
  for (unsigned i = 0; i < count; ++i) set.columns.push_back(ColumnFromField(fields[i]));
  while (MYSQL_ROW row = mysql_fetch_row(result)) {
    // The lengths hold only for the row just fetched. They are needed because a cell may contain
    // zero bytes; a null pointer is NULL, while an empty string has a pointer and length 0.
    const unsigned long* lengths = mysql_fetch_lengths(result);
    for (unsigned i = 0; i < count; ++i) {
      set.rows.AddCell(row[i] ? std::optional<std::string_view>(std::in_place, row[i], lengths[i])
                              : std::nullopt);
    }
    set.rows.EndRow();
  }
  return set;
}

}  // namespace quelmo::mysql
