#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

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

class ESqlValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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

// A calendar date. MySQL allows zero parts ("0000-00-00", "2024-00-00"), so a zero month or
// day is kept as it is; the day is only checked against 31, as the server does with invalid
// dates allowed.
struct TSqlDate {
  int year = 0;        // 0..9999
  unsigned month = 0;  // 0..12
  unsigned day = 0;    // 0..31
  bool operator==(const TSqlDate&) const = default;
};

// A time of day or a duration in MySQL's TIME range. `decimals` is the number of fraction
// digits the text form shows (0..6); it does not take part in comparisons.
struct TSqlTime {
  bool negative = false;
  unsigned hours = 0;         // 0..838
  unsigned minutes = 0;       // 0..59
  unsigned seconds = 0;       // 0..59
  unsigned microseconds = 0;  // 0..999999
  unsigned decimals = 0;      // 0..6
  bool operator==(const TSqlTime& other) const;
};

// A date with a time of day; `decimals` as for TSqlTime.
struct TSqlDateTime {
  TSqlDate date;
  unsigned hour = 0;         // 0..23
  unsigned minute = 0;       // 0..59
  unsigned second = 0;       // 0..59
  unsigned microsecond = 0;  // 0..999999
  unsigned decimals = 0;     // 0..6
  bool operator==(const TSqlDateTime& other) const;
};

// Raw octets of a binary value; kept apart from text so a value knows which one it holds.
struct TSqlBytes {
  std::string data;
  bool operator==(const TSqlBytes&) const = default;
};

// The decimal text of a DECIMAL value, validated and kept as the server wrote it.
struct TSqlDecimal {
  std::string text;
  bool operator==(const TSqlDecimal&) const = default;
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

// Text forms, all without locale. Parsers take the whole text (surrounding blanks allowed) and
// throw ESqlValueError when it is not in the form or out of range.
std::string DateToText(const TSqlDate& date);           // YYYY-MM-DD
std::string TimeToText(const TSqlTime& time);           // [-]HH:MM:SS[.ffffff]
std::string DateTimeToText(const TSqlDateTime& value);  // YYYY-MM-DD HH:MM:SS[.ffffff]
TSqlDate TextToDate(std::string_view text);
TSqlTime TextToTime(std::string_view text);          // hours may have 1 to 3 digits
TSqlDateTime TextToDateTime(std::string_view text);  // a "T" may stand for the blank

// Whole-text number parsing; false when the text is not a number of the kind or out of range.
bool TryTextToInt64(std::string_view text, std::int64_t& value);
bool TryTextToUInt64(std::string_view text, std::uint64_t& value);
bool TryTextToDouble(std::string_view text, double& value);
bool IsDecimalText(std::string_view text);
std::string DoubleToText(double value);
