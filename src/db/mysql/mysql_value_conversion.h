// Conversions between TSqlValue and what the MySQL client layer sends and receives.
#pragma once

#include "db/mysql/mysql_prepared.h"
#include "db/mysql/mysql_result.h"
#include "db/sql_value.h"

namespace quelmo::mysql {

// The value of a cell read as its column's type. Integers are always 64-bit; BIT gives its
// number; FLOAT is read as a float and widened. A FLOAT cell of the text protocol holds only
// the server's 6-digit rendering, which is why statements and datasets read over the binary
// protocol.
TSqlValue CellToValue(const TMySQLColumn& column, const TMySQLCell& cell);
// The same for a cell shown as the server prints it: a FLOAT of the text protocol is the
// double of its six digits ("0.1", "16777200"), which keeps that text.
TSqlValue CellAsShown(const TMySQLColumn& column, const TMySQLCell& cell);

TMySQLBindValue ValueToBind(const TSqlValue& value);

class TMySQLLiteralWriter;
// The SQL literal of a value, escaped for the writer's connection.
std::string ValueToLiteral(const TMySQLLiteralWriter& writer, const TSqlValue& value);

}  // namespace quelmo::mysql
