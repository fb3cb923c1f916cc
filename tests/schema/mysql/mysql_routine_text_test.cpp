// Cutting the body out of the statements SHOW CREATE prints, as MariaDB prints them.

#include "schema/mysql/mysql_routine_text.h"

#include <gtest/gtest.h>

#include <string>

#include "schema/schema_exceptions.h"

namespace quelmo {
namespace {

// One row of the case tables below. The body is compared as an exact string, so spaces and line
// ends at either end of it count, and `what` names the row when a comparison fails.
struct TBodyCase {
  const char* what;
  const char* sql_mode;
  std::string statement;
  std::string body;
};

// Holds neither ANSI_QUOTES nor NO_BACKSLASH_ESCAPES: double quotes enclose strings, and a
// backslash in a string takes the next character with it.
constexpr const char* kDefaultMode = "STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION";

// The sql_mode decides where the COMMENT literal ends, and with it the header. By default the
// backslash in 'x\' escapes the quote, so the literal runs on over the line break to
// DETERMINISTIC' and the body is SET @a = 1. A word such as `comment` followed by a colon is a
// label and already belongs to the body. Line ends after the body are kept.
TEST(MySQLRoutineTextTest, RoutineBodyIsTheTextAfterTheHeader) {
  const TBodyCase cases[] = {
      {"no characteristics", kDefaultMode,
       "CREATE DEFINER=`u`@`h` PROCEDURE `p`()\nBEGIN\n  SELECT 1;\nEND",
       "BEGIN\n  SELECT 1;\nEND"},
      {"parameters over lines with a comment, parentheses in types", kDefaultMode,
       "CREATE DEFINER=`u`@`h` PROCEDURE `p q`(a int /* ) */ ,\n b decimal(10,2), c "
       "enum('(',')'))\nSELECT a",
       "SELECT a"},
      {"RETURNS with charset and collation, characteristics", kDefaultMode,
       "CREATE DEFINER=`u`@`h` FUNCTION `f`(a int) RETURNS varchar(20) CHARSET utf8mb3 COLLATE "
       "utf8mb3_bin\n    READS SQL DATA\n    DETERMINISTIC\n    SQL SECURITY INVOKER\n    COMMENT "
       "'c'\nreturn concat('a', a)",
       "return concat('a', a)"},
      {"a comment ending in an escaped quote", kDefaultMode,
       "CREATE DEFINER=`u`@`h` PROCEDURE `p`()\n    COMMENT 'x\\'\nDETERMINISTIC'\nSET @a = 1",
       "SET @a = 1"},
      {"the comment of a routine without backslash escapes", "ANSI_QUOTES,NO_BACKSLASH_ESCAPES",
       "CREATE DEFINER=\"u\"@\"h\" PROCEDURE \"p\"()\n    NOT DETERMINISTIC\n    CONTAINS SQL\n"
       "    COMMENT 'c:\\\\dir ''x'''\nSELECT 'a\\' || \"b\"",
       "SELECT 'a\\' || \"b\""},
      {"a body that begins with a label named like a characteristic", kDefaultMode,
       "CREATE DEFINER=`u`@`h` PROCEDURE `p`()\n    NO SQL\ncomment: BEGIN END",
       "comment: BEGIN END"},
      {"a body that begins with a comment keeps it", kDefaultMode,
       "CREATE DEFINER=`u`@`h` PROCEDURE `p`()\n# first\nSELECT '\\n'\r\n",
       "# first\nSELECT '\\n'\r\n"},
  };
  for (const TBodyCase& c : cases) {
    EXPECT_EQ(ExtractRoutineBody(c.statement, c.sql_mode), c.body) << c.what;
  }
}

// The words FOR EACH ROW end the header only outside quotes, so a table or trigger of that name
// must not cut the text early. A FOLLOWS clause still counts as header, while a comment after ROW
// is part of the body.
TEST(MySQLRoutineTextTest, TriggerBodyIsTheTextAfterForEachRow) {
  const TBodyCase cases[] = {
      {"plain", kDefaultMode,
       "CREATE DEFINER=`u`@`h` trigger tr2 before insert on t for each row /*c*/ set @x=2",
       "/*c*/ set @x=2"},
      {"an order clause", kDefaultMode,
       "CREATE DEFINER=`u`@`h` TRIGGER `t 1` BEFORE INSERT ON `for each row` FOR EACH ROW FOLLOWS "
       "`x` BEGIN END",
       "BEGIN END"},
      {"quoted names under ANSI_QUOTES", "ANSI_QUOTES",
       "CREATE TRIGGER \"for each row\" AFTER DELETE ON \"t\" FOR EACH ROW SET @d = OLD.x",
       "SET @d = OLD.x"},
  };
  for (const TBodyCase& c : cases) {
    EXPECT_EQ(ExtractTriggerBody(c.statement, c.sql_mode), c.body) << c.what;
  }
}

// One space after DO is cut and no more: `DO  SELECT` gives a body that starts with the second
// space. The literal 'c:\' closes at its second quote under NO_BACKSLASH_ESCAPES, whereas 'x\' DO
// y' goes on past the escaped quote and hides its DO.
TEST(MySQLRoutineTextTest, EventBodyIsTheTextAfterDo) {
  const TBodyCase cases[] = {
      {"a schedule and a comment that hold DO", kDefaultMode,
       "CREATE DEFINER=`u`@`h` EVENT `do` ON SCHEDULE EVERY '1 2' DAY_HOUR STARTS '2035-01-01 "
       "00:00:00' ON COMPLETION PRESERVE DISABLE ON SLAVE COMMENT 'x\\' DO y' DO BEGIN\n  DO 1; "
       "END",
       "BEGIN\n  DO 1; END"},
      {"a quoted DO under ANSI_QUOTES", "ANSI_QUOTES,NO_BACKSLASH_ESCAPES",
       "CREATE DEFINER=\"u\"@\"h\" EVENT \"DO\" ON SCHEDULE AT '2035-01-01 00:00:00' ON "
       "COMPLETION NOT PRESERVE ENABLE COMMENT 'c:\\' DO  SELECT 'a\\'",
       " SELECT 'a\\'"},
  };
  for (const TBodyCase& c : cases) {
    EXPECT_EQ(ExtractEventBody(c.statement, c.sql_mode), c.body) << c.what;
  }
}

// Each statement stops before its header is complete, which has to raise instead of giving an
// empty body.
TEST(MySQLRoutineTextTest, IncompleteStatementsRaise) {
  EXPECT_THROW(ExtractRoutineBody("CREATE PROCEDURE `p`(a int", kDefaultMode), EXNR);
  // The parenthesis lies inside a name whose backquote is not closed, so it opens no parameter
  // list.
  EXPECT_THROW(ExtractRoutineBody("CREATE PROCEDURE `p(`", kDefaultMode), EXNR);
  EXPECT_THROW(ExtractTriggerBody("CREATE TRIGGER t BEFORE INSERT ON x", kDefaultMode), EXNR);
  EXPECT_THROW(ExtractEventBody("CREATE EVENT e ON SCHEDULE AT '2035-01-01'", kDefaultMode), EXNR);
}

}  // namespace
}  // namespace quelmo
