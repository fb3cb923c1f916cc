#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/token.h"

namespace quelmo {

class TTokenizer;

class ETokenString : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ETokenIndexOutOfBounds : public ETokenString {
 public:
  using ETokenString::ETokenString;
};

enum TTokenStringOptions : unsigned {
  tsoNone = 0,
  tsoSkipWhiteSpace = 1u << 0,
  tsoSkipComments = 1u << 1,
};

constexpr TTokenStringOptions operator|(TTokenStringOptions a, TTokenStringOptions b) {
  return TTokenStringOptions(unsigned(a) | unsigned(b));
}

// The result of the moving searches.
enum class TTokenFindResult : std::uint8_t {
  NoMatch = 0,
  Found = 1,
  EndReached = 2,
  StartReached = 3,
};

// The tokens of a whole text, in order, owned by the list. Every case-sensitive flag below
// follows `TToken::IsValue`: bytes when true, ASCII letters without regard to case when false.
class TTokenString {
 public:
  TTokenString() = default;
  // Reads every token of the tokenizer's text, leaving out white space and comments as the
  // options say. The tokenizer is remembered, not owned: `FindText` with tokenize uses it, so
  // it must outlive such calls.
  TTokenString(TTokenizer& tokenizer, TTokenStringOptions options);

  int Count() const { return static_cast<int>(tokens_.size()); }
  bool IsEmpty() const { return tokens_.empty(); }
  TTokenizer* Tokenizer() const { return tokenizer_; }
  TTokenStringOptions Options() const { return options_; }

  // Throws ETokenIndexOutOfBounds for an index outside the list.
  const TToken& GetToken(int index) const;
  TToken& GetToken(int index);
  const TToken& operator[](int index) const { return GetToken(index); }
  auto begin() const { return tokens_.begin(); }
  auto end() const { return tokens_.end(); }

  void Add(TToken token) { tokens_.push_back(std::move(token)); }
  void Insert(int index, TToken token);
  void Delete(int index);
  // Throw ETokenIndexOutOfBounds on an empty list.
  void DeleteFirst();
  void DeleteLast();
  void Clear() { tokens_.clear(); }

  bool IsValidIndex(int index) const { return index >= 0 && index < Count(); }
  bool IsTokenValue(int index, std::string_view text, bool case_sensitive = false) const;
  bool IsNotTokenValue(int index, std::string_view text, bool case_sensitive = false) const {
    return !IsTokenValue(index, text, case_sensitive);
  }
  bool IsTokenOneOf(int index, TTextList texts, bool case_sensitive = false) const;

  // The tokens from `index` on have the texts in order.
  bool MatchesAt(int index, TTextList texts, bool case_sensitive = false) const;
  // Forward: the first start from `start` on where the texts match. Backward: the last start in
  // the whole list (`start` is not used). `found_index` is -1 when there is none.
  bool FindSequence(int start, TTextList texts, bool backward, bool case_sensitive,
                    int& found_index) const;
  bool FindTokenString(int start, const TTokenString& other, bool case_sensitive,
                       int& found_index) const;
  // Finds `text` as a run of tokens from `start` on. With `tokenize` the text is read into
  // tokens by a tokenizer like this list's; otherwise it is matched against the token values
  // as they stand, white space and comments included as the list holds them.
  bool FindText(int start, std::string_view text, bool case_sensitive, bool tokenize,
                int& found_index) const;

  // Moves `index` to the next token (in the direction) whose value is the text or one of the
  // texts, ignoring case; the token at `index` is tested first.
  TTokenFindResult FindTokenValue(int& index, std::string_view text, bool step_past,
                                  bool backward) const;
  TTokenFindResult FindTokenOneOf(int& index, TTextList texts, bool step_past, bool backward) const;
  // Steps over the token at `index` when it has the text.
  TTokenFindResult SkipTokenValue(int& index, std::string_view text, bool case_sensitive,
                                  bool backward) const;
  int IndexOfTokenValue(std::string_view text, int start = 0, bool case_sensitive = false) const;

  // The last token that starts at or before the point (1-based column and line), or -1.
  int IndexOfPoint(int column, int line) const;
  const TToken* TokenAtPoint(int column, int line) const;

  // The values joined by one blank when white space is skipped, else concatenated as they are.
  std::string GetText() const;

 private:
  template <class Matches>
  TTokenFindResult FindToken(int& index, bool step_past, bool backward,
                             const Matches& matches) const;
  [[noreturn]] void ThrowIndexOutOfBounds(int index) const;

  std::vector<TToken> tokens_;
  TTokenizer* tokenizer_ = nullptr;
  TTokenStringOptions options_ = tsoNone;
};

}  // namespace quelmo
