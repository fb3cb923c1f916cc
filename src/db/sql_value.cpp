#include "db/sql_value.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "db/name_value_list.h"

namespace {

constexpr unsigned kMaxTimeHours = 838;

std::string_view Trim(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Appends `value` with at least `width` digits, zero-padded.
void AppendPadded(std::string& out, unsigned value, int width) {
  char buffer[16];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  for (int pad = width - static_cast<int>(end - buffer); pad > 0; --pad) out += '0';
  out.append(buffer, end);
}

void AppendFraction(std::string& out, unsigned microseconds, unsigned decimals) {
  if (decimals == 0) return;
  std::string digits;
  AppendPadded(digits, microseconds, 6);
  out += '.';
  out.append(digits, 0, decimals);
}

// The fewest fraction digits (0..6) that show `microseconds` exactly.
unsigned DecimalsNeeded(unsigned microseconds) {
  if (microseconds == 0) return 0;
  unsigned decimals = 6;
  while (microseconds % 10 == 0) {
    microseconds /= 10;
    --decimals;
  }
  return decimals;
}

// Reads exactly `count` digits (or 1..count when `exact` is false) from the front of `text`.
bool TakeDigits(std::string_view& text, unsigned minCount, unsigned maxCount, unsigned& value) {
  unsigned count = 0;
  value = 0;
  while (count < maxCount && count < text.size() && text[count] >= '0' && text[count] <= '9') {
    value = value * 10 + static_cast<unsigned>(text[count] - '0');
    ++count;
  }
  if (count < minCount) return false;
  text.remove_prefix(count);
  return true;
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// "[.f{1,6}]" at the end of a time text.
bool TakeFraction(std::string_view& text, unsigned& microseconds, unsigned& decimals) {
  microseconds = 0;
  decimals = 0;
  if (!TakeChar(text, '.')) return true;
  std::string_view before = text;
  if (!TakeDigits(text, 1, 6, microseconds)) return false;
  decimals = static_cast<unsigned>(before.size() - text.size());
  for (unsigned i = decimals; i < 6; ++i) microseconds *= 10;
  return true;
}

// "HH:MM:SS[.ffffff]" with the hour digits given; leaves `text` after what it read.
bool TakeClock(std::string_view& text, unsigned minHourDigits, unsigned maxHourDigits,
               unsigned& hours, unsigned& minutes, unsigned& seconds, unsigned& microseconds,
               unsigned& decimals) {
  return TakeDigits(text, minHourDigits, maxHourDigits, hours) && TakeChar(text, ':') &&
         TakeDigits(text, 2, 2, minutes) && TakeChar(text, ':') &&
         TakeDigits(text, 2, 2, seconds) && TakeFraction(text, microseconds, decimals);
}

bool TakeDate(std::string_view& text, TSqlDate& date) {
  unsigned year = 0;
  if (!TakeDigits(text, 4, 4, year) || !TakeChar(text, '-') ||
      !TakeDigits(text, 2, 2, date.month) || !TakeChar(text, '-') ||
      !TakeDigits(text, 2, 2, date.day)) {
    return false;
  }
  date.year = static_cast<int>(year);
  return true;
}

void CheckDate(const TSqlDate& date) {
  if (date.year < 0 || date.year > 9999 || date.month > 12 || date.day > 31) {
    throw ESqlValueError("Date out of range: " + DateToText(date));
  }
}

void CheckTime(const TSqlTime& time) {
  const bool overMax =
      time.hours > kMaxTimeHours || (time.hours == kMaxTimeHours && time.minutes == 59 &&
                                     time.seconds == 59 && time.microseconds > 0);
  if (overMax || time.minutes > 59 || time.seconds > 59 || time.microseconds > 999999 ||
      time.decimals > 6) {
    throw ESqlValueError("Time out of range");
  }
}

void CheckDateTime(const TSqlDateTime& value) {
  CheckDate(value.date);
  if (value.hour > 23 || value.minute > 59 || value.second > 59 || value.microsecond > 999999 ||
      value.decimals > 6) {
    throw ESqlValueError("Date-time out of range");
  }
}

template <typename T>
bool TryParseWhole(std::string_view text, T& value) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// An integer from a decimal text whose fraction, if any, is all zeros ("42.000").
template <typename T>
bool TryIntegralText(std::string_view text, T& value) {
  text = Trim(text);
  if (!IsDecimalText(text)) return false;
  const auto point = text.find('.');
  if (point != std::string_view::npos &&
      text.find_first_not_of('0', point + 1) != std::string_view::npos) {
    return false;
  }
  return TryParseWhole(text.substr(0, point), value);
}

[[noreturn]] void FailParse(std::string_view what, std::string_view text) {
  throw ESqlValueError("\"" + std::string(text) + "\" is not a valid " + std::string(what) + ".");
}

}  // namespace

bool TSqlTime::operator==(const TSqlTime& other) const {
  const bool zero = hours == 0 && minutes == 0 && seconds == 0 && microseconds == 0;
  return (negative == other.negative || zero) && hours == other.hours && minutes == other.minutes &&
         seconds == other.seconds && microseconds == other.microseconds;
}

bool TSqlDateTime::operator==(const TSqlDateTime& other) const {
  return date == other.date && hour == other.hour && minute == other.minute &&
         second == other.second && microsecond == other.microsecond;
}

// --- text forms ---

std::string DateToText(const TSqlDate& date) {
  std::string out;
  AppendPadded(out, static_cast<unsigned>(date.year < 0 ? 0 : date.year), 4);
  out += '-';
  AppendPadded(out, date.month, 2);
  out += '-';
  AppendPadded(out, date.day, 2);
  return out;
}

std::string TimeToText(const TSqlTime& time) {
  std::string out;
  if (time.negative && !(time == TSqlTime{})) out += '-';
  AppendPadded(out, time.hours, 2);
  out += ':';
  AppendPadded(out, time.minutes, 2);
  out += ':';
  AppendPadded(out, time.seconds, 2);
  AppendFraction(out, time.microseconds,
                 std::max(time.decimals, DecimalsNeeded(time.microseconds)));
  return out;
}

std::string DateTimeToText(const TSqlDateTime& value) {
  std::string out = DateToText(value.date);
  out += ' ';
  AppendPadded(out, value.hour, 2);
  out += ':';
  AppendPadded(out, value.minute, 2);
  out += ':';
  AppendPadded(out, value.second, 2);
  AppendFraction(out, value.microsecond,
                 std::max(value.decimals, DecimalsNeeded(value.microsecond)));
  return out;
}

TSqlDate TextToDate(std::string_view text) {
  std::string_view rest = Trim(text);
  TSqlDate date;
  if (!TakeDate(rest, date) || !rest.empty()) FailParse("date", text);
  CheckDate(date);
  return date;
}

TSqlTime TextToTime(std::string_view text) {
  std::string_view rest = Trim(text);
  TSqlTime time;
  time.negative = TakeChar(rest, '-');
  if (!TakeClock(rest, 1, 3, time.hours, time.minutes, time.seconds, time.microseconds,
                 time.decimals) ||
      !rest.empty()) {
    FailParse("time", text);
  }
  CheckTime(time);
  return time;
}

TSqlDateTime TextToDateTime(std::string_view text) {
  std::string_view rest = Trim(text);
  TSqlDateTime value;
  if (!TakeDate(rest, value.date) || !(TakeChar(rest, ' ') || TakeChar(rest, 'T')) ||
      !TakeClock(rest, 2, 2, value.hour, value.minute, value.second, value.microsecond,
                 value.decimals) ||
      !rest.empty()) {
    FailParse("date-time", text);
  }
  CheckDateTime(value);
  return value;
}

// --- numbers ---

bool TryTextToInt64(std::string_view text, std::int64_t& value) {
  return TryParseWhole(text, value);
}

bool TryTextToUInt64(std::string_view text, std::uint64_t& value) {
  return TryParseWhole(text, value);
}

bool TryTextToDouble(std::string_view text, double& value) {
  return TryParseWhole(text, value);
}

bool IsDecimalText(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  const auto point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto allDigits = [](std::string_view part) {
    return part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (point != std::string_view::npos && fraction.empty()) return false;
  return !whole.empty() && allDigits(whole) && allDigits(fraction);
}

namespace {

// The shortest text that reads back as the same double, without an exponent.
std::string DoubleToFixedText(double value) {
  char buffer[400];  // the longest fixed form of a finite double has about 330 characters
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, end);
}

}  // namespace

std::string DoubleToText(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

const char* SqlValueKindName(TSqlValueKind kind) {
  static constexpr const char* kNames[] = {
      "NULL", "signed integer", "unsigned integer", "decimal", "double", "boolean", "text", "bytes",
      "date", "time",           "date-time"};
  return kNames[static_cast<std::size_t>(kind)];
}

// --- construction ---

TSqlValue TSqlValue::FromInt64(std::int64_t value) {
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
  return TSqlValue(Storage(TSqlBytes{std::move(bytes)}));
}

TSqlValue TSqlValue::FromDecimal(std::string_view text) {
  std::string_view trimmed = Trim(text);
  if (!IsDecimalText(trimmed)) FailParse("decimal number", text);
  if (trimmed.front() == '+') trimmed.remove_prefix(1);
  return TSqlValue(Storage(TSqlDecimal{std::string(trimmed)}));
}

TSqlValue TSqlValue::FromDate(const TSqlDate& date) {
  CheckDate(date);
  return TSqlValue(Storage(date));
}

TSqlValue TSqlValue::FromTime(const TSqlTime& time) {
  CheckTime(time);
  return TSqlValue(Storage(time));
}

TSqlValue TSqlValue::FromDateTime(const TSqlDateTime& dateTime) {
  CheckDateTime(dateTime);
  return TSqlValue(Storage(dateTime));
}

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
      return DoubleToText(std::get<double>(value_));
    case TSqlValueKind::Int64:
    case TSqlValueKind::UInt64:
    case TSqlValueKind::Decimal:
    case TSqlValueKind::Boolean:
      return AsDecimalText();
    case TSqlValueKind::Text:
      return std::get<std::string>(value_);
    case TSqlValueKind::Bytes:
      return std::get<TSqlBytes>(value_).data;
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
  if (Kind() == TSqlValueKind::Bytes) return std::get<TSqlBytes>(value_).data;
  if (Kind() == TSqlValueKind::Text) return std::get<std::string>(value_);
  FailConversion("bytes");
}

std::string TSqlValue::AsDecimalText() const {
  switch (Kind()) {
    case TSqlValueKind::Int64: {
      char buffer[24];
      auto [end, ec] =
          std::to_chars(buffer, buffer + sizeof buffer, std::get<std::int64_t>(value_));
      return std::string(buffer, end);
    }
    case TSqlValueKind::UInt64: {
      char buffer[24];
      auto [end, ec] =
          std::to_chars(buffer, buffer + sizeof buffer, std::get<std::uint64_t>(value_));
      return std::string(buffer, end);
    }
    case TSqlValueKind::Decimal:
      return std::get<TSqlDecimal>(value_).text;
    case TSqlValueKind::Double: {
      const double value = std::get<double>(value_);
      if (!std::isfinite(value)) break;
      return DoubleToFixedText(value);
    }
    case TSqlValueKind::Boolean:
      return std::get<bool>(value_) ? "1" : "0";
    case TSqlValueKind::Text: {
      const std::string_view text = Trim(std::get<std::string>(value_));
      if (IsDecimalText(text)) return std::string(text.front() == '+' ? text.substr(1) : text);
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
      if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(value);
      }
      break;
    }
    case TSqlValueKind::Boolean:
      return std::get<bool>(value_) ? 1 : 0;
    case TSqlValueKind::Double: {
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
      if (TryIntegralText(ToText(), value)) return value;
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
      if (std::trunc(value) == value && value >= 0 && value < 18446744073709551616.0) {
        return static_cast<std::uint64_t>(value);
      }
      break;
    }
    case TSqlValueKind::Decimal:
    case TSqlValueKind::Text: {
      std::uint64_t value = 0;
      if (TryIntegralText(ToText(), value)) return value;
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
      const std::string_view text = Trim(std::get<std::string>(value_));
      if (text.size() == 10) return TSqlDateTime{TextToDate(text)};
      return TextToDateTime(text);
    }
    default:
      break;
  }
  FailConversion("a date-time");
}
