#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quelmo {

// Numbers read from and written to text with std::from_chars/std::to_chars, never through the
// process locale. Surrounding blanks and a leading "+" are allowed when reading.

// Whole-text number parsing; false when the text is not a number of the kind or out of range.
bool TryTextToInt64(std::string_view text, std::int64_t& value);
bool TryTextToUInt64(std::string_view text, std::uint64_t& value);
bool TryTextToDouble(std::string_view text, double& value);
// [+-]digits[.digits], without blanks.
bool IsDecimalText(std::string_view text);
// The decimal number of the text without the blanks around it and without a leading "+";
// false when the text is no such number.
bool TryDecimalText(std::string_view text, std::string_view& decimal);
// The decimal text of an integer.
std::string IntegerToText(std::int64_t value);
std::string IntegerToText(std::uint64_t value);
// The shortest digits that read back as the same double, placed as the server prints a DOUBLE
// ("0.1", "100000000000000", "1e15", "1.5e-16").
std::string DoubleToText(double value);
// The same without an exponent ("100000000000000000000").
std::string DoubleToFixedText(double value);
// An integer from a decimal text whose fraction, if any, is all zeros ("42.000").
bool TryIntegralTextToInt64(std::string_view text, std::int64_t& value);
bool TryIntegralTextToUInt64(std::string_view text, std::uint64_t& value);

}  // namespace quelmo
