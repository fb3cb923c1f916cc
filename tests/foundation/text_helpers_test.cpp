/*
 * Pins down small text helpers: emptiness, quoting, list lookup, counting by kind, upper-casing,
 * name comparison and the empty GUID. The tests share no state and can run in any order. Two of
 * them walk a local table, so a new case is one more row, and the inputs of a failing row are
 * printed with the error.
 */
#include "foundation/text_helpers.h"

#include <gtest/gtest.h>

#include "foundation/general_ci.h"
#include "foundation/guid.h"
#include "foundation/utf8_text.h"

namespace quelmo {
namespace {

TEST(TextHelpersTest, EmptyAndQuoteTests) {
  EXPECT_TRUE(IsEmptyStr("", false));
  EXPECT_FALSE(IsEmptyStr(" \t", false));
  EXPECT_TRUE(IsEmptyStr(" \t\r\n", true));
  EXPECT_FALSE(IsEmptyStr(" x ", true));

  struct Case {
    const char* text;
    bool quoted;
    const char* stripped;
  };
  const Case cases[] = {
      {"'", false, "'"},   {"''", true, ""}, {"'a'", true, "a"},         {"'a", false, "'a"},
      {"a'", false, "a'"}, {"", false, ""},  {"'it''s'", true, "it''s"},
  };
  for (const auto& c : cases) {
    // A lone quote does not count as quoted, because one character cannot both open and close the
    // text. Quotes doubled inside stay doubled, so 'it''s' is stripped to it''s.
    EXPECT_EQ(IsQuotedWith(c.text, '\''), c.quoted) << c.text;
    EXPECT_EQ(StripQuotes(c.text, '\''), c.stripped) << c.text;
  }
  EXPECT_EQ(StripQuotes("`a`", '\''), "`a`");
}

TEST(TextHelpersTest, StringListTests) {
  EXPECT_TRUE(IsStringsEmpty({}, false));
  EXPECT_TRUE(IsStringsEmpty({"", "  "}, true));
  EXPECT_FALSE(IsStringsEmpty({"", "x"}, true));
  // A long list counts as not empty even when every line is blank.
  EXPECT_FALSE(IsStringsEmpty(std::vector<std::string>(10, ""), true));
  EXPECT_TRUE(IsStringsEmpty(std::vector<std::string>(9, ""), true));

  EXPECT_EQ(IndexOfOrFirst({"a", "b"}, "b"), 1);
  // A missing item gives 0, just like a match in first place, so the result alone cannot tell the
  // two apart.
  EXPECT_EQ(IndexOfOrFirst({"a", "b"}, "c"), 0);
  EXPECT_TRUE(IsAnsiChar(U'\xFF'));
  EXPECT_FALSE(IsAnsiChar(U'\x100'));
}

TEST(TextHelpersTest, CountItemsOfKindsIgnoresKindsAboveSeven) {
  struct Message {
    int kind;
  };
  std::vector<Message> messages{{0}, {2}, {2}, {1}, {8}, {7}};
  auto kind_of = [](const Message& m) { return m.kind; };
  EXPECT_EQ(CountItemsOfKinds(messages, 1u << 2, kind_of), 2);
  // Bit n of the mask selects kind n. 0xFF covers kinds 0 to 7, so 0, 2, 2, 1 and 7 count and 8
  // does not, which gives 5.
  EXPECT_EQ(CountItemsOfKinds(messages, 0xFF, kind_of), 5);
  EXPECT_EQ(CountItemsOfKinds(messages, 0, kind_of), 0);
}

TEST(TextHelpersTest, UpperCaseBeyondAscii) {
  EXPECT_EQ(Utf8UpperCase("customer"), "CUSTOMER");
  // ß stays as it is, ÿ maps to a capital outside Latin-1, and both small sigmas become Σ.
  EXPECT_EQ(Utf8UpperCase("größe ÿ ł ж σς"), "GRÖßE Ÿ Ł Ж ΣΣ");
  // Malformed bytes pass through untouched.
  EXPECT_EQ(Utf8UpperCase("a\xFF"
                          "b"),
            "A\xFF"
            "B");
  EXPECT_TRUE(Utf8SameText("Éa", "éA"));
}

// Answers of MariaDB 10.11 to 'a' = 'b' under utf8mb3_general_ci.
TEST(TextHelpersTest, NamesCompareAsUnderGeneralCi) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"e", "é", true}, {"E", "é", true},  {"ß", "s", true},  {"æ", "ae", false}, {"σ", "ς", true},
      {"Ж", "ж", true}, {"ŀ", "l", false}, {"a", "b", false}, {"ǅ", "ǆ", true},   {"ı", "i", true},
      {"İ", "i", true}, {"ā", "A", true},  {"Ω", "ω", true},  {"ü", "y", false},
  };
  for (const Case& c : cases) EXPECT_EQ(GeneralCiSameText(c.a, c.b), c.same) << c.a << " " << c.b;
  // Names are no padded texts, and malformed bytes compare as bytes.
  EXPECT_FALSE(GeneralCiSameText("é", "é "));
  EXPECT_TRUE(GeneralCiSameText("a\xFF", "A\xFF"));
  EXPECT_FALSE(GeneralCiSameText("a\xFF", "a\xFE"));
}

TEST(TextHelpersTest, EmptyGuid) {
  EXPECT_EQ(GetEmptyGUID().ToString(), "{00000000-0000-0000-0000-000000000000}");
  EXPECT_TRUE(IsEmptyGUID(GetEmptyGUID()));
  EXPECT_FALSE(IsEmptyGUID(TGUID::NewGUID()));
}

}  // namespace
}  // namespace quelmo
