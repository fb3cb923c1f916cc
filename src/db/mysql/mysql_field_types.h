// How MySQL result columns appear as dataset fields.
#pragma once

#include "db/db_types.h"
#include "db/mysql/mysql_result.h"

namespace quelmo::mysql {

// Integers of every width are large integers (read as 64 bits); CHAR is fixed-length text,
// other text wide strings or wide memos; binary columns are bytes, var bytes or BLOBs.
TFieldType FieldTypeOfColumn(const TMySQLColumn& column);
// The size in characters for text, in bytes otherwise.
int FieldSizeOfColumn(const TMySQLColumn& column);
// Total digits of a DECIMAL column; 0 for other columns.
int FieldPrecisionOfColumn(const TMySQLColumn& column);

}  // namespace quelmo::mysql
