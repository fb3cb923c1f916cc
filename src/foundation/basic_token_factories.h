#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/token_factory.h"

namespace quelmo {

// White space: a run of characters whose flag is set (codes 0..32 at first) and that are no
// letters or digits. Characters of code 256 or more never continue white space.
class TWhiteSpaceFactory : public TTokenFactory {
 public:
  explicit TWhiteSpaceFactory(TTokenizer* tokenizer);
  TToken GetNextToken(char32_t first, int& column, int& line) override;

  std::array<bool, 256> WhiteChars{};
};

// Symbols: one character, or the longest registered symbol that the text continues with.
class TSymbolFactory : public TTokenFactory, public ISymbolTokenFactory {
 public:
  explicit TSymbolFactory(TTokenizer* tokenizer);
  TToken GetNextToken(char32_t first, int& column, int& line) override;
  void AddSymbol(std::string_view text) override;

  const std::vector<std::string>& Symbols() const { return symbols_; }
  // In characters (code points); 1 while no symbol is registered.
  std::size_t MaxSymbolLength() const { return max_symbol_length_; }

 private:
  std::vector<std::string> symbols_;
  // The same symbols, longest first, for the longest match.
  std::vector<std::string> by_length_;
  // First bytes of registered symbols: any other character is a symbol of its own at once.
  std::array<bool, 256> starts_symbol_{};
  std::size_t max_symbol_length_ = 1;
};

// Numbers: INT, FLOAT (a dot, or an exponent in MySQL), HEX (0x...), a negative number after
// '-', and a number with two dots as one IDENT (read by the word factory).
class TNumberFactory : public TTokenFactory {
 public:
  explicit TNumberFactory(TTokenizer* tokenizer);
  TToken GetNextToken(char32_t first, int& column, int& line) override;

  // MySQL's numbers, off in the base dialect: 1e3 and 1.5e-3 are FLOAT, 0b101 is HEX (as 0x1F),
  // 0x takes a lower-case x only, and digits that run on into a name are that name (WORD), as
  // in 1st_col, 0x4g or 1e.
  void SetMySQLNumbers(bool value) { mysql_numbers_ = value; }

 private:
  // Gives back all but the first character and lets `factory` read the token.
  TToken HandOver(ITokenFactory& factory, char32_t first, int& column, int& line);

  bool mysql_numbers_ = false;
};

// Quoted strings: from the quote to the matching one; a doubled quote stays inside. A backslash
// is an ordinary character unless backslash escapes are switched on.
class TQuotedFactory : public TTokenFactory {
 public:
  explicit TQuotedFactory(TTokenizer* tokenizer);
  TToken GetNextToken(char32_t first, int& column, int& line) override;

  void SetBackslashEscapes(bool value) { backslash_escapes_ = value; }
  bool GetBackslashEscapes() const { return backslash_escapes_; }

  // The end (one past the closing quote, or the end of the text) of a quoted text whose body
  // begins at `pos`. A doubled closing character stands for one and does not end the text.
  static std::size_t ScanToClosingQuote(std::string_view text, std::size_t pos, char32_t close,
                                        bool backslash_escapes);

 private:
  bool backslash_escapes_ = false;
};

}  // namespace quelmo
