// UTF-8 code points and case handling without the process locale.
#pragma once

#include <string>
#include <string_view>

namespace quelmo {

constexpr char32_t kInvalidCodePoint = 0xFFFFFFFF;

// Reads the code point at `pos` and advances past it; a malformed sequence answers
// kInvalidCodePoint and leaves `pos` where it was.
char32_t NextCodePoint(std::string_view text, size_t& pos);

void AppendUtf8(char32_t c, std::string& out);

// ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters change case; every other
// character (and any malformed byte) stays as it is.
std::string Utf8UpperCase(std::string_view text);

// Equal after Utf8UpperCase.
bool Utf8SameText(std::string_view a, std::string_view b);

}  // namespace quelmo
