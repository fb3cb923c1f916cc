/*
 * Feeds short texts to the plain tokenizer and checks the kind, value, position, line and column
 * of the tokens that come out. The table tests go through ExpectCases, which uses a fresh
 * tokenizer for each row. The others build their own, because they change settings or set a second
 * text on the same object. The last test looks at single tokens without a tokenizer.
 */
#include "foundation/tokenizer.h"

#include <gtest/gtest.h>

#include "foundation/mysql_tokenizer.h"
#include "token_expectations.h"

namespace quelmo {
namespace {

using testing::ExpectCases;
using testing::TokenCase;

TEST(TokenizerTest, PositionsLinesAndColumns) {
  ExpectCases<TTokenizer>({
      {"", {}},
      {"a  b", {{"WORD", "a", 0, 1, 1}, {"WHITE", "  ", 1, 1, 2}, {"WORD", "b", 3, 1, 4}}},
      {"a\r\nb", {{"WORD", "a", 0, 1, 1}, {"WHITE", "\r\n", 1, 1, 2}, {"WORD", "b", 3, 2, 1}}},
      {"a\nb", {{"WORD", "a", 0, 1, 1}, {"WHITE", "\n", 1, 1, 2}, {"WORD", "b", 2, 2, 1}}},
      // A lone CR ends a line as well.
      {"a\rb", {{"WORD", "a", 0, 1, 1}, {"WHITE", "\r", 1, 1, 2}, {"WORD", "b", 2, 2, 1}}},
      {"a\n\r\n\rb",
       {{"WORD", "a", 0, 1, 1}, {"WHITE", "\n\r\n\r", 1, 1, 2}, {"WORD", "b", 5, 4, 1}}},
  });
}

// In the second row a, é, 中 and b take 1, 2, 3 and 1 bytes, so the blank after them is at position
// 7 but in column 5. A malformed byte counts as one column and becomes a symbol of its own.
TEST(TokenizerTest, Utf8PositionsAreBytesAndColumnsAreCodePoints) {
  ExpectCases<TTokenizer>({
      {"é x", {{"WORD", "é", 0, 1, 1}, {"WHITE", " ", 2, 1, 2}, {"WORD", "x", 3, 1, 3}}},
      // Letters of any script continue and start words.
      {"aé中b 中文",
       {{"WORD", "aé中b", 0, 1, 1}, {"WHITE", " ", 7, 1, 5}, {"WORD", "中文", 8, 1, 6}}},
      {"x٣", {{"WORD", "x٣", 0, 1, 1}}},
      // A character of code 256 or more that is no letter is a symbol of its own, also after a
      // blank.
      {"€ €", {{"SYMBOL", "€", 0, 1, 1}, {"WHITE", " ", 3, 1, 2}, {"SYMBOL", "€", 4, 1, 3}}},
      // Malformed UTF-8 still reads, byte by byte.
      {"a\xff"
       "b",
       {{"WORD", "a", 0, 1, 1}, {"SYMBOL", "\xff", 1, 1, 2}, {"WORD", "b", 2, 1, 3}}},
      {"\xe4\xb8", {{"SYMBOL", "\xe4", 0, 1, 1}, {"SYMBOL", "\xb8", 1, 1, 2}}},
  });
}

// A minus directly before a digit belongs to the number, even after a word, so a-12 gives a and
// -12. A second dot turns a number into an IDENT, as in 1.2.3. Exponents are not read: 1e3 splits
// into 1 and e3. An unclosed string runs to the end of the text, line ends included.
TEST(TokenizerTest, StringsNumbersAndSymbols) {
  ExpectCases<TTokenizer>({
      {"'it''s' x",
       {{"QUOTED", "'it''s'", 0, 1, 1}, {"WHITE", " ", 7, 1, 8}, {"WORD", "x", 8, 1, 9}}},
      {"'open\nx", {{"QUOTED", "'open\nx", 0, 1, 1}}},
      {"'a\\'", {{"QUOTED", "'a\\'", 0, 1, 1}}},
      {"1+2", {{"INT", "1", 0, 1, 1}, {"SYMBOL", "+", 1, 1, 2}, {"INT", "2", 2, 1, 3}}},
      {"1.5", {{"FLOAT", "1.5", 0, 1, 1}}},
      {"1.", {{"FLOAT", "1.", 0, 1, 1}}},
      {"1.2.3 x", {{"IDENT", "1.2.3", 0, 1, 1}, {"WHITE", " ", 5, 1, 6}, {"WORD", "x", 6, 1, 7}}},
      {"0x", {{"HEX", "0x", 0, 1, 1}}},
      {"0x1fG", {{"HEX", "0x1f", 0, 1, 1}, {"WORD", "G", 4, 1, 5}}},
      {"a-12", {{"WORD", "a", 0, 1, 1}, {"INT", "-12", 1, 1, 2}}},
      {"- 1", {{"SYMBOL", "-", 0, 1, 1}, {"WHITE", " ", 1, 1, 2}, {"INT", "1", 2, 1, 3}}},
      {"-.", {{"FLOAT", "-.", 0, 1, 1}}},
      {"1e3", {{"INT", "1", 0, 1, 1}, {"WORD", "e3", 1, 1, 2}}},
      {"<=>", {{"SYMBOL", "<=", 0, 1, 1}, {"SYMBOL", ">", 2, 1, 3}}},
      {"a<>b", {{"WORD", "a", 0, 1, 1}, {"SYMBOL", "<>", 1, 1, 2}, {"WORD", "b", 3, 1, 4}}},
  });
}

// In (*) the one star both opens and closes the comment. An unclosed brace comment runs to the end
// of the text, and a // comment stops before its line end, which becomes a WHITE token. After
// {a\nb} the column goes on counting from the second line, so x is in column 3.
TEST(TokenizerTest, DottedNamesAndComments) {
  ExpectCases<TTokenizer>({
      {"a.b.c", {{"IDENT", "a.b.c", 0, 1, 1}}},
      {"a.", {{"IDENT", "a.", 0, 1, 1}}},
      {"a..b", {{"IDENT", "a..b", 0, 1, 1}}},
      {"{c}x", {{"COMMENT", "{c}", 0, 1, 1}, {"WORD", "x", 3, 1, 4}}},
      {"{a\nb}x", {{"COMMENT", "{a\nb}", 0, 1, 1}, {"WORD", "x", 5, 2, 3}}},
      {"{open", {{"COMMENT", "{open", 0, 1, 1}}},
      {"(*)x", {{"COMMENT", "(*)", 0, 1, 1}, {"WORD", "x", 3, 1, 4}}},
      {"(*a*)", {{"COMMENT", "(*a*)", 0, 1, 1}}},
      {"(a)", {{"SYMBOL", "(", 0, 1, 1}, {"WORD", "a", 1, 1, 2}, {"SYMBOL", ")", 2, 1, 3}}},
      {"// c\nx", {{"COMMENT", "// c", 0, 1, 1}, {"WHITE", "\n", 4, 1, 5}, {"WORD", "x", 5, 2, 1}}},
      {"a/b", {{"WORD", "a", 0, 1, 1}, {"SYMBOL", "/", 1, 1, 2}, {"WORD", "b", 2, 1, 3}}},
  });
}

TEST(TokenizerTest, EofIsReturnedAgainAndAgain) {
  TTokenizer tokenizer("");
  // Reading on after the end is allowed and gives the same token each time, with -1 for position,
  // line and column.
  for (int i = 0; i < 3; ++i) {
    const TToken t = tokenizer.GetNextToken();
    EXPECT_EQ(t.GetKind(), "EOF");
    EXPECT_EQ(t.GetValue(), "");
    EXPECT_EQ(t.Position(), -1);
    EXPECT_EQ(t.Line(), -1);
    EXPECT_EQ(t.Column(), -1);
  }
  tokenizer.SetText("x y");
  EXPECT_EQ(tokenizer.GetNextToken().GetValue(), "x");
  // Replaces the text while y is still unread. The rest of the old text is dropped, and position,
  // line and column start over.
  tokenizer.SetText("\nz");
  testing::ExpectTokens(tokenizer, {{"WHITE", "\n", 0, 1, 1}, {"WORD", "z", 1, 2, 1}});
}

TEST(TokenizerTest, RegisteredSymbolsAndWordCharacters) {
  TTokenizer tokenizer("a->b ==");
  // Symbols must be registered before the text is read, since tokens are made only when asked for.
  // Once registered, -> wins over a single minus.
  tokenizer.GetSymbolFactory().AddSymbol("->");
  tokenizer.GetSymbolFactory().AddSymbol("==");
  testing::ExpectTokens(tokenizer, {{"WORD", "a", 0, 1, 1},
                                    {"SYMBOL", "->", 1, 1, 2},
                                    {"WORD", "b", 3, 1, 4},
                                    {"WHITE", " ", 4, 1, 5},
                                    {"SYMBOL", "==", 5, 1, 6}});

  TTokenizer words("a#b");
  // Makes # a character that can continue a word, so a#b is read as one token.
  words.GetWordFactory().SetWordChars('#', '#', true);
  testing::ExpectTokens(words, {{"WORD", "a#b", 0, 1, 1}});
  // An empty range changes nothing.
  words.GetWordFactory().SetWordChars('z', 'a', false);
  words.SetText("ab");
  testing::ExpectTokens(words, {{"WORD", "ab", 0, 1, 1}});
}

TEST(TokenizerTest, DotIsDelimiterSwitch) {
  TMySQLTokenizer tokenizer("a.b");
  // The switch has three states: it holds no value until it is set, so the default can be told
  // from an explicit true or false.
  EXPECT_FALSE(tokenizer.GetDotIsDelimiter().has_value());
  tokenizer.SetDotIsDelimiter(false);
  // With the dot switched off as a delimiter the whole name is a WORD, not an IDENT.
  testing::ExpectTokens(tokenizer, {{"WORD", "a.b", 0, 1, 1}});
  tokenizer.SetDotIsDelimiter(true);
  tokenizer.SetText("a.b");
  testing::ExpectTokens(tokenizer,
                        {{"WORD", "a", 0, 1, 1}, {"SYMBOL", ".", 1, 1, 2}, {"WORD", "b", 2, 1, 3}});
  EXPECT_EQ(tokenizer.GetDotIsDelimiter(), true);
}

TEST(TokenTest, KindsAndValues) {
  const TToken i("12", 1, 1, 0, TokenKind::Int);
  const TToken f("1.5", 1, 1, 0, TokenKind::Float);
  const TToken h("0x1", 1, 1, 0, TokenKind::Hex);
  // NUMBER is not a kind of its own but a group name that covers Int and Float and leaves out Hex.
  EXPECT_TRUE(i.IsKindOneOf({"NUMBER"}));
  EXPECT_TRUE(f.IsKindOneOf({"NUMBER"}));
  EXPECT_FALSE(h.IsKindOneOf({"NUMBER"}));
  EXPECT_TRUE(h.IsKindOneOf({"WORD", "HEX"}));
  // Kind names are compared with case, unlike values, which ignore case unless the second argument
  // is true.
  EXPECT_FALSE(h.IsKindOneOf({"hex"}));

  const TToken w("Begin", 1, 1, 0, TokenKind::Word);
  EXPECT_TRUE(w.IsValue("BEGIN"));
  EXPECT_FALSE(w.IsValue("BEGIN", true));
  EXPECT_TRUE(w.IsValueOneOf({"END", "begin"}));
  EXPECT_FALSE(w.IsValueOneOf({"END", "begin"}, true));
  EXPECT_EQ(w.GetUpperValue(), "BEGIN");
  // The length is in bytes, and é takes two in UTF-8.
  EXPECT_EQ(TToken("é", 1, 1, 0).GetValueLength(), 2);
  EXPECT_EQ(TToken("x", 1, 1, 0).GetKind(), "");
}

}  // namespace
}  // namespace quelmo
