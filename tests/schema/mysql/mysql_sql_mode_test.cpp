// Reading and rewriting an sql_mode's list of mode names.

#include "schema/mysql/mysql_sql_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quelmo {
namespace {

TEST(MySQLSqlModeTest, NamesAreTheNonEmptyItemsWithoutBlanks) {
  // Blanks around a name are trimmed and empty items vanish, so the last row's four commas yield
  // just two names.
  const struct {
    std::string_view sql_mode;
    std::vector<std::string_view> names;
  } cases[] = {
      {"", {}},
      {"ANSI_QUOTES", {"ANSI_QUOTES"}},
      {"STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION",
       {"STRICT_TRANS_TABLES", "NO_ENGINE_SUBSTITUTION"}},
      {" ansi_quotes , ,PIPES_AS_CONCAT,", {"ansi_quotes", "PIPES_AS_CONCAT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql_mode);
    EXPECT_EQ(SqlModeNames(c.sql_mode), c.names);
    // Joining and splitting again must give the same names. They are views, so the joined text has
    // to last until the comparison is done, as a temporary in this expression does.
    EXPECT_EQ(SqlModeNames(JoinSqlModeNames(c.names)), c.names);
  }
}

TEST(MySQLSqlModeTest, HasMatchesWholeNamesInAnyCase) {
  // The implication runs one way: ANSI brings ANSI_QUOTES, but ANSI_QUOTES does not bring ANSI. A
  // longer name that merely starts with the mode does not count.
  const struct {
    std::string_view sql_mode;
    std::string_view mode;
    bool has;
  } cases[] = {
      {"STRICT_ALL_TABLES,ANSI_QUOTES", "ANSI_QUOTES", true},
      {"strict_all_tables, ansi_quotes", "ANSI_QUOTES", true},
      {"REAL_AS_FLOAT,ANSI", "ANSI_QUOTES", true},  // ANSI implies ANSI_QUOTES
      {"ANSI_QUOTES", "ANSI", false},
      {"NO_BACKSLASH_ESCAPES_X", "NO_BACKSLASH_ESCAPES", false},
      {"PAD_CHAR_TO_FULL_LENGTH", "PAD_CHAR", false},
      {"", "ORACLE", false},
      {"PIPES_AS_CONCAT,ORACLE", "ORACLE", true},
  };
  for (const auto& c : cases) {
    // Converted to std::string because string_view has no operator+ for joining.
    SCOPED_TRACE(std::string(c.sql_mode) + " has " + std::string(c.mode));
    EXPECT_EQ(SqlModeHas(c.sql_mode, c.mode), c.has);
  }
}

TEST(MySQLSqlModeTest, StrictModesAreFoundAndDropped) {
  // Either strict mode is enough, in any case. Removing names from the middle or the end leaves no
  // stray comma, and a longer name that only ends in STRICT_TRANS_TABLES is kept.
  const struct {
    std::string_view sql_mode;
    bool strict;
    std::string_view without_strict;
  } cases[] = {
      {"", false, ""},
      {"STRICT_TRANS_TABLES", true, ""},
      {"Strict_All_Tables,ANSI_QUOTES", true, "ANSI_QUOTES"},
      {"ANSI_QUOTES,STRICT_TRANS_TABLES,NO_ZERO_DATE,STRICT_ALL_TABLES", true,
       "ANSI_QUOTES,NO_ZERO_DATE"},
      {"TRADITIONAL_STRICT_TRANS_TABLES,NO_ZERO_DATE", false,
       "TRADITIONAL_STRICT_TRANS_TABLES,NO_ZERO_DATE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql_mode);
    EXPECT_EQ(IsStrictSqlMode(c.sql_mode), c.strict);
    EXPECT_EQ(WithoutStrictSqlModes(c.sql_mode), c.without_strict);
  }
}

// The server shows ALLOW_INVALID_DATES as INVALID_DATES, a name SET refuses.
TEST(MySQLSqlModeTest, SettableModeNamesInvalidDatesAsTheServerTakesIt) {
  // The name is replaced in its place, in any case, and the order stays. ALLOW_INVALID_DATES
  // contains the shown name, so replacing by substring would wrongly double its prefix.
  const struct {
    std::string_view shown;
    std::string_view settable;
  } cases[] = {
      {"", ""},
      {"INVALID_DATES", "ALLOW_INVALID_DATES"},
      {"STRICT_TRANS_TABLES,invalid_dates,NO_ZERO_DATE",
       "STRICT_TRANS_TABLES,ALLOW_INVALID_DATES,NO_ZERO_DATE"},
      {"ALLOW_INVALID_DATES,ANSI_QUOTES", "ALLOW_INVALID_DATES,ANSI_QUOTES"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(SettableSqlMode(c.shown), c.settable);
  }
}

}  // namespace
}  // namespace quelmo
