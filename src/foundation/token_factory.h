#pragma once

#include <string_view>

#include "foundation/token.h"

namespace quelmo {

class TTokenizer;
class ISymbolTokenFactory;
class IWordTokenFactory;

// A token factory reads one kind of token. The tokenizer has already consumed the token's first
// character when it calls `GetNextToken`; the factory reads the rest from the tokenizer and
// advances the column and line counters over the whole token.
class ITokenFactory {
 public:
  virtual ~ITokenFactory() = default;
  virtual ISymbolTokenFactory& GetSymbolFactory() = 0;
  virtual ITokenFactory& GetNumberFactory() = 0;
  virtual IWordTokenFactory& GetWordFactory() = 0;
  virtual TToken GetNextToken(char32_t first, int& column, int& line) = 0;
};

class ISymbolTokenFactory : public virtual ITokenFactory {
 public:
  // Registers a symbol of several characters; the longest registered symbol wins.
  virtual void AddSymbol(std::string_view text) = 0;
};

class IWordTokenFactory : public virtual ITokenFactory {
 public:
  virtual bool IsWordStartChar(char32_t c) const = 0;
  // The character continues a plain word.
  virtual bool IsWordChar(char32_t c) const = 0;
  virtual bool GetNoDottedNames() const = 0;
  virtual void SetNoDottedNames(bool value) = 0;
  // Ranges are inclusive and taken through `CharTableIndex`; `to` below `from` changes nothing.
  virtual void SetWordChars(char32_t from, char32_t to, bool value) = 0;
  virtual void SetWordStartChars(char32_t from, char32_t to, bool starts, bool stands_alone) = 0;
};

// Base of the factories: knows its tokenizer (not owned; the tokenizer owns its factories).
class TTokenFactory : public virtual ITokenFactory {
 public:
  explicit TTokenFactory(TTokenizer* tokenizer);
  TTokenFactory(const TTokenFactory&) = delete;
  TTokenFactory& operator=(const TTokenFactory&) = delete;

  ISymbolTokenFactory& GetSymbolFactory() override;
  ITokenFactory& GetNumberFactory() override;
  IWordTokenFactory& GetWordFactory() override;

 protected:
  TTokenizer& Tokenizer() const { return *tokenizer_; }

 private:
  TTokenizer* tokenizer_;
};

}  // namespace quelmo
