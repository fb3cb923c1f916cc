/*
 * Checks the text form of TGUID in both directions: new values must come out as braced upper-case
 * version 4 text, parsing must accept what printing gives, and malformed text must raise
 * EGUIDConvertError with the rejected input quoted.
 */
#include "foundation/guid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace quelmo {

namespace {

TEST(GUID, NewGUIDsAreRandomVersion4InBracedUpperCaseText) {
  // The fixed 4 opening the third group is the version; 8, 9, A or B opening the fourth carries
  // the variant bits.
  const std::regex form(
      "\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const TGUID guid = TGUID::NewGUID();
    EXPECT_FALSE(guid.IsEmpty());
    const std::string text = guid.ToString();
    EXPECT_TRUE(std::regex_match(text, form)) << text;
    // The set drops repeats, so a size of 100 proves the texts differ.
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 100u);
}

TEST(GUID, TextRoundTripsAndAcceptsLowerCase) {
  const TGUID guid = TGUID::FromString("{fa8a3185-e3dc-450f-b3a1-1ed47eb5e0b7}");
  EXPECT_EQ(guid.ToString(), "{FA8A3185-E3DC-450F-B3A1-1ED47EB5E0B7}");
  EXPECT_EQ(TGUID::FromString(guid.ToString()), guid);
  EXPECT_EQ(TGUID().ToString(), "{00000000-0000-0000-0000-000000000000}");
  EXPECT_TRUE(TGUID().IsEmpty());
}

TEST(GUID, MalformedTextIsRejectedWithItsValue) {
  const char* bad[] = {
      "",
      "FA8A3185-E3DC-450F-B3A1-1ED47EB5E0B7",     // no braces
      "{FA8A3185-E3DC-450F-B3A1-1ED47EB5E0B}",    // short
      "{FA8A3185-E3DC-450F-B3A1-1ED47EB5E0B77}",  // long
      "{FA8A3185+E3DC-450F-B3A1-1ED47EB5E0B7}",   // wrong separator
      "{GA8A3185-E3DC-450F-B3A1-1ED47EB5E0B7}",   // not hex
  };
  for (const char* text : bad) {
    try {
      TGUID::FromString(text);
      // Reached when FromString returns normally; without it, accepted text would pass unnoticed.
      ADD_FAILURE() << "accepted " << text;
    } catch (const EGUIDConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid GUID value");
    }
  }
}

}  // namespace

}  // namespace quelmo
