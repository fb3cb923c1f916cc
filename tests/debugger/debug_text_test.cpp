/*
 * Checks the helpers that quote and unquote SQL text, tell one literal from an expression, read
 * byte strings as numbers and recognise dates in several layouts. The tests are tables of inputs
 * with expected results and need no server. The date test also changes process-wide state: it
 * installs German number formatting, runs its table, puts the former locale back and runs the
 * table again.
 */
#include "debugger/debug_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>

namespace quelmo {
namespace {

// A German-style C++ locale even where no de_DE locale is installed: comma decimals, dots
// grouping thousands.
struct GermanNumbers : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // This is one byte of value 3, not the digit: digits are grouped in threes, so a stream using
  // this locale would write 2010 as 2.010.
  std::string do_grouping() const override { return "\3"; }
};

// A doubled quote becomes one, so four in a row become two. Text without quotes is unchanged, an
// opening quote without its partner is still dropped, and a quote of the other kind inside is
// ordinary text.
TEST(DebugTextTest, DequoteTextRemovesOneLevelOfQuoting) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"''", ""},     {"'it''s'", "it's"}, {"'a''''b'", "a''b"},
      {"abc", "abc"}, {"'abc", "abc"},     {"\"a\"\"b\"", "a\"b"},
      {"", ""},       {"'a\"b'", "a\"b"},
  };
  for (const auto& c : cases) EXPECT_EQ(DequoteText(c.text), c.expected) << c.text;
  for (const char* text : {"abc", "it's"}) EXPECT_EQ(DequoteText(QuoteSQLString(text)), text);
  EXPECT_EQ(QuoteSQLString("it's"), "'it''s'");
}

// Looking at the first and last character is not enough: 'a' || 'b' passes that test but is an
// expression, and in 'a'' the last two quotes are an escaped one, so the literal never closes.
TEST(DebugTextTest, IsQuotedTextAcceptsExactlyOneLiteral) {
  const struct {
    const char* text;
    bool quoted;
  } cases[] = {
      {"'it''s'", true}, {"''", true},   {"\"a\"", true}, {"'a' || 'b'", false},
      {"'", false},      {"abc", false}, {"'a\"", false}, {"'a''", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsQuotedText(c.text), c.quoted) << c.text;
}

TEST(DebugTextTest, BytesAreReadBigEndian) {
  EXPECT_EQ(BytesToInt64(""), 0);
  EXPECT_EQ(BytesToInt64(std::string("\x01\x02", 2)), 0x0102);
  EXPECT_EQ(BytesToInt64(std::string(8, '\xFF')), -1);
  // The length is given because the zero bytes would otherwise end the string early. The five
  // bytes make 0x100000005, of which the 32-bit result keeps the low part, 5.
  EXPECT_EQ(BytesToInteger(std::string("\x01\x00\x00\x00\x05", 5)), 5);
  // Nine bytes don't fit into 64 bits and raise an error instead of being cut.
  EXPECT_ANY_THROW(BytesToInt64(std::string(9, '\x01')));
}

TEST(DebugTextTest, StrToDateTimeMultiReadsItsFormatsWhateverTheLocale) {
  const struct {
    const char* text;
    bool success;
    TSqlDate date;
    unsigned hour = 0;
  } cases[] = {
      {"2010-03-31", true, {2010, 3, 31}},
      {"31.03.2010", true, {2010, 3, 31}},
      {"2010.03.31", true, {2010, 3, 31}},
      {"03/31/2010", true, {2010, 3, 31}},
      {"'2010/03/31 14:05:00'", true, {2010, 3, 31}, 14},
      {"2010-02-30", false, {}},
      {"31/03/2010", false, {}},
      {"abc", false, {}},
  };
  // A German locale writes dates as 31.03.2010 and decimals with a comma: nothing may change.
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  // The locale object takes ownership of the facet created here. The setlocale call above answers
  // null where de_DE is not installed; this C++ locale takes effect regardless.
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new GermanNumbers));
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& c : cases) {
      // Starts as the opposite of what is expected, so the check fails if the function doesn't set
      // it.
      bool success = !c.success;
      const TSqlDateTime value = StrToDateTimeMulti(c.text, success);
      EXPECT_EQ(success, c.success) << c.text;
      EXPECT_EQ(value.date, c.date) << c.text;
      EXPECT_EQ(value.hour, c.hour) << c.text;
      EXPECT_EQ(IsDateTimeText(c.text), c.success) << c.text;
    }
    // Runs at the end of the first pass, so the second reads the table under the former locale.
    // Doing it again after the second pass changes nothing.
    std::locale::global(previous);
    if (german != nullptr) std::setlocale(LC_ALL, "C");
  }
  EXPECT_TRUE(IsDateTimeText("10:11:12"));
}

TEST(DebugTextTest, EnclosingCharacters) {
  // A lone quote is its own first and last character, so StartsAndEndsWith accepts it, but it
  // encloses nothing and is left as it is.
  EXPECT_EQ(DequoteIfEnclosed("'a'", '\''), "a");
  EXPECT_EQ(DequoteIfEnclosed("'", '\''), "'");
  EXPECT_TRUE(StartsAndEndsWith("'", '\''));
  EXPECT_FALSE(StartsAndEndsWith("", '\''));
  EXPECT_EQ(CountChar('.', "1.2.3"), 2);
}

}  // namespace
}  // namespace quelmo
