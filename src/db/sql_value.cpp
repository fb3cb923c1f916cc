/*
 * Builds and converts the value that carries one SQL item of any kind. The From functions pick a
 * variant alternative and check or normalise decimals, dates and times before they are stored, so
 * later reads rely on valid content. Each As function switches on the kind, returns from the cases
 * it can serve and leaves the switch for the rest, which ends in FailConversion and its
 * ESqlValueError. ToText is the common ground: decimal and text values are parsed from it, and the
 * error message quotes it.
 */
#include "db/sql_value.h"

#include <cmath>

#include "db/name_value_list.h"
#include "foundation/ascii_text.h"

namespace quelmo {

// The kind's number is the index into the table, and Kind() is in turn the variant's index. A new
// kind therefore has to take the same position in the enum, in Storage and here.
const char* SqlValueKindName(TSqlValueKind kind) {
  static constexpr const char* kNames[] = {
      "NULL", "signed integer", "unsigned integer", "decimal", "double", "boolean", "text", "bytes",
      "date", "time",           "date-time"};
  return kNames[static_cast<std::size_t>(kind)];
}

// --- construction ---

TSqlValue TSqlValue::FromInt64(std::int64_t value) {
  // The argument's exact type selects the alternative and with it the kind: std::int64_t lands on
  // Int64, while a bool in FromBoolean lands on Boolean.
  return TSqlValue(Storage(value));
}
TSqlValue TSqlValue::FromUInt64(std::uint64_t value) {
  return TSqlValue(Storage(value));
}
TSqlValue TSqlValue::FromDouble(double value) {
  return TSqlValue(Storage(value));
}
TSqlValue TSqlValue::FromBoolean(bool value) {
  return TSqlValue(Storage(value));
}
TSqlValue TSqlValue::FromText(std::string text) {
  return TSqlValue(Storage(std::move(text)));
}

TSqlValue TSqlValue::FromBytes(std::string bytes) {
  // The octets sit behind a shared pointer to a constant string, so copies of the value can share
  // one buffer that none of them may alter.
  return TSqlValue(Storage(TSqlBytes{std::make_shared<const std::string>(std::move(bytes))}));
}

// Blanks around the number and a leading "+" are dropped, the digits stay as written: " +1.50 " is
// stored as "1.50", not "1.5". The view points into the caller's text, hence the copy on return.
TSqlValue TSqlValue::FromDecimal(std::string_view text) {
  std::string_view decimal;
  if (!TryDecimalText(text, decimal)) {
    throw ESqlValueError("\"" + std::string(text) + "\" is not a valid decimal number.");
  }
  return TSqlValue(Storage(TSqlDecimal{std::string(decimal)}));
}

TSqlValue TSqlValue::FromDate(const TSqlDate& date) {
  // Throws before anything is built, so a Date value holds a date that passed the check.
  CheckSqlDate(date);
  return TSqlValue(Storage(date));
}

TSqlValue TSqlValue::FromTime(const TSqlTime& time) {
  CheckSqlTime(time);
  return TSqlValue(Storage(time));
}

TSqlValue TSqlValue::FromDateTime(const TSqlDateTime& dateTime) {
  CheckSqlDateTime(dateTime);
  return TSqlValue(Storage(dateTime));
}

// Boolean counts because it converts to 1 or 0. A text does not, even if it holds digits.
bool TSqlValue::IsNumeric() const {
  switch (Kind()) {
    case TSqlValueKind::Int64:
    case TSqlValueKind::UInt64:
    case TSqlValueKind::Decimal:
    case TSqlValueKind::Double:
    case TSqlValueKind::Boolean:
      return true;
    default:
      return false;
  }
}

// Doesn't return, which is why callers can end with it and give no value. AsInt64() on the double
// 1.5 reports: Cannot convert double value "1.5" to a signed 64-bit integer. NULL is named without
// quotes, to keep it apart from an empty text.
void TSqlValue::FailConversion(std::string_view target) const {
  std::string message = "Cannot convert ";
  if (IsNull()) {
    message += "NULL";
  } else {
    message += std::string(SqlValueKindName(Kind())) + " value \"" + ToText() + "\"";
  }
  throw ESqlValueError(message + " to " + std::string(target) + ".");
}

// --- conversions ---

std::string TSqlValue::ToText() const {
  switch (Kind()) {
    case TSqlValueKind::Null:
      return {};
    case TSqlValueKind::Double:
      // Must not go through AsDecimalText as the other numbers do: that fails for infinity and
      // NaN, and FailConversion calls ToText again for its message, so the two would recurse
      // without end.
      return DoubleToText(std::get<double>(value_));
    case TSqlValueKind::Int64:
    case TSqlValueKind::UInt64:
    case TSqlValueKind::Decimal:
    case TSqlValueKind::Boolean:
      return AsDecimalText();
    case TSqlValueKind::Text:
      return std::get<std::string>(value_);
    case TSqlValueKind::Bytes:
      return std::string(std::get<TSqlBytes>(value_).View());
    case TSqlValueKind::Date:
      return DateToText(std::get<TSqlDate>(value_));
    case TSqlValueKind::Time:
      return TimeToText(std::get<TSqlTime>(value_));
    case TSqlValueKind::DateTime:
      return DateTimeToText(std::get<TSqlDateTime>(value_));
  }
  return {};
}

std::string TSqlValue::AsText() const {
  if (IsNull()) FailConversion("text");
  return ToText();
}

std::string TSqlValue::AsBytes() const {
  return std::string(BytesView());
}

// Only these two kinds own octets to point at. For the others the text would be a temporary, gone
// before the caller could read the view.
std::string_view TSqlValue::BytesView() const {
  if (Kind() == TSqlValueKind::Bytes) return std::get<TSqlBytes>(value_).View();
  if (Kind() == TSqlValueKind::Text) return std::get<std::string>(value_);
  FailConversion("bytes");
}

std::size_t TSqlValue::TextSize() const {
  if (Kind() == TSqlValueKind::Bytes || Kind() == TSqlValueKind::Text) return BytesView().size();
  return ToText().size();
}

std::string TSqlValue::AsDecimalText() const {
  switch (Kind()) {
    case TSqlValueKind::Int64:
      return IntegerToText(std::get<std::int64_t>(value_));
    case TSqlValueKind::UInt64:
      return IntegerToText(std::get<std::uint64_t>(value_));
    case TSqlValueKind::Decimal:
      return std::get<TSqlDecimal>(value_).text;
    case TSqlValueKind::Double: {
      const double value = std::get<double>(value_);
      // Infinity and NaN have no decimal digits.
      if (!std::isfinite(value)) break;
      return DoubleToFixedText(value);
    }
    case TSqlValueKind::Boolean:
      return std::get<bool>(value_) ? "1" : "0";
    case TSqlValueKind::Text: {
      const std::string_view text = std::get<std::string>(value_);
      std::string_view decimal;
      // The exact digits come first, so "0.10" keeps its zero. Only forms outside digits[.digits]
      // go through a double: "1.5e3" gives "1500" and ".5" gives "0.5".
      if (TryDecimalText(text, decimal)) return std::string(decimal);
      double value = 0;
      if (TryTextToDouble(text, value) && std::isfinite(value)) return DoubleToFixedText(value);
      break;
    }
    default:
      break;
  }
  FailConversion("a number");
}

std::int64_t TSqlValue::AsInt64() const {
  switch (Kind()) {
    case TSqlValueKind::Int64:
      return std::get<std::int64_t>(value_);
    case TSqlValueKind::UInt64: {
      const std::uint64_t value = std::get<std::uint64_t>(value_);
      // Compared as unsigned: 9223372036854775807 passes, one more fails instead of turning
      // negative.
      if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(value);
      }
      break;
    }
    case TSqlValueKind::Boolean:
      return std::get<bool>(value_) ? 1 : 0;
    case TSqlValueKind::Double: {
      // The range is tested before the cast, because casting a double that does not fit is
      // undefined behaviour. NaN fails the trunc test, and the infinities pass it but fail the
      // range.
      const double value = std::get<double>(value_);
      // 2^63 is exactly representable; every integral double below it converts exactly.
      if (std::trunc(value) == value && value >= -9223372036854775808.0 &&
          value < 9223372036854775808.0) {
        return static_cast<std::int64_t>(value);
      }
      break;
    }
    case TSqlValueKind::Decimal:
    case TSqlValueKind::Text: {
      std::int64_t value = 0;
      // "42.000" gives 42; "42.5" and "1e3" are refused, since a zero fraction is the only
      // addition allowed to the digits.
      if (TryIntegralTextToInt64(ToText(), value)) return value;
      break;
    }
    default:
      break;
  }
  FailConversion("a signed 64-bit integer");
}

