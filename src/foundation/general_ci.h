// Names compared as the server compares routine variable names: utf8mb3_general_ci, where
// case and accents make no difference ("e", "E" and "é" are one name).
#pragma once

#include <string_view>

namespace quelmo {

// The collation's weight of a code point; code points outside the Basic Multilingual Plane
// and malformed bytes weigh themselves.
char32_t GeneralCiWeight(char32_t c);

// Equal code point by code point under GeneralCiWeight; no blanks are ignored.
bool GeneralCiSameText(std::string_view a, std::string_view b);

}  // namespace quelmo
