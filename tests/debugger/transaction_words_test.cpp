// Which ad-hoc statements the SQL editor keeps off the debugging connection: what would change
// the client's character set always, and what would end the debugging transaction while a run
// is under way.
#include <gtest/gtest.h>

#include <string>

#include "debugger/mysql/parser/transaction_words.h"

namespace quelmo {
namespace {

struct TCase {
  const char* Sql;
  bool RefusedAlways;
  bool RefusedUnderWay;
};

TEST(RefusedAdHocStatementTest, CharacterSetChangesAlwaysAndTransactionEndsDuringARun) {
  const TCase cases[] = {
      {"SELECT * FROM orders", false, false},
      {"UPDATE orders SET amount = 1", false, false},
      {"CALL place_order(1, 2, @id)", false, false},
      {"SET NAMES latin1", true, true},
      {"set character set latin1", true, true},
      {"SET CHARSET latin1", true, true},
      {"SET character_set_results = latin1", true, true},
      {"SET @a = 1, SESSION character_set_client = 'latin1'", true, true},
      {"SET @@session.character_set_connection = latin1", true, true},
      {"SET sql_mode = '', @@character_set_results = NULL", true, true},
      {"SET sql_mode = ''", false, false},
      {"SET @x = (SELECT 1), sql_mode = ''", false, false},
      {"SET autocommit = 1", false, true},
      {"SET @@SESSION.AUTOCOMMIT = 0", false, true},
      {"SET @autocommit = 0", false, false},
      {"COMMIT", false, true},
      {"  /* first */ -- a comment\n commit work", false, true},
      {"# a comment\nROLLBACK", false, true},
      {"rollback to savepoint s", false, true},
      {"START TRANSACTION", false, true},
      {"BEGIN", false, true},
      {"RELEASE SAVEPOINT s", false, true},
      {"LOCK TABLES orders WRITE", false, true},
      {"UNLOCK TABLES", false, true},
      {"XA START 'x'", false, true},
      {"CREATE TABLE t (a INT)", false, true},
      {"create or replace table t (a int)", false, true},
      {"CREATE TEMPORARY TABLE t (a INT)", false, false},
      {"CREATE OR REPLACE TEMPORARY TABLE t (a INT)", false, false},
      {"DROP TABLE t", false, true},
      {"DROP TEMPORARY TABLE t", false, false},
      {"DROP PREPARE s", false, false},
      {"TRUNCATE orders", false, true},
      {"ALTER TABLE orders ADD x INT", false, true},
      {"RENAME TABLE a TO b", false, true},
      {"ANALYZE TABLE orders", false, true},
      {"SAVEPOINT s", false, false},
      {"SELECT 'COMMIT'", false, false},
      {"", false, false},
      {"-- only a comment", false, false},
      // Read as the server reads them: what an executable comment holds is code, and SET
      // STATEMENT ... FOR runs the statement after FOR.
      {"/*!40101 SET NAMES latin1 */", true, true},
      {"SET /*!40101 NAMES gbk */", true, true},
      {"/*M! SET NAMES gbk */", true, true},
      {"/*M!100500 SET CHARACTER SET gbk */", true, true},
      {"/*!SET character_set_client = gbk*/", true, true},
      {"SET @a = 1, NAMES gbk", true, true},
      {"SET @a = 1 /*!, CHARSET gbk */", true, true},
      {"/*!40101 SET @a = '*/', NAMES gbk */", true, true},
      {"/*!40101 SET /* why */ NAMES gbk */", true, true},
      {"SET STATEMENT max_statement_time = 10 FOR SET NAMES gbk", true, true},
      {"SET STATEMENT character_set_results = latin1 FOR SELECT 1", true, true},
      {"SET STATEMENT sql_mode = (SELECT 'a' FOR UPDATE) FOR SET NAMES gbk", true, true},
      {"/*!COMMIT*/", false, true},
      {"/*!50000 COMMIT */", false, true},
      {"/*!SET autocommit=1*/", false, true},
      {"SET STATEMENT max_statement_time = 10 FOR COMMIT", false, true},
      {"set statement sql_mode = '' for create table t (a int)", false, true},
      {"SET STATEMENT sql_mode = '' FOR SELECT 1", false, false},
      {"/*!40101 SELECT 1 */", false, false},
      {"/* SET NAMES gbk */ SELECT 1", false, false},
      {"SELECT '/*!COMMIT*/'", false, false},
      {"SELECT 1 -- /*!COMMIT */", false, false},
      {"SELECT \"a\\\" /*!COMMIT */\"", false, false},
      {"/*!99999 COMMIT */", false, true},  // the server's version is not known: code
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Sql);
    EXPECT_EQ(!RefusedAdHocStatement(c.Sql, false).empty(), c.RefusedAlways);
    EXPECT_EQ(!RefusedAdHocStatement(c.Sql, true).empty(), c.RefusedUnderWay);
  }
}

// A known server version skips what is plainly newer, one nested comment deep, as the server
// does; what it may run is code.
TEST(RefusedAdHocStatementTest, AVersionedCommentPlainlyNewerThanTheServerIsSkipped) {
  constexpr int kVersion = 101119;
  EXPECT_EQ(RefusedAdHocStatement("/*!110000 COMMIT */", true, kVersion), "");
  EXPECT_EQ(RefusedAdHocStatement("/*!110000 /* x */ COMMIT */ SELECT 1", true, kVersion), "");
  EXPECT_NE(RefusedAdHocStatement("/*!110000 /* x */ x */ COMMIT", true, kVersion), "");
  EXPECT_NE(RefusedAdHocStatement("/*M!101119 COMMIT */", true, kVersion), "");
  EXPECT_NE(RefusedAdHocStatement("/*!50700 SET NAMES gbk */", false, kVersion), "");
}

TEST(RefusedAdHocStatementTest, TheReasonNamesWhatIsRefused) {
  EXPECT_NE(RefusedAdHocStatement("commit", true).find("\"commit\""), std::string::npos);
  EXPECT_NE(RefusedAdHocStatement("SET character_set_client = latin1", false)
                .find("character_set_client"),
            std::string::npos);
}

// What ended a transaction is told as a commit unless the statement rolled it back.
TEST(RollsBackTransactionTest, OnlyAWholeRollbackAsTheServerReadsIt) {
  for (const char* rolls_back :
       {"ROLLBACK", "rollback work", "ROLLBACK AND NO CHAIN RELEASE", "/*!ROLLBACK*/",
        "/* x */ ROLLBACK", "SET STATEMENT max_statement_time = 5 FOR ROLLBACK"}) {
    EXPECT_TRUE(RollsBackTransaction(rolls_back)) << rolls_back;
  }
  for (const char* keeps_or_commits :
       {"ROLLBACK TO SAVEPOINT a", "rollback work to a", "COMMIT", "/* ROLLBACK */ COMMIT",
        "SELECT 'ROLLBACK'", "CREATE TABLE t (a INT)", "", "SET autocommit = 1"}) {
    EXPECT_FALSE(RollsBackTransaction(keeps_or_commits)) << keeps_or_commits;
  }
}

}  // namespace
}  // namespace quelmo
