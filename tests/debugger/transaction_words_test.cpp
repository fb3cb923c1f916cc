// What a statement does to the transaction, read as the server will run it: which ad-hoc
// statements the SQL editor keeps off the debugging connection (what would change the client's
// character set always, and what would end the debugging transaction while a run is under way),
// and what the engine acts on when a routine runs a text dynamically.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/mysql/transaction_words.h"

namespace quelmo {
namespace {

// A statement text with the expected answer when no run is under way and when one is. What is
// refused without a run is refused during one as well, so a row with true followed by false would
// be a mistake.
struct TCase {
  const char* Sql;
  bool RefusedAlways;
  bool RefusedUnderWay;
};

TEST(RefusedAdHocStatementTest, CharacterSetChangesAlwaysAndTransactionEndsDuringARun) {
  // The first word does not decide. CREATE TABLE commits implicitly while CREATE TEMPORARY TABLE
  // does not, and DROP PREPARE touches no table. @autocommit is a user variable, not the setting.
  // character_set_server leaves the client's exchange alone, whereas collation_connection brings
  // the connection's character set with it.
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
      {"SET collation_connection = 'latin1_swedish_ci'", true, true},
      {"SET character_set_server = latin1", false, false},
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
      {"ANALYZE SELECT * FROM orders", false, false},
      {"SET PASSWORD = PASSWORD('x')", false, true},
      {"set password for someone = ''", false, true},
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
      // What dynamic SQL runs: a literal text as the statement it is; any other text, and a
      // statement prepared before, cannot be seen.
      {"EXECUTE IMMEDIATE 'COMMIT'", false, true},
      {"PREPARE s FROM 'COMMIT'", false, true},
      {"EXECUTE IMMEDIATE @v", false, true},
      {"prepare s from @v", false, true},
      {"EXECUTE IMMEDIATE CONCAT('SELECT ', 1)", false, true},
      {"EXECUTE s", false, true},
      {"EXECUTE s USING @a, 2", false, true},
      {"EXECUTE IMMEDIATE 'SELECT ?' USING 1", false, false},
      {"PREPARE s FROM \"SELECT 'COMMIT'\"", false, false},
      {"execute immediate 'SET NAMES latin1'", true, true},
      {"PREPARE s FROM 'SET autocommit = ?'", false, true},
      {"EXECUTE IMMEDIATE '/*!COMMIT*/'", false, true},
      {"EXECUTE IMMEDIATE 'EXECUTE IMMEDIATE ''ROLLBACK'''", false, true},
      {"EXECUTE IMMEDIATE 'SELECT \\'COMMIT\\''", false, false},
      {"DEALLOCATE PREPARE s", false, false},
      // Each statement of a compound statement.
      {"BEGIN NOT ATOMIC COMMIT; END", false, true},
      {"IF 1 THEN COMMIT; END IF", false, true},
      {"IF 0 THEN SELECT 1; ELSEIF 1 THEN SELECT 2; ELSE ROLLBACK; END IF", false, true},
      {"CASE WHEN 1 THEN START TRANSACTION; END CASE", false, true},
      {"WHILE 0 DO CREATE TABLE t (a INT); END WHILE", false, true},
      {"REPEAT SET autocommit = 1; UNTIL 1 END REPEAT", false, true},
      {"l: LOOP TRUNCATE orders; LEAVE l; END LOOP l", false, true},
      {"FOR i IN 1..2 DO EXECUTE IMMEDIATE @q; END FOR", false, true},
      {"BEGIN NOT ATOMIC DECLARE CONTINUE HANDLER FOR SQLSTATE VALUE '42000', NOT FOUND, "
       "SQLEXCEPTION ROLLBACK; SELECT 1; END",
       false, true},
      {"BEGIN NOT ATOMIC b: BEGIN EXECUTE IMMEDIATE 'COMMIT'; END b; END", false, true},
      {"IF 1 THEN BEGIN SET NAMES gbk; END; END IF", true, true},
      {"BEGIN NOT ATOMIC DECLARE x INT DEFAULT IF(1, 2, 3); SET x = CASE WHEN x THEN 1 "
       "ELSE 2 END; SELECT 'COMMIT', REPEAT('a', x); END",
       false, false},
      {"BEGIN NOT ATOMIC CREATE TEMPORARY TABLE t (a INT); DROP TEMPORARY TABLE t; END", false,
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Sql);
    // An empty answer lets the statement through; other text is the reason for refusing it. The
    // flag tells whether a run is under way, so each row is asked once with false and once with
    // true.
    EXPECT_EQ(!RefusedAdHocStatement(c.Sql, false).empty(), c.RefusedAlways);
    EXPECT_EQ(!RefusedAdHocStatement(c.Sql, true).empty(), c.RefusedUnderWay);
  }
}

// A known server version skips what is plainly newer, one nested comment deep, as the server
// does; what it may run is code.
TEST(RefusedAdHocStatementTest, AVersionedCommentPlainlyNewerThanTheServerIsSkipped) {
  // Passed as the third argument. The table above leaves it out, and there even a comment marked
  // 99999 is read as code.
  constexpr int kVersion = 101119;
  // 110000 is above 101119, so the comment is skipped with the COMMIT in it and nothing is left to
  // refuse.
  EXPECT_EQ(RefusedAdHocStatement("/*!110000 COMMIT */", true, kVersion), "");
  EXPECT_EQ(RefusedAdHocStatement("/*!110000 /* x */ COMMIT */ SELECT 1", true, kVersion), "");
  EXPECT_NE(RefusedAdHocStatement("/*!110000 /* x */ x */ COMMIT", true, kVersion), "");
  // An equal version is not newer, so the content counts as code; the M! form follows the same
  // comparison.
  EXPECT_NE(RefusedAdHocStatement("/*M!101119 COMMIT */", true, kVersion), "");
  // 50700 is below the given version, so SET NAMES is read as code. It is refused with no run
  // under way, because it changes the character set.
  EXPECT_NE(RefusedAdHocStatement("/*!50700 SET NAMES gbk */", false, kVersion), "");
}

TEST(RefusedAdHocStatementTest, TheReasonNamesWhatIsRefused) {
  const struct {
    const char* Sql;
    bool RunUnderWay;
    // Fragments that must all occur in the reason. Those in quotes repeat the statement's words as
    // they were typed, so "commit" stays in lower case.
    std::vector<const char*> Named;
  } cases[] = {
      {"commit", true, {"\"commit\""}},
      {"SET character_set_client = latin1", false, {"character_set_client"}},
      {"SET NAMES latin1", false, {"SET NAMES", "character set"}},
      {"EXECUTE IMMEDIATE 'COMMIT'", true, {"\"COMMIT\" inside \"EXECUTE IMMEDIATE\""}},
      {"IF 1 THEN ROLLBACK; END IF", true, {"\"ROLLBACK\" inside \"IF\""}},
      {"EXECUTE IMMEDIATE @v", true, {"\"EXECUTE IMMEDIATE\"", "not written as a literal"}},
      {"EXECUTE s", true, {"\"EXECUTE\"", "prepared before"}},
      {"SET PASSWORD = PASSWORD('x')", true, {"\"SET PASSWORD\""}},
  };
  for (const auto& c : cases) {
    const std::string reason = RefusedAdHocStatement(c.Sql, c.RunUnderWay);
    // Each fragment is looked for on its own, so the wording between them is free to change. An
    // empty reason fails here too, since no fragment is found in it.
    for (const char* named : c.Named) EXPECT_NE(reason.find(named), std::string::npos) << reason;
  }
}

// What the engine acts on when a routine runs a text: the statement's kind and the details the
// routine's own statement of that kind takes.
TEST(ReadStatementTest, TellsWhatTheEngineActsOn) {
  using E = TStatementEffect;
  const struct {
    const char* Sql;
    // A compound statement gets one effect for its whole body, chosen by weight and not by place.
    // CREATE TABLE followed by COMMIT reads as Commits, though the later statement wins there; SET
    // NAMES followed by COMMIT reads as ChangesCharacterSet, where the earlier one wins.
    E Effect;
    // The construct that holds the statement with the effect, such as "EXECUTE IMMEDIATE",
    // "PREPARE", "BEGIN" or "IF". It is empty for a statement standing by itself, and also after
    // SET STATEMENT ... FOR.
    const char* Within;
    // True for statements in a BEGIN or IF body, but false for dynamic SQL, even though Within is
    // filled for both.
    bool InCompound;
    // Needs the words AND CHAIN; COMMIT AND NO CHAIN gives false, so finding CHAIN alone is not
    // enough.
    bool Chain;
    bool ReadOnly;
    // The expression as written, without a closing semicolon. A comma inside parentheses does not
    // end it: IF(@a, 'ON', 'OFF') is kept whole, while "autocommit = 0, @a = 1" gives "0". A
    // parameter marker stays "?".
    const char* AutocommitValue;
    // True when the same SET assigns something besides autocommit, as "@a = 1" does in the row
    // with two assignments.
    bool OtherSettings;
  } cases[] = {
      {"COMMIT", E::Commits, "", false, false, false, "", false},
      {"commit work and chain release", E::Commits, "", false, true, false, "", false},
      {"COMMIT AND NO CHAIN", E::Commits, "", false, false, false, "", false},
      {"ROLLBACK AND CHAIN;", E::RollsBack, "", false, true, false, "", false},
      {"ROLLBACK TO s", E::OtherTransactionControl, "", false, false, false, "", false},
      {"START TRANSACTION READ ONLY", E::StartsTransaction, "", false, false, true, "", false},
      {"START TRANSACTION WITH CONSISTENT SNAPSHOT, READ WRITE", E::StartsTransaction, "", false,
       false, false, "", false},
      {"BEGIN WORK", E::StartsTransaction, "", false, false, false, "", false},
      {"SET autocommit = ?", E::SetsAutocommit, "", false, false, false, "?", false},
      {"SET @@SESSION.autocommit := IF(@a, 'ON', 'OFF');", E::SetsAutocommit, "", false, false,
       false, "IF(@a, 'ON', 'OFF')", false},
      {"SET autocommit = 0, @a = 1", E::SetsAutocommit, "", false, false, false, "0", true},
      {"CREATE TABLE t (a INT)", E::CommitsImplicitly, "", false, false, false, "", false},
      {"SET STATEMENT max_statement_time = 1 FOR ROLLBACK", E::RollsBack, "", false, false, false,
       "", false},
      {"EXECUTE IMMEDIATE 'COMMIT'", E::Commits, "EXECUTE IMMEDIATE", false, false, false, "",
       false},
      {"PREPARE s FROM 'BEGIN'", E::StartsTransaction, "PREPARE", false, false, false, "", false},
      {"BEGIN NOT ATOMIC CREATE TABLE t (a INT); COMMIT; SELECT 1; END", E::Commits, "BEGIN",
       true, false, false, "", false},
      {"IF 1 THEN SET NAMES gbk; COMMIT; END IF", E::ChangesCharacterSet, "IF", true, false,
       false, "", false},
      {"SELECT 1", E::None, "", false, false, false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql);
    // Read once per row; the checks below then look at different fields of that one reading.
    const TStatementReading reading = ReadStatement(c.Sql);
    EXPECT_EQ(reading.Effect, c.Effect);
    EXPECT_EQ(reading.Within, c.Within);
    EXPECT_EQ(reading.InCompound, c.InCompound);
    EXPECT_EQ(reading.Chain, c.Chain);
    EXPECT_EQ(reading.ReadOnly, c.ReadOnly);
    EXPECT_EQ(reading.AutocommitValue, c.AutocommitValue);
    EXPECT_EQ(reading.OtherSettings, c.OtherSettings);
  }
  // SetsVariables is told apart from autocommit: a SET that assigns autocommit alone reports it
  // through Effect and leaves this flag false.
  EXPECT_TRUE(ReadStatement("SET sql_mode = ''").SetsVariables);
  EXPECT_FALSE(ReadStatement("SET autocommit = 1").SetsVariables);
}

// What ended a transaction is told as a commit unless the statement rolled it back.
TEST(RollsBackTransactionTest, OnlyAWholeRollbackAsTheServerReadsIt) {
  // The keyword may be wrapped in an executable comment, a SET STATEMENT prefix or a literal run
  // by EXECUTE IMMEDIATE; the transaction is rolled back in each of these forms.
  for (const char* rolls_back :
       {"ROLLBACK", "rollback work", "ROLLBACK AND NO CHAIN RELEASE", "/*!ROLLBACK*/",
        "/* x */ ROLLBACK", "SET STATEMENT max_statement_time = 5 FOR ROLLBACK",
        "EXECUTE IMMEDIATE 'ROLLBACK'"}) {
    EXPECT_TRUE(RollsBackTransaction(rolls_back)) << rolls_back;
  }
  // ROLLBACK TO a savepoint keeps the transaction open, also with WORK in between, so a test on
  // the first word would be wrong. CREATE TABLE does end a transaction, but by committing it, and
  // so belongs here as well.
  for (const char* keeps_or_commits :
       {"ROLLBACK TO SAVEPOINT a", "rollback work to a", "COMMIT", "/* ROLLBACK */ COMMIT",
        "SELECT 'ROLLBACK'", "CREATE TABLE t (a INT)", "", "SET autocommit = 1",
        "PREPARE s FROM 'SELECT 1'"}) {
    EXPECT_FALSE(RollsBackTransaction(keeps_or_commits)) << keeps_or_commits;
  }
}

}  // namespace
}  // namespace quelmo
