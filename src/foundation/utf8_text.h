// Writing code points as UTF-8, and case handling of UTF-8 text without the process locale.
#pragma once

#include <string>
#include <string_view>

namespace quelmo {

void AppendUtf8(char32_t c, std::string& out);

// Every letter in capitals by the Unicode simple case mapping (one code point for one, so
// lines and columns stay where they were); malformed bytes stay as they are.
std::string Utf8UpperCase(std::string_view text);

// Equal after Utf8UpperCase.
bool Utf8SameText(std::string_view a, std::string_view b);

}  // namespace quelmo
