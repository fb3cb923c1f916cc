#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "db/db_errors.h"
#include "db/sql_date_time.h"
#include "db/sql_number_text.h"

namespace quelmo {

// One SQL value as it travels between the server, the debugger and the user interface.
//
// The value keeps what the server sent without loss: BIGINT UNSIGNED has its own kind, DECIMAL
// keeps its exact text, TIME keeps MySQL's range of -838:59:59 to 838:59:59, and date-times
// keep microseconds. Texts are UTF-8, bytes are kept as raw octets. Numbers are read and
// written with std::to_chars/std::from_chars, dates and times in ISO form; the process locale
// never takes part.
//
// Every conversion is explicit. An As*() call gives the value in the asked kind when that is
// possible without losing anything and throws ESqlValueError otherwise; AsDouble() is the one
// conversion that may round, because asking for a double asks for an approximation.

enum class TSqlValueKind : std::uint8_t {
  Null,
  Int64,
  UInt64,
  Decimal,
  Double,
  Boolean,
  Text,
  Bytes,
  Date,
  Time,
  DateTime,
};

class TSqlValue {
 public:
  TSqlValue() = default;  // NULL

  static TSqlValue Null() { return TSqlValue(); }
  static TSqlValue FromInt64(std::int64_t value);
  static TSqlValue FromUInt64(std::uint64_t value);
  // Throws ESqlValueError when the text is no plain decimal number ([+-]digits[.digits]).
  static TSqlValue FromDecimal(std::string_view text);
  static TSqlValue FromDouble(double value);
  static TSqlValue FromBoolean(bool value);
  static TSqlValue FromText(std::string text);
  static TSqlValue FromBytes(std::string bytes);
  // Throw ESqlValueError for parts out of range.
  static TSqlValue FromDate(const TSqlDate& date);
  static TSqlValue FromTime(const TSqlTime& time);
  static TSqlValue FromDateTime(const TSqlDateTime& dateTime);

  TSqlValueKind Kind() const { return static_cast<TSqlValueKind>(value_.index()); }
  bool IsNull() const { return Kind() == TSqlValueKind::Null; }
  bool IsNumeric() const;

  // The value's own text: integers and decimals in plain decimal form, a double in its
  // shortest exact form, a boolean as "1" or "0", dates and times in ISO form, text and bytes
  // as they are. NULL gives an empty text (the display text of NULL is the caller's choice).
  std::string ToText() const;

  std::int64_t AsInt64() const;
  std::uint64_t AsUInt64() const;
  // The exact decimal text of a numeric value, or of a text that is a decimal number.
  std::string AsDecimalText() const;
  double AsDouble() const;
  // Numbers are true when not zero; texts follow TextToBoolean.
  bool AsBoolean() const;
  // Text of any non-NULL value (as ToText); throws for NULL so a NULL is never mistaken for "".
  std::string AsText() const;
  // The raw bytes of bytes or text.
  std::string AsBytes() const;
  // The same bytes in place, valid while this value (or a copy of it) lives.
  std::string_view BytesView() const;
  // The length of ToText() without making the text: a large value is not copied to be measured.
  std::size_t TextSize() const;
  TSqlDate AsDate() const;
  TSqlTime AsTime() const;
  TSqlDateTime AsDateTime() const;

  bool operator==(const TSqlValue& other) const = default;

 private:
  using Storage = std::variant<std::monostate, std::int64_t, std::uint64_t, TSqlDecimal, double,
                               bool, std::string, TSqlBytes, TSqlDate, TSqlTime, TSqlDateTime>;
  explicit TSqlValue(Storage value) : value_(std::move(value)) {}
  [[noreturn]] void FailConversion(std::string_view target) const;

  Storage value_;
};

const char* SqlValueKindName(TSqlValueKind kind);

}  // namespace quelmo
