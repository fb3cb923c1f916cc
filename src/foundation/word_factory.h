#pragma once

#include <array>
#include <cstddef>

#include "foundation/token_factory.h"

namespace quelmo {

// Words and quoted identifiers. A word starts with a character whose start flag is set and
// continues with word characters and Unicode letters and digits; a quoted identifier runs from
// an opening quote to its closing quote (a doubled closing quote stays inside). Unless dotted
// names are off, a dot after a name joins the next name into one IDENT token.
class TWordFactory : public TTokenFactory, public IWordTokenFactory {
 public:
  struct StartFlag {
    bool starts = false;
    bool stands_alone = true;
  };
  struct QuotePair {
    char32_t open = 0;
    char32_t close = 0;
  };

  explicit TWordFactory(TTokenizer* tokenizer);

  TToken GetNextToken(char32_t first, int& column, int& line) override;
  bool IsWordStartChar(char32_t c) const override;
  bool GetNoDottedNames() const override { return no_dotted_names_; }
  void SetNoDottedNames(bool value) override { no_dotted_names_ = value; }
  void SetWordChars(char32_t from, char32_t to, bool value) override;
  void SetWordStartChars(char32_t from, char32_t to, bool starts, bool stands_alone) override;

  void SetQuoteChars(char32_t open, char32_t close);
  bool IsOpeningQuote(char32_t c) const;
  bool IsWordChar(char32_t c) const final;

 protected:
  // The end of a body whose first character `first` ends just before `pos`.
  std::size_t ReadWordBody(char32_t first, std::size_t pos) const;

  std::array<bool, 256> word_chars_{};
  std::array<StartFlag, 256> start_flags_{};
  std::array<QuotePair, 256> quote_chars_{};
  bool no_dotted_names_ = false;
};

}  // namespace quelmo
