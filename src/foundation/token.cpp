/*
 * Compares tokens by value and by kind text. A token stores its kind as an enum, turned into text
 * when a caller asks by name; value tests go through EqualText, where the flag picks byte equality
 * or ASCII case folding.
 */
#include "foundation/token.h"

#include <algorithm>
#include <array>

#include "foundation/ascii_text.h"

namespace quelmo {

namespace {

// Indexed by the enum's number, so the order here must follow TokenKind: Int is 7 and gives "INT".
constexpr std::array<std::string_view, 11> kKindTexts = {
    "", "WHITE", "WORD", "IDENT", "QUOTED", "COMMENT", "SYMBOL", "INT", "FLOAT", "HEX", "EOF"};

}  // namespace

std::string_view KindText(TokenKind kind) {
  return kKindTexts[static_cast<std::size_t>(kind)];
}

bool EqualText(std::string_view a, std::string_view b, bool case_sensitive) {
  return case_sensitive ? a == b : SameTextAscii(a, b);
}

bool StartsWithText(std::string_view text, std::string_view prefix, bool case_sensitive) {
  return case_sensitive ? text.starts_with(prefix) : StartsWithAscii(text, prefix);
}

bool TToken::IsValue(std::string_view text, bool case_sensitive) const {
  return EqualText(value_, text, case_sensitive);
}

bool TToken::IsValueOneOf(TTextList texts, bool case_sensitive) const {
  // An empty list matches nothing.
  return std::any_of(texts.begin(), texts.end(),
                     [&](std::string_view t) { return IsValue(t, case_sensitive); });
}

bool TToken::IsKindOneOf(TTextList kinds) const {
  const std::string_view own = GetKind();
  const bool is_number = kind_ == TokenKind::Int || kind_ == TokenKind::Float;
  return std::any_of(kinds.begin(), kinds.end(),
                     [&](std::string_view k) { return k == own || (is_number && k == "NUMBER"); });
}

std::string TToken::GetUpperValue() const {
  return UpperAscii(value_);
}

const TToken& EOFToken() {
  // Built on the first call and shared afterwards, so the returned reference stays valid between
  // calls.
  static const TToken eof("", -1, -1, -1, TokenKind::Eof);
  return eof;
}

}  // namespace quelmo
