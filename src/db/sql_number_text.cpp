#include "db/sql_number_text.h"

#include <charconv>

#include "foundation/ascii_text.h"

namespace quelmo {

namespace {

template <typename T>
bool TryParseWhole(std::string_view text, T& value) {
  text = TrimBlanks(text);
  // One sign, then a digit or a point: from_chars alone would take "+-5" once the "+" is
  // gone, and "inf" or "nan" for a double, none of which is a number in SQL.
  const bool hasSign = text.starts_with('+') || text.starts_with('-');
  const std::string_view magnitude = hasSign ? text.substr(1) : text;
  if (magnitude.empty() ||
      !((magnitude.front() >= '0' && magnitude.front() <= '9') || magnitude.front() == '.')) {
    return false;
  }
  if (text.front() == '+') text.remove_prefix(1);
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// An integer from a decimal text whose fraction, if any, is all zeros ("42.000").
template <typename T>
bool TryIntegralText(std::string_view text, T& value) {
  std::string_view decimal;
  if (!TryDecimalText(text, decimal)) return false;
  const auto point = decimal.find('.');
  if (point != std::string_view::npos &&
      decimal.find_first_not_of('0', point + 1) != std::string_view::npos) {
    return false;
  }
  return TryParseWhole(decimal.substr(0, point), value);
}

template <typename T>
std::string IntegerText(T value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

}  // namespace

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

bool TryDecimalText(std::string_view text, std::string_view& decimal) {
  text = TrimBlanks(text);
  if (!IsDecimalText(text)) return false;
  if (text.front() == '+') text.remove_prefix(1);
  decimal = text;
  return true;
}

std::string IntegerToText(std::int64_t value) {
  return IntegerText(value);
}

std::string IntegerToText(std::uint64_t value) {
  return IntegerText(value);
}

std::string DoubleToFixedText(double value) {
  char buffer[400];  // the longest fixed form of a finite double has about 330 characters
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, end);
}

std::string DoubleToText(double value) {
  char buffer[64];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = scientific.find('e');
  if (e == std::string_view::npos) return std::string(scientific);  // inf, nan
  const bool negative = scientific.front() == '-';
  std::string digits;
  for (const char c : scientific.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  const std::string_view power = scientific.substr(e + 1);
  std::from_chars(power.data() + (power.front() == '+' ? 1 : 0), power.data() + power.size(),
                  exponent);
  // The server's placement, the value being 0.<digits> times ten to the `point`: plain from
  // 1e-15 up, while the point falls among the digits or 15 digits at most stand before it;
  // else with an exponent, written without "+" or leading zeros.
  const int point = exponent + 1;
  const int length = static_cast<int>(digits.size());
  std::string text = negative ? "-" : "";
  if (point <= 0 && point >= -14) {
    text += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (point > 0 && point < length) {
    text += digits.substr(0, static_cast<std::size_t>(point)) + "." +
            digits.substr(static_cast<std::size_t>(point));
  } else if (point > 0 && point <= 15) {
    text += digits + std::string(static_cast<std::size_t>(point - length), '0');
  } else {
    text += digits.substr(0, 1);
    if (length > 1) text += "." + digits.substr(1);
    text += "e" + std::to_string(exponent);
  }
  return text;
}

bool TryIntegralTextToInt64(std::string_view text, std::int64_t& value) {
  return TryIntegralText(text, value);
}

bool TryIntegralTextToUInt64(std::string_view text, std::uint64_t& value) {
  return TryIntegralText(text, value);
}

}  // namespace quelmo
