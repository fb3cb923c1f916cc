/*
 * Converts values in three directions: from the text of a result cell to a TSqlValue, from a
 * TSqlValue to the bind value of a prepared statement, and from a TSqlValue to a literal for SQL
 * text. The column's type and flags steer the first, the value's own kind the other two. Number
 * text that does not parse raises ESqlValueError instead of yielding a partial value.
 */
#include "db/mysql/mysql_value_conversion.h"

#include <charconv>

#include "db/mysql/mysql_literal_writer.h"

namespace quelmo::mysql {

namespace {

// The first byte is the highest: bytes 0x01 0x02 give 1 * 256 + 2 = 258. Reading them as unsigned
// char keeps 0x80 and above from turning negative and spoiling the higher bits. Eight bytes fill
// the result, which is as long as a BIT value gets.
uint64_t BigEndianNumber(const std::string& bytes) {
  uint64_t number = 0;
  for (unsigned char byte : bytes) number = (number << 8) | byte;
  return number;
}

TSqlValue ParseInteger(const TMySQLColumn& column, const std::string& text) {
  // The sign flag picks the parser because the ranges differ: 18446744073709551615 fits an
  // unsigned BIGINT but overflows int64_t.
  if (column.IsUnsigned()) {
    uint64_t value = 0;
    if (TryTextToUInt64(text, value)) return TSqlValue::FromUInt64(value);
  } else {
    int64_t value = 0;
    if (TryTextToInt64(text, value)) return TSqlValue::FromInt64(value);
  }
  throw ESqlValueError("The server sent \"" + text + "\" for an integer column.");
}

// Parses at float precision and widens afterwards, so "0.1" becomes about 0.100000001490116, the
// number the FLOAT really holds. CellAsShown gives the shorter form.
TSqlValue ParseFloat(const std::string& text) {
  float value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses text with anything left over, such as "1.5x", which from_chars alone
  // would accept as 1.5.
  if (ec != std::errc() || end != text.data() + text.size()) {
    throw ESqlValueError("The server sent \"" + text + "\" for a FLOAT column.");
  }
  return TSqlValue::FromDouble(value);
}

TSqlValue ParseDouble(const std::string& text) {
  double value = 0;
  if (!TryTextToDouble(text, value)) {
    throw ESqlValueError("The server sent \"" + text + "\" for a DOUBLE column.");
  }
  return TSqlValue::FromDouble(value);
}

unsigned FractionDigits(const TMySQLColumn& column) {
  // MySQL keeps at most 6 fraction digits in times, so a larger number, such as 31, is no digit
  // count and becomes 0.
  return column.decimals <= 6 ? column.decimals : 0;
}

MYSQL_TIME ToMySQLTime(const TSqlDate& date) {
  // Zeroes the time fields too, which a date leaves that way and ValueToBind fills in for a date
  // with time.
  MYSQL_TIME time{};
  time.year = date.year;
  time.month = date.month;
  time.day = date.day;
  time.time_type = MYSQL_TIMESTAMP_DATE;
  return time;
}

// Whether the day exists in its month (a typed literal takes no other).
bool IsCalendarDay(const TSqlDate& date) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be checked before it indexes kDays: month 0 would read in front of the table.
  if (date.month < 1 || date.month > 12 || date.day < 1) return false;
  // By the Gregorian rule 2000 and 2024 are leap years and 1900 is not, so 1900-02-29 fails here.
  const bool leap = date.year % 4 == 0 && (date.year % 100 != 0 || date.year % 400 == 0);
  return date.day <= kDays[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
}

// A date with a zero month or day (kept from older tables) or a day its month lacks (stored
// under ALLOW_INVALID_DATES) goes in as a string: the server refuses it as a typed literal.
std::string DateLiteral(const TMySQLLiteralWriter& writer, std::string_view keyword,
                        const TSqlDate& date, const std::string& text) {
  if (!IsCalendarDay(date)) return writer.Text(text);
  return writer.Temporal(keyword, text);
}

}  // namespace

// Differs from CellToValue for FLOAT only: the text is parsed as a double, so a cell reading "0.1"
// gives 0.1 and not the widened float with its extra digits.
TSqlValue CellAsShown(const TMySQLColumn& column, const TMySQLCell& cell) {
  if (cell && column.type == MYSQL_TYPE_FLOAT) return ParseDouble(*cell);
  return CellToValue(column, cell);
}

// The text is read by column type, integers first. NULL cells leave at once, so the code below can
// rely on having text.
TSqlValue CellToValue(const TMySQLColumn& column, const TMySQLCell& cell) {
  if (!cell) return TSqlValue::Null();
  const std::string& text = *cell;
  if (IsIntegerType(column.type)) return ParseInteger(column, text);
  switch (column.type) {
    case MYSQL_TYPE_NULL:
      return TSqlValue::Null();
    case MYSQL_TYPE_BIT:
      return TSqlValue::FromUInt64(BigEndianNumber(text));
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      return TSqlValue::FromDecimal(text);
    case MYSQL_TYPE_FLOAT:
      return ParseFloat(text);
    case MYSQL_TYPE_DOUBLE:
      return ParseDouble(text);
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
      return TSqlValue::FromDate(TextToDate(text));
    case MYSQL_TYPE_TIME: {
      TSqlTime time = TextToTime(text);
      // The digits come from the column, not from the text, so all values of one column carry the
      // same precision.
      time.decimals = FractionDigits(column);
      return TSqlValue::FromTime(time);
    }
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: {
      TSqlDateTime value = TextToDateTime(text);
      value.decimals = FractionDigits(column);
      return TSqlValue::FromDateTime(value);
    }
    case MYSQL_TYPE_GEOMETRY:
      return TSqlValue::FromBytes(text);
    default:
      // MySQL reports BLOB and TEXT columns under the same type codes; the binary flag tells bytes
      // from text.
      return column.IsBinary() ? TSqlValue::FromBytes(text) : TSqlValue::FromText(text);
  }
}

// Fills only the member that belongs to the kind. Null changes nothing, leaving the bind value as
// it was constructed.
TMySQLBindValue ValueToBind(const TSqlValue& value) {
  using Kind = TMySQLBindValue::Kind;
  TMySQLBindValue bind;
  switch (value.Kind()) {
    case TSqlValueKind::Null:
      break;
    case TSqlValueKind::Int64:
      bind.kind = Kind::Int;
      bind.int_value = value.AsInt64();
      break;
    case TSqlValueKind::Boolean:
      bind.kind = Kind::Int;
      bind.int_value = value.AsBoolean() ? 1 : 0;
      break;
    case TSqlValueKind::UInt64:
      bind.kind = Kind::UInt;
      bind.uint_value = value.AsUInt64();
      break;
    case TSqlValueKind::Decimal:
      bind.kind = Kind::Decimal;
      bind.text = value.AsDecimalText();
      break;
    case TSqlValueKind::Double:
      bind.kind = Kind::Double;
      bind.double_value = value.AsDouble();
      break;
    case TSqlValueKind::Text:
      bind.kind = Kind::Text;
      bind.text = value.AsText();
      break;
    case TSqlValueKind::Bytes:
      bind.kind = Kind::Bytes;
      bind.bytes = value;
      break;
    case TSqlValueKind::Date:
      bind.kind = Kind::Date;
      bind.time = ToMySQLTime(value.AsDate());
      break;
    case TSqlValueKind::Time: {
      const TSqlTime time = value.AsTime();
      bind.kind = Kind::Time;
      bind.time.neg = time.negative;
      // The binary protocol carries the hours of a day in one byte; whole days go apart.
      bind.time.day = time.hours / 24;
      // 49 hours travel as day 2, hour 1. The sign is in neg, so it holds for the days and the
      // hours together.
      bind.time.hour = time.hours % 24;
      bind.time.minute = time.minutes;
      bind.time.second = time.seconds;
      bind.time.second_part = time.microseconds;
      bind.time.time_type = MYSQL_TIMESTAMP_TIME;
      break;
    }
    case TSqlValueKind::DateTime: {
      const TSqlDateTime date_time = value.AsDateTime();
      bind.kind = Kind::DateTime;
      bind.time = ToMySQLTime(date_time.date);
      bind.time.hour = date_time.hour;
      bind.time.minute = date_time.minute;
      bind.time.second = date_time.second;
      bind.time.second_part = date_time.microsecond;
      // Replaces the date type that ToMySQLTime has set; left as a date, the value would lose its
      // time of day.
      bind.time.time_type = MYSQL_TIMESTAMP_DATETIME;
      break;
    }
  }
  return bind;
}

// Strings and typed temporals go through the writer object, while the other kinds need only its
// static functions or a fixed word.
std::string ValueToLiteral(const TMySQLLiteralWriter& writer, const TSqlValue& value) {
  switch (value.Kind()) {
    case TSqlValueKind::Null:
      return TMySQLLiteralWriter::Null();
    case TSqlValueKind::Int64:
      return TMySQLLiteralWriter::Integer(value.AsInt64());
    case TSqlValueKind::UInt64:
      return TMySQLLiteralWriter::Unsigned(value.AsUInt64());
    case TSqlValueKind::Boolean:
      return value.AsBoolean() ? "TRUE" : "FALSE";
    case TSqlValueKind::Decimal:
      return TMySQLLiteralWriter::Decimal(value.AsDecimalText());
    case TSqlValueKind::Double:
      return TMySQLLiteralWriter::Double(value.AsDouble());
    case TSqlValueKind::Bytes:
      return TMySQLLiteralWriter::Bytes(value.AsBytes());
    case TSqlValueKind::Date:
      return DateLiteral(writer, "DATE", value.AsDate(), value.ToText());
    case TSqlValueKind::Time:
      return writer.Temporal("TIME", value.ToText());
    case TSqlValueKind::DateTime:
      // Only the date part decides on the form: 2023-02-30 12:00:00 becomes a plain string,
      // 2023-02-28 12:00:00 a TIMESTAMP literal.
      return DateLiteral(writer, "TIMESTAMP", value.AsDateTime().date, value.ToText());
    case TSqlValueKind::Text:
      // Leaves the switch for the return below, so that the function ends with a return whatever
      // the kind.
      break;
  }
  return writer.Text(value.AsText());
}

}  // namespace quelmo::mysql
