#pragma once

#include <memory>
#include <string>

#include "foundation/sql_tokenizer.h"
#include "foundation/word_factory.h"

namespace quelmo {

// MySQL words: backquoted identifiers, names that may begin with '$' (a '%' ends them), and
// variables: '@' or "@@" followed by a name (letters, digits, '_', '$', '.', so @@session.x is
// one word) or, after a single '@', a quoted name. A variable is one WORD; an '@' that starts
// none is the SYMBOL "@". Also the literals x'..', b'..' and N'..'.
class TMyWordFactory : public TWordFactory {
 public:
  explicit TMyWordFactory(TTokenizer* tokenizer);
  TToken GetNextToken(char32_t first, int& column, int& line) override;

  void SetBackslashEscapes(bool value) { backslash_escapes_ = value; }

 private:
  // The end of the variable whose '@' ends before `pos`, or `pos` itself when there is none.
  std::size_t ReadVariable(std::size_t pos) const;
  // x'..' and b'..' (HEX) and N'..' (QUOTED) are one token each, as a blank between the letter
  // and the quote would make a name and a string of them. The kind, and in `end` the end of
  // the literal whose letter `first` ends before `pos`; TokenKind::None when there is none.
  TokenKind ReadPrefixedLiteral(char32_t first, std::size_t pos, std::size_t& end) const;

  bool backslash_escapes_ = false;
};

// MySQL comments: also '#' to the end of the line; "--" starts a comment only before a blank,
// a control character or the end of the text.
class TMySQLCommentFactory : public TSQLCommentFactory {
 public:
  using TSQLCommentFactory::TSQLCommentFactory;

 protected:
  bool StartsLineComment(char32_t first) const override;
};

// MySQL text as the server reads it under its default mode: backquoted identifiers, strings
// in apostrophes or double quotes, the MySQL operators, variables, numbers with exponents and
// numbers that begin with a dot.
class TMySQLTokenizer : public TSQLTokenizer {
 public:
  explicit TMySQLTokenizer(std::string text = {});

  std::unique_ptr<TTokenizer> CreateLike(std::string text) const override;
  void SetIgnoreComments(bool value) override;

  // ANSI_QUOTES: a double-quoted text is an identifier (IDENT) instead of a string (QUOTED).
  void SetAnsiQuotes(bool value);
  bool GetAnsiQuotes() const { return ansi_quotes_; }
  // Backslash escapes inside quoted strings, for text typed by a user. Off by default: routine
  // bodies read from the server arrive with their escapes already processed.
  void SetBackslashEscapes(bool value);
  bool GetBackslashEscapes() const { return backslash_escapes_; }

 protected:
  void CopySwitchesFrom(const TTokenizer& other) override;

 private:
  bool ansi_quotes_ = false;
  bool backslash_escapes_ = false;
};

}  // namespace quelmo
