#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quelmo {

// The kind of a token. The texts of `KindText` ("WHITE", "WORD", ...) are what callers compare
// against; the enum keeps the hot path free of string compares. `None` is the empty kind of a
// token made without one.
enum class TokenKind : std::uint8_t {
  None,
  White,
  Word,
  Ident,
  Quoted,
  Comment,
  Symbol,
  Int,
  Float,
  Hex,
  Eof,
};

std::string_view KindText(TokenKind kind);

// A list of texts passed to the matching helpers: a braced list, a span or a vector of views.
// It only refers to the texts, so it lives for the call it is passed to.
class TTextList {
 public:
  TTextList(std::initializer_list<std::string_view> texts) : texts_(texts.begin(), texts.size()) {}
  TTextList(std::span<const std::string_view> texts) : texts_(texts) {}
  TTextList(const std::vector<std::string_view>& texts) : texts_(texts) {}
  auto begin() const { return texts_.begin(); }
  auto end() const { return texts_.end(); }
  std::size_t size() const { return texts_.size(); }
  bool empty() const { return texts_.empty(); }
  std::string_view operator[](std::size_t i) const { return texts_[i]; }

 private:
  std::span<const std::string_view> texts_;
};

// One token: its exact text (quotes, comment markers and line breaks included), its kind and
// where its first character stands: `Position` is a 0-based byte offset into the UTF-8 text,
// `Line` and `Column` are 1-based, the column counted in code points.
class TToken {
 public:
  TToken() = default;
  TToken(std::string value, int column, int line, int position, TokenKind kind = TokenKind::None)
      : value_(std::move(value)), column_(column), line_(line), position_(position), kind_(kind) {}

  const std::string& GetValue() const { return value_; }
  void SetValue(std::string value) { value_ = std::move(value); }
  TokenKind Kind() const { return kind_; }
  std::string_view GetKind() const { return KindText(kind_); }
  int Column() const { return column_; }
  int Line() const { return line_; }
  int Position() const { return position_; }

  // Case-sensitive compares bytes; otherwise ASCII letters compare without regard to case.
  bool IsValue(std::string_view text, bool case_sensitive = false) const;
  bool IsValueOneOf(TTextList texts, bool case_sensitive = false) const;
  // Exact kind texts; the pseudo-kind "NUMBER" matches "INT" and "FLOAT" (not "HEX").
  bool IsKindOneOf(TTextList kinds) const;
  // The value with ASCII letters in upper case.
  std::string GetUpperValue() const;
  // Length of the value in bytes.
  int GetValueLength() const { return static_cast<int>(value_.size()); }

 private:
  std::string value_;
  std::int32_t column_ = 0;
  std::int32_t line_ = 0;
  std::int32_t position_ = 0;
  TokenKind kind_ = TokenKind::None;
};

// The token read past the end of a text: empty value, kind "EOF", column, line and position -1.
// It is a constant that no list ever holds, so it outlives every token string.
const TToken& EOFToken();

// Text comparison shared by tokens and token strings.
bool EqualText(std::string_view a, std::string_view b, bool case_sensitive);
bool StartsWithText(std::string_view text, std::string_view prefix, bool case_sensitive);

}  // namespace quelmo
