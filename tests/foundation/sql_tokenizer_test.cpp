/*
 * Feeds short SQL texts to the tokenizer and compares the whole token sequence. Each expected
 * token gives its kind, its exact text, its byte offset from 0, and its line and column from 1.
 * White space and comments are tokens too, so the offsets run on without gaps.
 */
#include "foundation/sql_tokenizer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "token_expectations.h"

namespace quelmo {
namespace {

using testing::ExpectCases;

TEST(SQLTokenizerTest, Comments) {
  ExpectCases<TSQLTokenizer>({
      // The line comment keeps its CR; the LF of CR LF is white space on the next line.
      {"a -- c\r\nb",
       {{"WORD", "a", 0, 1, 1},
        {"WHITE", " ", 1, 1, 2},
        {"COMMENT", "-- c\r", 2, 1, 3},
        {"WHITE", "\n", 7, 2, 1},
        {"WORD", "b", 8, 2, 1}}},
      {"--c\nx", {{"COMMENT", "--c\n", 0, 1, 1}, {"WORD", "x", 4, 2, 1}}},
      {"a--", {{"WORD", "a", 0, 1, 1}, {"COMMENT", "--", 1, 1, 2}}},
      {"/* a\nb */x", {{"COMMENT", "/* a\nb */", 0, 1, 1}, {"WORD", "x", 9, 2, 5}}},
      // Long enough to be counted eight bytes at a time, with breaks and letters of two bytes.
      {"/* éééé\r\nabcdefgh\rij */z",
       {{"COMMENT", "/* éééé\r\nabcdefgh\rij */", 0, 1, 1}, {"WORD", "z", 27, 3, 6}}},
      {"/*/x", {{"COMMENT", "/*/", 0, 1, 1}, {"WORD", "x", 3, 1, 4}}},
      {"/*!50001 x */", {{"COMMENT", "/*!50001 x */", 0, 1, 1}}},
      {"/* open", {{"COMMENT", "/* open", 0, 1, 1}}},
      {"a/b", {{"WORD", "a", 0, 1, 1}, {"SYMBOL", "/", 1, 1, 2}, {"WORD", "b", 2, 1, 3}}},
      {"#x", {{"SYMBOL", "#", 0, 1, 1}, {"WORD", "x", 1, 1, 2}}},
      {"{x}", {{"SYMBOL", "{", 0, 1, 1}, {"WORD", "x", 1, 1, 2}, {"SYMBOL", "}", 2, 1, 3}}},
  });
}

// A minus directly before a digit joins the number even after a name, so a-1 is a word and the
// integer -1. Digits with more than one dot become a single IDENT.
TEST(SQLTokenizerTest, NamesStringsAndSymbols) {
  ExpectCases<TSQLTokenizer>({
      {"x:=1", {{"WORD", "x", 0, 1, 1}, {"SYMBOL", ":=", 1, 1, 2}, {"INT", "1", 3, 1, 4}}},
      {"\"a b\" 'a b'",
       {{"IDENT", "\"a b\"", 0, 1, 1}, {"WHITE", " ", 5, 1, 6}, {"QUOTED", "'a b'", 6, 1, 7}}},
      {"t.c", {{"WORD", "t", 0, 1, 1}, {"SYMBOL", ".", 1, 1, 2}, {"WORD", "c", 2, 1, 3}}},
      {"1.2.3", {{"IDENT", "1.2.3", 0, 1, 1}}},
      {"_a$1", {{"WORD", "_a$1", 0, 1, 1}}},
      {"a-1", {{"WORD", "a", 0, 1, 1}, {"INT", "-1", 1, 1, 2}}},
      {"a||b", {{"WORD", "a", 0, 1, 1}, {"SYMBOL", "||", 1, 1, 2}, {"WORD", "b", 3, 1, 4}}},
  });
}

TEST(SQLTokenizerTest, IgnoreComments) {
  TSQLTokenizer tokenizer;
  tokenizer.SetIgnoreComments(true);
  tokenizer.SetText("a-1--b/*");
  // With comments ignored a minus is a symbol of its own, so the 1 loses its sign as well.
  testing::ExpectTokens(tokenizer, {{"WORD", "a", 0, 1, 1},
                                    {"SYMBOL", "-", 1, 1, 2},
                                    {"INT", "1", 2, 1, 3},
                                    {"SYMBOL", "-", 3, 1, 4},
                                    {"SYMBOL", "-", 4, 1, 5},
                                    {"WORD", "b", 5, 1, 6},
                                    {"SYMBOL", "/", 6, 1, 7},
                                    {"SYMBOL", "*", 7, 1, 8}});
  // Clearing the switch on the same object must bring back both signed numbers and line comments.
  tokenizer.SetIgnoreComments(false);
  tokenizer.SetText("a-1--b");
  testing::ExpectTokens(
      tokenizer, {{"WORD", "a", 0, 1, 1}, {"INT", "-1", 1, 1, 2}, {"COMMENT", "--b", 3, 1, 4}});
}

TEST(SQLTokenizerTest, CommentFactoryRejectsOtherCharacters) {
  TSQLTokenizer tokenizer("x");
  // Sends x to the comment factory, which has no comment form that starts with it.
  tokenizer.MapFactory('x', tokenizer.GetCommentFactory());
  EXPECT_THROW(
      {
        try {
          // EXPECT_THROW checks only the type, so the message is compared in the handler and the
          // exception is thrown on for the outer check.
          tokenizer.GetNextToken();
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Unhandled comment case in TSQLCommentFactory.GetNextToken");
          throw;
        }
      },
      std::runtime_error);
}

}  // namespace
}  // namespace quelmo
