#include "foundation/code_points.h"

#include <locale.h>
#include <wctype.h>

#include <array>

#include "foundation/ascii_text.h"

namespace quelmo {

char32_t DecodeCodePoint(std::string_view text, std::size_t pos, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = byte(0);
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t need;
  char32_t cp;
  char32_t min;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return kInvalidCodePoint;
  }
  if (pos + need >= text.size()) return kInvalidCodePoint;
  for (std::size_t i = 1; i <= need; ++i) {
    const unsigned char b = byte(i);
    if ((b & 0xC0) != 0x80) return kInvalidCodePoint;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalidCodePoint;
  length = need + 1;
  return cp;
}

namespace {

// glibc's built-in C.UTF-8 locale classifies and case-maps every script; it is used as an
// explicit object, so the process locale never changes what is a letter or a capital.
locale_t Utf8Locale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
  return locale;
}

bool ClassifyWordLetter(char32_t c) {
  if (c < 128) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }
  if (c == kInvalidCodePoint) return false;
  const locale_t locale = Utf8Locale();
  // Without the locale, MySQL's own rule is the safe guess: any non-ASCII character may be
  // part of an unquoted name.
  if (locale == locale_t(nullptr)) return c >= 256;
  return iswalnum_l(static_cast<wint_t>(c), locale) != 0;
}

}  // namespace

bool IsWordLetter(char32_t c) {
  static const std::array<bool, 256> low = [] {
    std::array<bool, 256> table{};
    for (char32_t i = 0; i < 256; ++i) table[i] = ClassifyWordLetter(i);
    return table;
  }();
  return c < 256 ? low[c] : ClassifyWordLetter(c);
}

char32_t UpperCaseCodePoint(char32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(AsciiUpper(static_cast<char>(c)));
  const locale_t locale = Utf8Locale();
  if (locale == locale_t(nullptr)) return c;
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale));
}

std::size_t CountCodePoints(std::string_view text) {
  std::size_t count = 0;
  for (const char ch : text) count += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return count;
}

}  // namespace quelmo
