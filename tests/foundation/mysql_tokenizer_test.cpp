/*
 * Feeds short SQL texts to TMySQLTokenizer and compares the tokens with expected lists. An
 * expected token gives its type, its text as written with quotes and prefixes, its offset from 0,
 * and its line and column from 1. Where a case depends on a switch, such as ANSI quotes or
 * backslash escapes, a lambda sets it on the tokenizer; the other cases run with the defaults. The
 * expected tokens cover their input without gaps, blanks and comments included.
 */
#include "foundation/mysql_tokenizer.h"

#include <gtest/gtest.h>

#include "token_expectations.h"

namespace quelmo {
namespace {

using testing::ExpectCases;

// The longest operator wins: in c->>'$' the three characters ->> are one symbol, not -> followed
// by >, while a&b still gives a single &. A backquoted name that is never closed runs to the end
// of the text.
TEST(MySQLTokenizerTest, OperatorsAndNames) {
  ExpectCases<TMySQLTokenizer>({
      {"a<=>b", {{"WORD", "a", 0, 1, 1}, {"SYMBOL", "<=>", 1, 1, 2}, {"WORD", "b", 4, 1, 5}}},
      {"a&&b||c<<d>>e",
       {{"WORD", "a", 0, 1, 1},
        {"SYMBOL", "&&", 1, 1, 2},
        {"WORD", "b", 3, 1, 4},
        {"SYMBOL", "||", 4, 1, 5},
        {"WORD", "c", 6, 1, 7},
        {"SYMBOL", "<<", 7, 1, 8},
        {"WORD", "d", 9, 1, 10},
        {"SYMBOL", ">>", 10, 1, 11},
        {"WORD", "e", 12, 1, 13}}},
      {"a&b", {{"WORD", "a", 0, 1, 1}, {"SYMBOL", "&", 1, 1, 2}, {"WORD", "b", 2, 1, 3}}},
      // MySQL's JSON path operators.
      {"c->'$.a'",
       {{"WORD", "c", 0, 1, 1}, {"SYMBOL", "->", 1, 1, 2}, {"QUOTED", "'$.a'", 3, 1, 4}}},
      {"c->>'$'", {{"WORD", "c", 0, 1, 1}, {"SYMBOL", "->>", 1, 1, 2}, {"QUOTED", "'$'", 4, 1, 5}}},
      {"x:=1", {{"WORD", "x", 0, 1, 1}, {"SYMBOL", ":=", 1, 1, 2}, {"INT", "1", 3, 1, 4}}},
      {"`a b`.c", {{"IDENT", "`a b`", 0, 1, 1}, {"SYMBOL", ".", 5, 1, 6}, {"WORD", "c", 6, 1, 7}}},
      // A doubled backquote stands for one inside the name, as the server reads it.
      {"`a``b` x", {{"IDENT", "`a``b`", 0, 1, 1}, {"WHITE", " ", 6, 1, 7}, {"WORD", "x", 7, 1, 8}}},
      {"`open", {{"IDENT", "`open", 0, 1, 1}}},
      {"SELECT 名前",
       {{"WORD", "SELECT", 0, 1, 1}, {"WHITE", " ", 6, 1, 7}, {"WORD", "名前", 7, 1, 8}}},
      {"1.2.3", {{"IDENT", "1.2.3", 0, 1, 1}}},
      // '%' is the modulo operator to the server, never part of a name.
      {"a%2", {{"WORD", "a", 0, 1, 1}, {"SYMBOL", "%", 1, 1, 2}, {"INT", "2", 2, 1, 3}}},
      {"$a$", {{"WORD", "$a$", 0, 1, 1}}},
  });
}

TEST(MySQLTokenizerTest, DoubleQuotedTextIsAStringUnlessAnsiQuotes) {
  ExpectCases<TMySQLTokenizer>({
      {"\"a b\"", {{"QUOTED", "\"a b\"", 0, 1, 1}}},
      {"\"a\"\"b\"", {{"QUOTED", "\"a\"\"b\"", 0, 1, 1}}},
  });
  // The switch changes double quotes alone; text in single quotes stays a string.
  ExpectCases<TMySQLTokenizer>(
      {
          {"\"a b\"", {{"IDENT", "\"a b\"", 0, 1, 1}}},
          {"'a b'", {{"QUOTED", "'a b'", 0, 1, 1}}},
      },
      [](TMySQLTokenizer& t) { t.SetAnsiQuotes(true); });
}

// The letter counts as a prefix only when it is the whole word before the quote: ex'4' is the word
// ex and a string, although x'4' alone would be one HEX token. A literal with no closing quote,
// such as x'4, is still one token.
TEST(MySQLTokenizerTest, PrefixedLiteralsAreOneToken) {
  // A blank after the letter makes a name and a string of them, to the server as well.
  ExpectCases<TMySQLTokenizer>({
      {"x'41' y", {{"HEX", "x'41'", 0, 1, 1}, {"WHITE", " ", 5, 1, 6}, {"WORD", "y", 6, 1, 7}}},
      {"X'4142'", {{"HEX", "X'4142'", 0, 1, 1}}},
      {"b'01'+B'1'",
       {{"HEX", "b'01'", 0, 1, 1}, {"SYMBOL", "+", 5, 1, 6}, {"HEX", "B'1'", 6, 1, 7}}},
      {"x'4", {{"HEX", "x'4", 0, 1, 1}}},
      {"N'a''b' n'c'",
       {{"QUOTED", "N'a''b'", 0, 1, 1}, {"WHITE", " ", 7, 1, 8}, {"QUOTED", "n'c'", 8, 1, 9}}},
      {"x '41'", {{"WORD", "x", 0, 1, 1}, {"WHITE", " ", 1, 1, 2}, {"QUOTED", "'41'", 2, 1, 3}}},
      {"ex'4'", {{"WORD", "ex", 0, 1, 1}, {"QUOTED", "'4'", 2, 1, 3}}},
      {"_utf8mb4'a'", {{"WORD", "_utf8mb4", 0, 1, 1}, {"QUOTED", "'a'", 8, 1, 9}}},
  });
  // The prefixed string has to follow the escape switch too: the quote at offset 4 is escaped, so
  // the token ends with the quote at offset 6 and the blank starts at 7.
  ExpectCases<TMySQLTokenizer>(
      {{"N'a\\'b' x",
        {{"QUOTED", "N'a\\'b'", 0, 1, 1}, {"WHITE", " ", 7, 1, 8}, {"WORD", "x", 8, 1, 9}}}},
      [](TMySQLTokenizer& t) { t.SetBackslashEscapes(true); });
}

// With the switch off, 'a\'c' closes at the quote after the backslash, offset 3. The word c
// follows, and the last quote opens a string that ends with the text.
TEST(MySQLTokenizerTest, BackslashEscapesSwitch) {
  // Off: a backslash is an ordinary character, as in routine bodies read from the server.
  ExpectCases<TMySQLTokenizer>({
      {"'a\\'c'", {{"QUOTED", "'a\\'", 0, 1, 1}, {"WORD", "c", 4, 1, 5}, {"QUOTED", "'", 5, 1, 6}}},
  });
  // With the switch on, a backslash takes the next character with it. In "\\" the two backslashes
  // pair up, so the quote at offset 3 still closes the string. A backslash that ends the text has
  // nothing to take, and the token must stop there.
  ExpectCases<TMySQLTokenizer>(
      {
          {"'a\\'b' x",
           {{"QUOTED", "'a\\'b'", 0, 1, 1}, {"WHITE", " ", 6, 1, 7}, {"WORD", "x", 7, 1, 8}}},
          {"\"\\\\\" x",
           {{"QUOTED", "\"\\\\\"", 0, 1, 1}, {"WHITE", " ", 4, 1, 5}, {"WORD", "x", 5, 1, 6}}},
          {"'\\", {{"QUOTED", "'\\", 0, 1, 1}}},
          {"@'a\\'b'", {{"WORD", "@'a\\'b'", 0, 1, 1}}},
          // Backquoted names know no escapes.
          {"`a\\` x",
           {{"IDENT", "`a\\`", 0, 1, 1}, {"WHITE", " ", 4, 1, 5}, {"WORD", "x", 5, 1, 6}}},
      },
      [](TMySQLTokenizer& t) { t.SetBackslashEscapes(true); });
}

// The @ and the name after it, quoted or not, form one WORD, and a dot inside does not split it:
// @@session.x is a single token, where a.b would be three. An @ with no name directly after it is
// a plain symbol, so a bare @@ gives two.
TEST(MySQLTokenizerTest, Variables) {
  ExpectCases<TMySQLTokenizer>({
      {"@abc", {{"WORD", "@abc", 0, 1, 1}}},
      {"@1", {{"WORD", "@1", 0, 1, 1}}},
      {"@_x", {{"WORD", "@_x", 0, 1, 1}}},
      {"@@x", {{"WORD", "@@x", 0, 1, 1}}},
      {"@@session.x=1",
       {{"WORD", "@@session.x", 0, 1, 1}, {"SYMBOL", "=", 11, 1, 12}, {"INT", "1", 12, 1, 13}}},
      {"@'x y'", {{"WORD", "@'x y'", 0, 1, 1}}},
      {"@`x`", {{"WORD", "@`x`", 0, 1, 1}}},
      {"@\"x\"", {{"WORD", "@\"x\"", 0, 1, 1}}},
      {"(@sys.len/2)",
       {{"SYMBOL", "(", 0, 1, 1},
        {"WORD", "@sys.len", 1, 1, 2},
        {"SYMBOL", "/", 9, 1, 10},
        {"INT", "2", 10, 1, 11},
        {"SYMBOL", ")", 11, 1, 12}}},
      {"'u'@'h'", {{"QUOTED", "'u'", 0, 1, 1}, {"WORD", "@'h'", 3, 1, 4}}},
      {"@ x", {{"SYMBOL", "@", 0, 1, 1}, {"WHITE", " ", 1, 1, 2}, {"WORD", "x", 2, 1, 3}}},
      {"@", {{"SYMBOL", "@", 0, 1, 1}}},
      {"@@", {{"SYMBOL", "@", 0, 1, 1}, {"SYMBOL", "@", 1, 1, 2}}},
  });
}

// Two dashes open a comment only before a blank, a tab, a line break or the end of the text; 1--1
// is therefore 1, a minus and -1. The comment takes the line break's first character: after --\r
// the line is already 2, and the \n that follows does not advance it again.
TEST(MySQLTokenizerTest, CommentsAsTheServerReadsThem) {
  ExpectCases<TMySQLTokenizer>({
      {"# c\nx", {{"COMMENT", "# c\n", 0, 1, 1}, {"WORD", "x", 4, 2, 1}}},
      {"a#", {{"WORD", "a", 0, 1, 1}, {"COMMENT", "#", 1, 1, 2}}},
      {"1--1", {{"INT", "1", 0, 1, 1}, {"SYMBOL", "-", 1, 1, 2}, {"INT", "-1", 2, 1, 3}}},
      {"1-- x", {{"INT", "1", 0, 1, 1}, {"COMMENT", "-- x", 1, 1, 2}}},
      {"1--\tx", {{"INT", "1", 0, 1, 1}, {"COMMENT", "--\tx", 1, 1, 2}}},
      {"--\r\nx", {{"COMMENT", "--\r", 0, 1, 1}, {"WHITE", "\n", 3, 2, 1}, {"WORD", "x", 4, 2, 1}}},
      {"--", {{"COMMENT", "--", 0, 1, 1}}},
      {"/* a */x", {{"COMMENT", "/* a */", 0, 1, 1}, {"WORD", "x", 7, 1, 8}}},
  });
  // Ignoring comments means not recognising them, not dropping them: the # becomes a symbol and
  // the text after it is split into tokens as usual.
  TMySQLTokenizer tokenizer;
  tokenizer.SetIgnoreComments(true);
  tokenizer.SetText("#x");
  testing::ExpectTokens(tokenizer, {{"SYMBOL", "#", 0, 1, 1}, {"WORD", "x", 1, 1, 2}});
}

// A minus directly before a number joins it even after a name, so x-1 is x and -1 with no operator
// between them, while a plus stays a symbol. If the digits turn out to begin a name, as in -1a,
// the minus stands alone. Only the lower-case prefix 0x makes a HEX token here; 0X41 is a name.
TEST(MySQLTokenizerTest, Numbers) {
  ExpectCases<TMySQLTokenizer>({
      {"1e3", {{"FLOAT", "1e3", 0, 1, 1}}},
      {"1.5e-3", {{"FLOAT", "1.5e-3", 0, 1, 1}}},
      {"2E+10", {{"FLOAT", "2E+10", 0, 1, 1}}},
      {".5", {{"FLOAT", ".5", 0, 1, 1}}},
      {"-.5e1", {{"FLOAT", "-.5e1", 0, 1, 1}}},
      {"1e3e", {{"FLOAT", "1e3", 0, 1, 1}, {"WORD", "e", 3, 1, 4}}},
      {"0x1F", {{"HEX", "0x1F", 0, 1, 1}}},
      {"0b101+1", {{"HEX", "0b101", 0, 1, 1}, {"SYMBOL", "+", 5, 1, 6}, {"INT", "1", 6, 1, 7}}},
      // A name may begin with digits: what runs on into letters is a name to the server.
      {"1e", {{"WORD", "1e", 0, 1, 1}}},
      {"1e+", {{"WORD", "1e", 0, 1, 1}, {"SYMBOL", "+", 2, 1, 3}}},
      {"1st_col", {{"WORD", "1st_col", 0, 1, 1}}},
      {"2é", {{"WORD", "2é", 0, 1, 1}}},
      {"0x", {{"WORD", "0x", 0, 1, 1}}},
      {"0X41", {{"WORD", "0X41", 0, 1, 1}}},
      {"0x4g", {{"WORD", "0x4g", 0, 1, 1}}},
      {"0b2", {{"WORD", "0b2", 0, 1, 1}}},
      {"-1a", {{"SYMBOL", "-", 0, 1, 1}, {"WORD", "1a", 1, 1, 2}}},
      {"1.5a", {{"FLOAT", "1.5", 0, 1, 1}, {"WORD", "a", 3, 1, 4}}},
      {"a.b", {{"WORD", "a", 0, 1, 1}, {"SYMBOL", ".", 1, 1, 2}, {"WORD", "b", 2, 1, 3}}},
      {"x-1", {{"WORD", "x", 0, 1, 1}, {"INT", "-1", 1, 1, 2}}},
  });
}

// The three switches are set so that losing one changes the tokens: "a" would become a string,
// 'b\'c' would end at its second quote, and d.e would split at the dot.
TEST(MySQLTokenizerTest, CreateLikeKeepsTheSwitches) {
  TMySQLTokenizer tokenizer;
  tokenizer.SetAnsiQuotes(true);
  tokenizer.SetBackslashEscapes(true);
  tokenizer.SetDotIsDelimiter(false);
  const auto like = tokenizer.CreateLike("\"a\" 'b\\'c' d.e");
  // Also stops the test on a null result, before it is dereferenced below.
  ASSERT_NE(dynamic_cast<TMySQLTokenizer*>(like.get()), nullptr);
  testing::ExpectTokens(*like, {{"IDENT", "\"a\"", 0, 1, 1},
                                {"WHITE", " ", 3, 1, 4},
                                {"QUOTED", "'b\\'c'", 4, 1, 5},
                                {"WHITE", " ", 10, 1, 11},
                                {"WORD", "d.e", 11, 1, 12}});
}

}  // namespace
}  // namespace quelmo