std::uint64_t TSqlValue::AsUInt64() const {
  switch (Kind()) {
    case TSqlValueKind::UInt64:
      return std::get<std::uint64_t>(value_);
    case TSqlValueKind::Int64: {
      const std::int64_t value = std::get<std::int64_t>(value_);
      if (value >= 0) return static_cast<std::uint64_t>(value);
      break;
    }
    case TSqlValueKind::Boolean:
      return std::get<bool>(value_) ? 1 : 0;
    case TSqlValueKind::Double: {
      const double value = std::get<double>(value_);
      // The upper bound is 2^64 itself and is excluded. Negative zero passes and gives 0.
      if (std::trunc(value) == value && value >= 0 && value < 18446744073709551616.0) {
        return static_cast<std::uint64_t>(value);
      }
      break;
    }
    case TSqlValueKind::Decimal:
    case TSqlValueKind::Text: {
      std::uint64_t value = 0;
      if (TryIntegralTextToUInt64(ToText(), value)) return value;
      break;
    }
    default:
      break;
  }
  FailConversion("an unsigned 64-bit integer");
}

double TSqlValue::AsDouble() const {
  switch (Kind()) {
    case TSqlValueKind::Double:
      return std::get<double>(value_);
    case TSqlValueKind::Int64:
      // Above 2^53 neighbouring integers share a double: 9007199254740993 becomes
      // 9007199254740992.
      return static_cast<double>(std::get<std::int64_t>(value_));
    case TSqlValueKind::UInt64:
      return static_cast<double>(std::get<std::uint64_t>(value_));
    case TSqlValueKind::Boolean:
      return std::get<bool>(value_) ? 1.0 : 0.0;
    case TSqlValueKind::Decimal:
    case TSqlValueKind::Text: {
      double value = 0;
      if (TryTextToDouble(ToText(), value)) return value;
      break;
    }
    default:
      break;
  }
  FailConversion("a double");
}

