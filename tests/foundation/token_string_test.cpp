/*
 * Exercises the token list that is read from a tokenizer and then searched or edited. The search
 * tests share a fixture holding one SQL statement, and their expected numbers are indexes into
 * that list after blanks have been dropped. Searches report a miss through their result, while a
 * bad index or an empty search sequence raises an exception. The last tests cover lookup by text
 * position and editing by hand.
 */
#include "foundation/token_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/assertion.h"
#include "foundation/mysql_tokenizer.h"

namespace quelmo {
namespace {

constexpr TTokenStringOptions kSkipBoth = tsoSkipWhiteSpace | tsoSkipComments;

std::vector<std::string> Values(const TTokenString& list) {
  std::vector<std::string> values;
  for (const TToken& t : list) values.push_back(t.GetValue());
  return values;
}

TEST(TokenStringTest, ReadsAndJoinsAsTheOptionsSay) {
  TMySQLTokenizer tokenizer("a  b /* c */ -- d\n");
  const TTokenString all(tokenizer, tsoNone);
  EXPECT_EQ(all.GetText(), tokenizer.GetText());
  // The seven tokens are a, two blanks, b, a blank, the block comment, a blank, and the line
  // comment together with its line end.
  EXPECT_EQ(all.Count(), 7);

  // The list above has read the tokenizer to its end, so the text must be set again before another
  // list can be filled.
  tokenizer.SetText("a  b /* c */ -- d\n");
  const TTokenString words(tokenizer, kSkipBoth);
  EXPECT_EQ(Values(words), (std::vector<std::string>{"a", "b"}));
  // The source has two blanks between the words, but they were skipped on reading, so the list
  // joins its values with a single one.
  EXPECT_EQ(words.GetText(), "a b");
  EXPECT_EQ(words.Tokenizer(), &tokenizer);

  tokenizer.SetText("a /* c */");
  const TTokenString comments(tokenizer, tsoSkipWhiteSpace);
  EXPECT_EQ(Values(comments), (std::vector<std::string>{"a", "/* c */"}));

  tokenizer.SetText("");
  EXPECT_TRUE(TTokenString(tokenizer, tsoNone).IsEmpty());
  EXPECT_EQ(TTokenString().Tokenizer(), nullptr);
}

TEST(TokenStringTest, IndexErrors) {
  TMySQLTokenizer tokenizer("a b");
  TTokenString list(tokenizer, kSkipBoth);
  EXPECT_EQ(list.GetToken(1).GetValue(), "b");
  // The nearest indexes on either side of the valid range 0 to 1.
  for (const int index : {-1, 2}) {
    try {
      list.GetToken(index);
      ADD_FAILURE() << "no error for " << index;
    } catch (const ETokenIndexOutOfBounds& e) {
      EXPECT_EQ(std::string(e.what()),
                "Given index " + std::to_string(index) + " out of bounds, 2 items available.");
    }
  }
  EXPECT_FALSE(list.IsValidIndex(2));
  // The value tests accept an index outside the list: no token is there, so the negative question
  // is answered with true instead of an exception.
  EXPECT_TRUE(list.IsNotTokenValue(5, "a"));

  list.DeleteLast();
  EXPECT_EQ(Values(list), (std::vector<std::string>{"a"}));
  list.DeleteFirst();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_THROW(list.DeleteFirst(), ETokenIndexOutOfBounds);
  EXPECT_THROW(list.DeleteLast(), ETokenIndexOutOfBounds);
  EXPECT_THROW(list.Delete(0), ETokenIndexOutOfBounds);
}

class TokenStringSearchTest : public ::testing::Test {
 protected:
  // Indexes:             0     1 2 3 4 5 6 7 8   9
  TMySQLTokenizer tokenizer{"SELECT a , b FROM t WHERE a = 1"};
  // Reads from the tokenizer while being constructed, so it must stay declared after it: members
  // are initialised in order of declaration.
  TTokenString list{tokenizer, kSkipBoth};
};

TEST_F(TokenStringSearchTest, ValueTests) {
  EXPECT_TRUE(list.IsTokenValue(0, "select"));
  EXPECT_FALSE(list.IsTokenValue(0, "select", true));
  EXPECT_FALSE(list.IsTokenValue(99, "select"));
  EXPECT_TRUE(list.IsTokenOneOf(4, {"INTO", "FROM"}));
  EXPECT_TRUE(list.MatchesAt(6, {"where", "a", "=", "1"}));
  // The list ends at index 9. The first three values match 7, 8 and 9, and the fourth would need
  // index 10, so the answer is no match and not an error.
  EXPECT_FALSE(list.MatchesAt(7, {"a", "=", "1", "x"}));
  EXPECT_THROW(list.MatchesAt(0, {}), EAssertionFailed);
  EXPECT_THROW(list.MatchesAt(-1, {"a"}), EAssertionFailed);
  EXPECT_EQ(list.IndexOfTokenValue("a"), 1);
  EXPECT_EQ(list.IndexOfTokenValue("a", 2), 7);
  EXPECT_EQ(list.IndexOfTokenValue("A", 0, true), -1);
  // A start past the end or below zero simply finds nothing here, whereas FindSequence and
  // MatchesAt assert on a negative start.
  EXPECT_EQ(list.IndexOfTokenValue("a", 50), -1);
  EXPECT_EQ(list.IndexOfTokenValue("a", -1), -1);
}

TEST_F(TokenStringSearchTest, FindSequence) {
  int index = 0;
  EXPECT_TRUE(list.FindSequence(0, {"a"}, false, false, index));
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(list.FindSequence(2, {"a"}, false, false, index));
  EXPECT_EQ(index, 7);
  // Backward searches the whole list from the end; the start is not used.
  EXPECT_TRUE(list.FindSequence(0, {"a"}, true, false, index));
  EXPECT_EQ(index, 7);
  EXPECT_FALSE(list.FindSequence(8, {"a"}, false, false, index));
  // A failed search overwrites the index with -1, so a caller that needs the old position must
  // keep its own copy.
  EXPECT_EQ(index, -1);
  // The sign = stands at 8, before the start, so the remaining 1 cannot complete the sequence.
  EXPECT_FALSE(list.FindSequence(9, {"=", "1"}, false, false, index));
  EXPECT_THROW(list.FindSequence(-1, {"a"}, false, false, index), EAssertionFailed);

  TMySQLTokenizer other_tokenizer("a = 1");
  const TTokenString other(other_tokenizer, kSkipBoth);
  EXPECT_TRUE(list.FindTokenString(0, other, false, index));
  EXPECT_EQ(index, 7);
  EXPECT_THROW(list.FindTokenString(0, TTokenString(), false, index), EAssertionFailed);
}

TEST_F(TokenStringSearchTest, FindText) {
  int index = -5;
  // Without tokenize the text is matched against the values as the list holds them.
  EXPECT_TRUE(list.FindText(0, "a=1", false, false, index));
  EXPECT_EQ(index, 7);
  // The text has to end where a token ends: a, = and 1 use up the first three characters, and the
  // remaining 2 has no token to match.
  EXPECT_FALSE(list.FindText(0, "a=12", false, false, index));
  EXPECT_EQ(index, -1);
  EXPECT_TRUE(list.FindText(0, "wherea", false, false, index));
  // Same text as the line before, but with case-sensitive matching, where WHERE no longer equals
  // where.
  EXPECT_FALSE(list.FindText(0, "wherea", true, false, index));
  // With tokenize the text is read like the list: white space does not matter.
  EXPECT_TRUE(list.FindText(0, "a  =   1", false, true, index));
  EXPECT_EQ(index, 7);
  EXPECT_FALSE(list.FindText(0, "a = 2", false, true, index));
  // Blanks alone leave no tokens to look for, which is a plain miss, while the empty text below is
  // an assertion.
  EXPECT_FALSE(list.FindText(0, "   ", false, true, index));
  EXPECT_THROW(list.FindText(0, "", false, true, index), EAssertionFailed);
}

TEST_F(TokenStringSearchTest, FindTextTokenizesWithTheListsSwitches) {
  TMySQLTokenizer dotted("SELECT t.a FROM t");
  // With this switch t.a is one word at index 1. The searched text must be read with the same
  // setting, or its parts would not match that single word.
  dotted.SetDotIsDelimiter(false);
  const TTokenString names(dotted, kSkipBoth);
  int index;
  EXPECT_TRUE(names.FindText(0, "t.a", false, true, index));
  EXPECT_EQ(index, 1);
}

TEST_F(TokenStringSearchTest, MovingSearches) {
  int index = 0;
  EXPECT_EQ(list.FindTokenValue(index, "a", false, false), TTokenFindResult::Found);
  EXPECT_EQ(index, 1);
  // The third argument asks to step past the match: a is found at 1 and the index moves on to 2.
  // The fourth chooses the backward direction.
  EXPECT_EQ(list.FindTokenValue(index, "a", true, false), TTokenFindResult::Found);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(list.FindTokenValue(index, "nothing", false, false), TTokenFindResult::EndReached);
  // A forward miss leaves the index at the count, here 10, and a backward miss leaves it at -1.
  EXPECT_EQ(index, list.Count());
  index = 9;
  EXPECT_EQ(list.FindTokenValue(index, "1", true, false), TTokenFindResult::Found);
  EXPECT_EQ(index, 9);  // no step past the end
  // Going back from 9, the first hit is a at 7, not FROM at 4. The step past it then goes backward
  // too, to 6.
  EXPECT_EQ(list.FindTokenOneOf(index, {"from", "a"}, true, true), TTokenFindResult::Found);
  EXPECT_EQ(index, 6);
  EXPECT_EQ(list.FindTokenOneOf(index, {"nothing"}, false, true), TTokenFindResult::StartReached);
  EXPECT_EQ(index, -1);

  index = 0;
  EXPECT_EQ(list.SkipTokenValue(index, "SELECT", true, false), TTokenFindResult::Found);
  EXPECT_EQ(index, 1);
  // Skipping looks only at the current token. That is a, not b, so the index stays where it was.
  EXPECT_EQ(list.SkipTokenValue(index, "b", false, false), TTokenFindResult::NoMatch);
  EXPECT_EQ(index, 1);
  index = 0;
  EXPECT_EQ(list.SkipTokenValue(index, "SELECT", true, true), TTokenFindResult::StartReached);
  index = 10;
  EXPECT_EQ(list.SkipTokenValue(index, "1", true, false), TTokenFindResult::EndReached);
  index = 9;
  EXPECT_EQ(list.SkipTokenValue(index, "1", true, true), TTokenFindResult::Found);
  EXPECT_EQ(index, 8);
}

TEST(TokenStringPointTest, IndexOfPoint) {
  TMySQLTokenizer tokenizer("a bc\n  d\n");
  const TTokenString list(tokenizer, kSkipBoth);  // a (1,1), bc (1,3), d (2,3)
  EXPECT_EQ(list.IndexOfPoint(3, 1), 1);
  // Arguments are column, then line. Column 2 is the blank between the words, so the answer is the
  // last token that starts before it.
  EXPECT_EQ(list.IndexOfPoint(2, 1), 0);
  EXPECT_EQ(list.IndexOfPoint(1, 2), 1);  // before d: the last token of an earlier line
  EXPECT_EQ(list.IndexOfPoint(9, 2), 2);
  EXPECT_EQ(list.IndexOfPoint(1, 4), 2);  // two lines below the last token
  EXPECT_EQ(list.TokenAtPoint(4, 1)->GetValue(), "bc");

  TMySQLTokenizer later("\n x");
  const TTokenString starts_late(later, kSkipBoth);
  // A point ahead of the first token has no token before it, hence -1, and a null pointer from
  // TokenAtPoint.
  EXPECT_EQ(starts_late.IndexOfPoint(5, 1), -1);
  EXPECT_EQ(starts_late.TokenAtPoint(1, 2), nullptr);
  EXPECT_EQ(TTokenString().IndexOfPoint(1, 1), -1);
}

TEST(TokenStringEditTest, AddInsertAndEofStaysShared) {
  TTokenString list;
  list.Add(TToken("b", 1, 1, 0, TokenKind::Word));
  list.Insert(0, TToken("a", 1, 1, 0, TokenKind::Word));
  EXPECT_THROW(list.Insert(3, TToken()), ETokenIndexOutOfBounds);
  EXPECT_EQ(Values(list), (std::vector<std::string>{"a", "b"}));
  list.Clear();
  // Freeing lists never touches the end-of-file token.
  EXPECT_EQ(EOFToken().GetKind(), "EOF");
  EXPECT_EQ(EOFToken().Position(), -1);
}

}  // namespace
}  // namespace quelmo
