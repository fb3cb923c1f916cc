/*
 * Derives a dataset field's type, size and precision from a result column's MySQL type, flags,
 * character set and length. The size builds on the type mapping, since only text lengths are
 * turned from bytes into characters.
 */
#include "db/mysql/mysql_field_types.h"

#include <mysql.h>

namespace quelmo::mysql {

TFieldType FieldTypeOfColumn(const TMySQLColumn& column) {
  if (IsIntegerType(column.type)) return ftLargeint;
  switch (column.type) {
    case MYSQL_TYPE_BIT:
      return ftLargeint;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      return ftFMTBcd;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
      return ftFloat;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
      return ftDate;
    case MYSQL_TYPE_TIME:
      return ftTime;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
      return ftDateTime;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
      // TEXT and BLOB columns share these type codes; only the binary test tells them apart.
      return column.IsBinary() ? ftBlob : ftWideMemo;
    case MYSQL_TYPE_JSON:
      return ftWideMemo;
    case MYSQL_TYPE_GEOMETRY:
      return ftBlob;
    case MYSQL_TYPE_STRING:
      // Tested before the binary check, so an ENUM or SET stays text whatever its character set.
      if (column.flags & (ENUM_FLAG | SET_FLAG)) return ftWideString;
      return column.IsBinary() ? ftBytes : ftFixedChar;
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
      return column.IsBinary() ? ftVarBytes : ftWideString;
    case MYSQL_TYPE_NULL:
      return ftString;
    default:
      return column.IsBinary() ? ftBlob : ftWideString;
  }
}

int FieldSizeOfColumn(const TMySQLColumn& column) {
  const TFieldType type = FieldTypeOfColumn(column);
  unsigned long size = column.length;
  const bool text = type == ftFixedChar || type == ftWideString || type == ftWideMemo;
  if (text) {
    const MARIADB_CHARSET_INFO* charset = mariadb_get_charset_by_nr(column.charset);
    // The length counts bytes at the widest character: VARCHAR(50) in utf8mb4 reports 200, and 200
    // / 4 gives 50. An unknown character set leaves the byte count.
    if (charset && charset->char_maxlen > 1) size /= charset->char_maxlen;
  }
  // A LONGBLOB's 4294967295 does not fit an int, so the limit is applied before the cast.
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
}

int FieldPrecisionOfColumn(const TMySQLColumn& column) {
  if (column.type != MYSQL_TYPE_NEWDECIMAL && column.type != MYSQL_TYPE_DECIMAL) return 0;
  // The length includes room for point and sign: a signed DECIMAL(10,2) reports 12, and 12 - 1 - 1
  // gives 10.
  int digits = static_cast<int>(column.length);
  if (column.decimals > 0) --digits;   // the point
  if (!column.IsUnsigned()) --digits;  // the sign
  return digits;
}

}  // namespace quelmo::mysql
