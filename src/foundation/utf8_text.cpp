/*
 * Encodes code points as UTF-8 and builds case handling on top of that. Upper-casing walks the
 * text one code point at a time, maps it and appends the result; the caseless comparison
 * upper-cases both sides and compares the bytes. No state is kept between calls.
 */
#include "foundation/utf8_text.h"

#include "foundation/code_points.h"

namespace quelmo {

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf8UpperCase(std::string_view text) {
  std::string result;
  // Only a first guess: a mapped character can need a different number of bytes.
  result.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    size_t length = 0;
    const char32_t c = DecodeCodePoint(text, pos, length);
    // A malformed byte reads as kInvalidCodePoint, which maps to itself: the byte is kept.
    const char32_t upper = UpperCaseCodePoint(c);
    if (upper == c) {
      result.append(text.substr(pos, length));
    } else {
      AppendUtf8(upper, result);
    }
    pos += length;
  }
  return result;
}

bool Utf8SameText(std::string_view a, std::string_view b) {
  return Utf8UpperCase(a) == Utf8UpperCase(b);
}

}  // namespace quelmo
