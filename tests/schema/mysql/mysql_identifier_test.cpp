/*
 * Checks, without a server, when a MySQL name is written bare and when in backquotes. The shared
 * case table drives both the quoting function and its yes/no counterpart, first with the shipped
 * keywords, then plain names run with no keyword file. The character tests are checked on their
 * own.
 */
#include "schema/mysql/mysql_identifier.h"

#include <gtest/gtest.h>

#include "foundation/data_folder.h"
#include "foundation/shipped_keywords.h"
#include "foundation/sql_keywords.h"
#include "foundation/xml_test_support.h"
#include "mysql_identifier_cases.h"

namespace quelmo {
namespace {

TEST(MySQLIdentifierTest, QuotesExactlyTheNamesThatAreNotPlain) {
  test::ShippedKeywordFolder shipped;
  for (const test::QuotingCase& c : test::kQuotingCases) {
    EXPECT_EQ(QuoteMySQLIdentifier(c.name), c.quoted) << "name: " << c.name;
    // The expected answer comes from the table: "orders" equals its quoted form, so false; ""
    // becomes "``", so true.
    EXPECT_EQ(MySQLIdentifierNeedsQuoting(c.name), c.quoted != c.name) << "name: " << c.name;
  }
  // Keywords the server takes bare stay bare.
  for (const char* name : {"date", "user", "x$1", "A_1"})
    EXPECT_EQ(QuoteMySQLIdentifier(name), name);
}

TEST(MySQLIdentifierTest, WithoutReservedWordsEveryNameIsQuoted) {
  xml_test::TempFolder empty;  // no keyword file
  SetDataFolder(empty.path());
  // Lists loaded by an earlier test would otherwise still answer, and "orders" would stay bare.
  FreeKeywordLists();
  EXPECT_EQ(QuoteMySQLIdentifier("orders"), "`orders`");
  EXPECT_EQ(QuoteMySQLIdentifier("_tmp"), "`_tmp`");
  // Keeps the keywordless state out of later tests.
  FreeKeywordLists();
}

TEST(MySQLIdentifierTest, FirstCharacterAndSpecialCharacterTests) {
  struct Case {
    const char* name;
    bool starts_with_letter;
    bool starts_with_symbol;
    bool special;
  };
  // "$x" fails all three tests yet is quoted in the shared table, so having no special character
  // does not make a name plain.
  const Case cases[] = {
      {"", true, true, false},
      {"   ", true, false, true},
      {" ab", false, false, true},
      {"orders", true, false, false},
      {"_tmp", false, true, false},
      {"#tmp", false, false, true},
      {"@v", false, false, true},
      {"t#x", true, false, true},
      {"2nd-table", false, false, true},
      {"my-table", true, false, true},
      {"a$1", true, false, false},
      {"$x", false, false, false},
      {"\xC3\x9Cn\xC3\xAF", false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartsWithLetter(c.name), c.starts_with_letter) << "name: '" << c.name << "'";
    EXPECT_EQ(StartsWithIdentifierSymbol(c.name), c.starts_with_symbol)
        << "name: '" << c.name << "'";
    EXPECT_EQ(HasSpecialCharacters(c.name), c.special) << "name: '" << c.name << "'";
  }
}

}  // namespace
}  // namespace quelmo
