#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/code_points.h"
#include "foundation/token.h"
#include "foundation/token_factory.h"

namespace quelmo {

class TWordFactory;
class TCommentFactory;
class TSymbolFactory;
class TNumberFactory;
class TQuotedFactory;
class TWhiteSpaceFactory;

// Turns a UTF-8 text into tokens. The first character of each token selects, through a
// 256-entry table, one of six pluggable factories that reads the rest of the token. A derived
// tokenizer changes the dialect by supplying its own word and comment factories and re-mapping
// the table in its constructor.
//
// The base dialect knows brace, parenthesis-star and double-slash comments and joins dotted
// names into one IDENT token. Concatenating the values of all tokens gives the text back.
class TTokenizer {
 public:
  explicit TTokenizer(std::string text = {});
  virtual ~TTokenizer();
  TTokenizer(const TTokenizer&) = delete;
  TTokenizer& operator=(const TTokenizer&) = delete;

  // A new tokenizer of this class with the same switches, for another text.
  virtual std::unique_ptr<TTokenizer> CreateLike(std::string text) const;

  // Starts again at the beginning of a new text; the factories and the table stay.
  void SetText(std::string text);
  const std::string& GetText() const { return text_; }

  // The next token, or a copy of `EOFToken()` for every read past the end.
  TToken GetNextToken();

  // True makes '.' end a word, false makes it a word character. Unset (nullopt) until called.
  void SetDotIsDelimiter(bool value);
  std::optional<bool> GetDotIsDelimiter() const { return dot_is_delimiter_; }

  void MapFactory(char32_t c, ITokenFactory& factory);
  void MapFactoryRange(char32_t from, char32_t to, ITokenFactory& factory);

  ISymbolTokenFactory& GetSymbolFactory();
  IWordTokenFactory& GetWordFactory();
  ITokenFactory& GetNumberFactory();
  ITokenFactory& GetCommentFactory();
  ITokenFactory& GetQuotedFactory();
  ITokenFactory& GetWhiteSpaceFactory();

  // Reading, for the factories. The reading position is a byte offset into the text.
  // The next character and its length in bytes (0 and 0 at the end).
  char32_t PeekChar(std::size_t& bytes) const { return PeekCharAt(pos_, bytes); }
  char32_t PeekChar() const {
    std::size_t bytes;
    return PeekChar(bytes);
  }
  char32_t PeekCharAt(std::size_t pos, std::size_t& bytes) const {
    if (pos >= text_.size()) {
      bytes = 0;
      return 0;
    }
    const auto b = static_cast<unsigned char>(text_[pos]);
    if (b < 0x80) {
      bytes = 1;
      return b;
    }
    return DecodeCodePoint(text_, pos, bytes);
  }
  char32_t ReadChar(std::size_t& bytes) {
    const char32_t c = PeekChar(bytes);
    pos_ += bytes;
    return c;
  }
  void StepBack(std::size_t bytes) { pos_ -= bytes; }
  std::size_t GetCharPosition() const { return pos_; }
  void SetCharPosition(std::size_t pos) { pos_ = pos; }
  // Where the token being read began.
  std::size_t TokenStart() const { return token_start_; }

  // The token from `TokenStart()` to the reading position; moves the counters past it.
  TToken MakeToken(TokenKind kind, int& column, int& line) const;

 protected:
  using WordFactoryMaker = std::unique_ptr<TWordFactory> (*)(TTokenizer*);
  using CommentFactoryMaker = std::unique_ptr<TCommentFactory> (*)(TTokenizer*);

  template <class Factory>
  static std::unique_ptr<TWordFactory> MakeWord(TTokenizer* tokenizer) {
    return std::make_unique<Factory>(tokenizer);
  }
  template <class Factory>
  static std::unique_ptr<TCommentFactory> MakeComment(TTokenizer* tokenizer) {
    return std::make_unique<Factory>(tokenizer);
  }

  // The base construction with the given word and comment factories, without the final step:
  // each public constructor ends with `MapWordStartChars()` after its own table changes.
  TTokenizer(std::string text, WordFactoryMaker make_word, CommentFactoryMaker make_comment);

  // Sends every character whose start flag is set to the word factory, so a dialect's start
  // characters always reach it.
  void MapWordStartChars();

  // Copies the switches that change how a text tokenizes (used by `CreateLike`).
  virtual void CopySwitchesFrom(const TTokenizer& other);

  template <class Tokenizer>
  std::unique_ptr<TTokenizer> CreateLikeThis(std::string text) const {
    std::unique_ptr<TTokenizer> tokenizer = std::make_unique<Tokenizer>(std::move(text));
    tokenizer->CopySwitchesFrom(*this);
    return tokenizer;
  }

  TWordFactory& WordFactory() { return *word_factory_; }
  TQuotedFactory& QuotedFactory() { return *quoted_factory_; }
  TNumberFactory& NumberFactory() { return *number_factory_; }

 private:
  ITokenFactory& FactoryForWideChar(char32_t c);

  std::string text_;
  std::size_t pos_ = 0;
  std::size_t token_start_ = 0;
  int column_ = 1;
  int line_ = 1;
  std::optional<bool> dot_is_delimiter_;

  std::unique_ptr<TSymbolFactory> symbol_factory_;
  std::unique_ptr<TWordFactory> word_factory_;
  std::unique_ptr<TCommentFactory> comment_factory_;
  std::unique_ptr<TQuotedFactory> quoted_factory_;
  std::unique_ptr<TNumberFactory> number_factory_;
  std::unique_ptr<TWhiteSpaceFactory> white_space_factory_;
  std::array<ITokenFactory*, 256> char_factories_{};
};

}  // namespace quelmo
