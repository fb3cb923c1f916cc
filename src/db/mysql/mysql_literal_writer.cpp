/*
 * Formats values as SQL literals. Character text goes through the connection's client for
 * escaping, while the static conversions depend on the value alone. A number that cannot be
 * written as a literal raises an error before any SQL is built from it.
 */
#include "db/mysql/mysql_literal_writer.h"

#include <errmsg.h>

#include <charconv>
#include <cmath>

#include "db/mysql/mysql_client.h"
#include "db/mysql/mysql_error.h"
#include "db/sql_number_text.h"

namespace quelmo::mysql {

namespace {

// The number lies in the client library's range, so the error counts as a client one and its
// message carries no SQLSTATE prefix.
[[noreturn]] void RaiseBadValue(const std::string& what) {
  throw EMyError(CR_UNKNOWN_ERROR, "HY000", what);
}

}  // namespace

std::string TMySQLLiteralWriter::Text(std::string_view text) const {
  return "'" + client_.EscapeString(text) + "'";
}

std::string TMySQLLiteralWriter::Bytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // X'' is an empty binary string, which is what an empty value means here.
  std::string literal = "X'";
  // Two digits for each byte plus the X and two quotes: bytes 0A FF become X'0AFF', 2 * 2 + 3 = 7
  // characters.
  literal.reserve(bytes.size() * 2 + 3);
  for (unsigned char byte : bytes) {
    literal += kHex[byte >> 4];
    literal += kHex[byte & 0x0F];
  }
  literal += '\'';
  return literal;
}

std::string TMySQLLiteralWriter::Integer(int64_t value) {
  return std::to_string(value);
}

std::string TMySQLLiteralWriter::Unsigned(uint64_t value) {
  return std::to_string(value);
}

std::string TMySQLLiteralWriter::Double(double value) {
  if (!std::isfinite(value)) RaiseBadValue("MySQL has no literal for an infinite or NaN number.");
  char buffer[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // such as 1e-01 for 0.1; that always fits the buffer.
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  return std::string(buffer, end);
}

std::string TMySQLLiteralWriter::Decimal(std::string_view text) {
  // The text enters the statement without quotes or escaping, so anything but a number has to stop
  // here.
  if (!IsDecimalText(text)) RaiseBadValue("\"" + std::string(text) + "\" is not a decimal number.");
  return std::string(text);
}

}  // namespace quelmo::mysql