bool TSqlValue::AsBoolean() const {
  switch (Kind()) {
    case TSqlValueKind::Boolean:
      return std::get<bool>(value_);
    case TSqlValueKind::Int64:
      return std::get<std::int64_t>(value_) != 0;
    case TSqlValueKind::UInt64:
      return std::get<std::uint64_t>(value_) != 0;
    case TSqlValueKind::Double:
      return std::get<double>(value_) != 0.0;
    case TSqlValueKind::Decimal: {
      const std::string_view text = std::get<TSqlDecimal>(value_).text;
      // One nonzero digit decides, without a detour through double where a tiny decimal could
      // underflow to zero: "-0.00" is false, "0.01" is true.
      return text.find_first_of("123456789") != std::string_view::npos;
    }
    case TSqlValueKind::Text: {
      bool value = false;
      if (TryTextToBoolean(std::get<std::string>(value_), value)) return value;
      break;
    }
    default:
      break;
  }
  FailConversion("a boolean");
}

TSqlDate TSqlValue::AsDate() const {
  switch (Kind()) {
    case TSqlValueKind::Date:
      return std::get<TSqlDate>(value_);
    case TSqlValueKind::DateTime: {
      const TSqlDateTime& value = std::get<TSqlDateTime>(value_);
      // Only midnight converts, as any other time of day would be lost; a single microsecond is
      // enough to fail.
      if (value.hour == 0 && value.minute == 0 && value.second == 0 && value.microsecond == 0) {
        return value.date;
      }
      break;
    }
    case TSqlValueKind::Text:
      return TextToDate(std::get<std::string>(value_));
    default:
      break;
  }
  FailConversion("a date");
}

// A date-time is refused, even though it contains a time, because its date would be dropped.
TSqlTime TSqlValue::AsTime() const {
  switch (Kind()) {
    case TSqlValueKind::Time:
      return std::get<TSqlTime>(value_);
    case TSqlValueKind::Text:
      return TextToTime(std::get<std::string>(value_));
    default:
      break;
  }
  FailConversion("a time");
}

TSqlDateTime TSqlValue::AsDateTime() const {
  switch (Kind()) {
    case TSqlValueKind::DateTime:
      return std::get<TSqlDateTime>(value_);
    case TSqlValueKind::Date:
      return TSqlDateTime{std::get<TSqlDate>(value_)};
    case TSqlValueKind::Text: {
      const std::string_view text = TrimBlanks(std::get<std::string>(value_));
      // Ten characters is the length of an ISO date such as "2024-05-01". Trimming comes first so
      // that blanks around it don't spoil the count.
      if (text.size() == 10) return TSqlDateTime{TextToDate(text)};
      return TextToDateTime(text);
    }
    default:
      break;
  }
  FailConversion("a date-time");
}

}  // namespace quelmo
