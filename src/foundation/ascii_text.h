// Case and blank handling by ASCII rules alone. Names, keywords and tags are compared this way,
// so no result depends on the process locale; bytes of UTF-8 sequences pass unchanged.
#pragma once

#include <string>
#include <string_view>

namespace quelmo {

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string UpperAscii(std::string_view text);
std::string LowerAscii(std::string_view text);

// Equal without regard to ASCII case.
bool SameTextAscii(std::string_view a, std::string_view b);
// `text` begins with `prefix`, without regard to ASCII case.
bool StartsWithAscii(std::string_view text, std::string_view prefix);

// A blank: space, tab, CR or LF.
constexpr bool IsBlankChar(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A blank or any other control character: every code up to the space.
constexpr bool IsBlankOrControl(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

// Without surrounding blanks.
std::string_view TrimBlanks(std::string_view text);
// Without surrounding blanks and control characters.
std::string_view TrimBlanksAndControls(std::string_view text);

}  // namespace quelmo
