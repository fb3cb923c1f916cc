#pragma once

#include <cstddef>
#include <string_view>

namespace quelmo {

// Reading UTF-8 text one code point at a time, and the character classes every tokenizer table
// shares.

// A byte that cannot start a well-formed UTF-8 sequence (or a sequence that is cut short, over
// long, or encodes a surrogate) reads as this code point and consumes one byte, so malformed
// text still tokenizes and round-trips byte for byte.
inline constexpr char32_t kInvalidCodePoint = 0xFFFD;

// Decodes the code point at `pos` (which must be inside the text) and stores its length in
// bytes in `length`.
char32_t DecodeCodePoint(std::string_view text, std::size_t pos, std::size_t& length);

// The index into a 256-entry character table: the code itself below 256, else 0.
inline constexpr unsigned CharTableIndex(char32_t c) {
  return c < 256 ? unsigned(c) : 0u;
}

// A Unicode letter or digit of any script (decided without the process locale).
bool IsWordLetter(char32_t c);

// The capital of a letter by the Unicode simple case mapping (one code point for one, decided
// without the process locale); any other code point unchanged.
char32_t UpperCaseCodePoint(char32_t c);

// Number of code points in a UTF-8 text: the bytes that are not continuation bytes (exact for
// well-formed text; a stray continuation byte counts as none).
std::size_t CountCodePoints(std::string_view text);

}  // namespace quelmo
