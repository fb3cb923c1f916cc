/*
 * Compares what a tokenizer reads with a hand-written list of tokens. ExpectCases builds a
 * tokenizer for each text, lets the caller configure it and hands it to ExpectTokens, which drains
 * it through ReadAll. The tokenizer must not have been read from yet, because the joined values
 * are compared with its whole text.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "foundation/token.h"
#include "foundation/tokenizer.h"

namespace quelmo::testing {

// The views do not own their text, so it must outlive the struct, as string literals do. Positions
// count from 0, lines and columns from 1.
struct ExpectedToken {
  std::string_view kind;
  std::string_view value;
  int position;
  int line;
  int column;
};

inline std::vector<TToken> ReadAll(TTokenizer& tokenizer) {
  std::vector<TToken> tokens;
  // The end token stops the loop and is not stored, so expected lists leave it out.
  for (TToken t = tokenizer.GetNextToken(); t.Kind() != TokenKind::Eof;
       t = tokenizer.GetNextToken()) {
    tokens.push_back(t);
  }
  return tokens;
}

// Checks every token of `tokenizer`'s text, and that the values give the text back.
inline void ExpectTokens(TTokenizer& tokenizer, const std::vector<ExpectedToken>& expected) {
  const std::vector<TToken> tokens = ReadAll(tokenizer);
  std::string joined;
  for (const TToken& t : tokens) joined += t.GetValue();
  EXPECT_EQ(joined, tokenizer.GetText());
  // Stops here on a mismatch, since the loop below indexes both lists with the same i.
  ASSERT_EQ(tokens.size(), expected.size()) << "text: " << tokenizer.GetText();
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const TToken& t = tokens[i];
    const ExpectedToken& e = expected[i];
    SCOPED_TRACE("token " + std::to_string(i) + " of: " + tokenizer.GetText());
    EXPECT_EQ(t.GetKind(), e.kind);
    EXPECT_EQ(t.GetValue(), e.value);
    EXPECT_EQ(t.Position(), e.position);
    EXPECT_EQ(t.Line(), e.line);
    EXPECT_EQ(t.Column(), e.column);
  }
}

struct TokenCase {
  std::string text;
  std::vector<ExpectedToken> tokens;
};

// Runs a table of cases through a fresh tokenizer of type T each.
template <class T, class Configure>
void ExpectCases(const std::vector<TokenCase>& cases, Configure configure) {
  for (const TokenCase& c : cases) {
    T tokenizer(c.text);
    configure(tokenizer);
    ExpectTokens(tokenizer, c.tokens);
  }
}

template <class T>
void ExpectCases(const std::vector<TokenCase>& cases) {
  ExpectCases<T>(cases, [](T&) {});
}

}  // namespace quelmo::testing
