/*
 * Checks which kind number a statement's leading keyword yields, as a plain statement and as a
 * dataset, and that removing block comments leaves quoted text alone.
 */
#include "db/mysql/mysql_statement_kind.h"

#include <gtest/gtest.h>

namespace quelmo::mysql {
namespace {

TEST(MySQLStatementKind, LeadingKeywordsForStatementsAndDatasets) {
  struct Case {
    const char* sql;
    int statement_kind;
    int dataset_kind;
  };
  // The two numbers part where a dataset treats a keyword differently: REPLACE is 1 as a statement
  // but 2, like INSERT, as a dataset, and SHOW is 1 against 5. SET also depends on its target,
  // since a user variable gives 5 and autocommit gives 1.
  const Case cases[] = {
      {"  SELECT 1", 1, 1},
      {"Insert into t values(1)", 2, 2},
      {"REPLACE INTO t VALUES (1)", 1, 2},
      {"update t set a=1", 3, 3},
      {"DELETE FROM t", 4, 4},
      {"grant all on x to y", 5, 5},
      {"revoke x", 5, 5},
      {"ALTER TABLE t", 5, 5},
      {"create table t (a int)", 5, 5},
      {"drop table t", 5, 5},
      {"SET @a = 1", 5, 5},
      {"set\tautocommit=0", 1, 1},
      {"SHOW TABLES", 1, 5},
      {"explain select 1", 1, 5},
      {"CALL p()", 6, 6},
      {"START TRANSACTION", 7, 7},
      {"commit", 8, 8},
      {"ROLLBACK", 9, 9},
      {"do sleep(1)", 1, 1},
      {"/* lead */ show tables", 1, 5},
      {"", 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MySQLStatementKind(c.sql, false), c.statement_kind) << c.sql;
    EXPECT_EQ(MySQLStatementKind(c.sql, true), c.dataset_kind) << c.sql;
  }
}

TEST(MySQLStatementKind, StripBlockCommentsKeepsQuotedText) {
  EXPECT_EQ(XNR_StripBlockComments("SELECT 1"), "SELECT 1");
  EXPECT_EQ(XNR_StripBlockComments("a/* x */b"), "ab");
  EXPECT_EQ(XNR_StripBlockComments("'/* in */' /*c*/\"/*\"`/*`"), "'/* in */' \"/*\"`/*`");
  EXPECT_EQ(XNR_StripBlockComments("'it''s' /* c */ x"), "'it''s'  x");
  // An unclosed comment swallows the rest of the text.
  EXPECT_EQ(XNR_StripBlockComments("a /* unclosed"), "a ");
  // A backslash does not escape here, so 'a\' is a whole literal and the comment after it goes.
  EXPECT_EQ(XNR_StripBlockComments("'a\\' /* c */"), "'a\\' ");
}

}  // namespace
}  // namespace quelmo::mysql
