// The routine_diff driver's trigger runs: the statement natively against the trigger stepped by
// the debugger for each row it touches, then the row change; and the statements it cannot
// follow, reported as such.
#include <gtest/gtest.h>

#include "routine_diff_fixture.h"
#include "triggering_statement.h"

namespace quelmo::test {
namespace {

using Strings = std::vector<std::string>;

// --trigger is refused without a --statement that holds more than blanks, and also together with
// --arg or --function. In the other direction, --statement is refused beside --procedure.
TEST(RoutineDiffTriggerCommandLine, TriggerAndStatementGoTogether) {
  const Strings refused[] = {
      {"--schema", "s", "--trigger", "t"},
      {"--schema", "s", "--procedure", "p", "--statement", "DELETE FROM t"},
      {"--schema", "s", "--trigger", "t", "--statement", " "},
      {"--schema", "s", "--trigger", "t", "--statement", "DELETE FROM t", "--arg", "null"},
      {"--schema", "s", "--trigger", "t", "--function", "f", "--statement", "DELETE FROM t"},
  };
  for (const Strings& arguments : refused) {
    EXPECT_THROW(ParseDiffCommandLine(arguments), EDiffUsageError) << arguments.back();
  }
  // The accepted pair: the trigger's name is kept in Routine, with IsTrigger telling what kind of
  // name it is, and the statement is kept word for word.
  const TDiffOptions options =
      ParseDiffCommandLine({"--schema", "s", "--trigger", "t_bi", "--statement", "DELETE FROM t"});
  EXPECT_TRUE(options.IsTrigger);
  EXPECT_EQ(options.Routine, "t_bi");
  EXPECT_EQ(options.Statement, "DELETE FROM t");
}

TEST(RoutineDiffTriggeringStatement, ReadsTheFormsWhoseRowsAreKnownBeforeItRuns) {
  // The comma and parenthesis inside 'x,)' and the comma inside f(2, 3) must not end a value, so
  // both rows come out with two values. Backquotes are taken off the names, even around a blank,
  // while a string value keeps its quotes because values stay SQL text.
  TTriggeringStatement read = ReadTriggeringStatement(
      "insert into `s`.`t` (a, `b c`) values (1, 'x,)'), (f(2, 3), DEFAULT);");
  EXPECT_EQ(read.Event, kTriggerInsert);
  EXPECT_EQ(read.Schema, "s");
  EXPECT_EQ(read.Table, "t");
  EXPECT_EQ(read.Columns, (Strings{"a", "b c"}));
  // ASSERT rather than EXPECT: with fewer rows the indexing below would read past the end of the
  // vector.
  ASSERT_EQ(read.Rows.size(), 2u);
  EXPECT_EQ(read.Rows[0], (Strings{"1", "'x,)'"}));
  EXPECT_EQ(read.Rows[1], (Strings{"f(2, 3)", "DEFAULT"}));

  // The SET form is read into the same shape as VALUES: the names become Columns and the
  // expressions become one row, so a user of Rows need not know which form was written. INTO may
  // be left out.
  read = ReadTriggeringStatement("INSERT t SET a = 1 + 2, b = 'q'");
  EXPECT_EQ(read.Columns, (Strings{"a", "b"}));
  EXPECT_EQ(read.Rows.at(0), (Strings{"1 + 2", "'q'"}));

  // The qualifier in t.a is dropped from the column name, and the parentheses keep (SELECT 1) one
  // expression. WHERE, ORDER BY and LIMIT stay together as one text in Tail, because together they
  // decide which rows are touched and in what order.
  read = ReadTriggeringStatement("UPDATE t SET t.a = a * 2, b = (SELECT 1) WHERE id IN (1, 2) "
                                 "ORDER BY id LIMIT 5");
  EXPECT_EQ(read.Event, kTriggerUpdate);
  ASSERT_EQ(read.Assignments.size(), 2u);
  EXPECT_EQ(read.Assignments[0], (std::pair<std::string, std::string>{"a", "a * 2"}));
  EXPECT_EQ(read.Assignments[1].second, "(SELECT 1)");
  EXPECT_EQ(read.Tail, "WHERE id IN (1, 2) ORDER BY id LIMIT 5");

  read = ReadTriggeringStatement("DELETE FROM t");
  EXPECT_EQ(read.Event, kTriggerDelete);
  EXPECT_EQ(read.Tail, "");

  // The server decides for each row of these: the driver lets it decide on its copy.
  read = ReadTriggeringStatement("INSERT IGNORE INTO t VALUES (1)");
  EXPECT_TRUE(read.Ignore);
  EXPECT_EQ(read.OnDuplicate, "");
  read = ReadTriggeringStatement(
      "INSERT INTO t (a) VALUES (1), (2) ON DUPLICATE KEY UPDATE a = VALUES(a) + 1, b = 'x'");
  // VALUES(a) inside the clause is a function call, not a third row, so Rows still holds (1) and
  // (2). The clause is kept as one text, the comma between its assignments included.
  EXPECT_FALSE(read.Ignore);
  EXPECT_EQ(read.Rows.size(), 2u);
  EXPECT_EQ(read.OnDuplicate, "a = VALUES(a) + 1, b = 'x'");
  // The SET list has to end at ON: the second assignment to a belongs to the clause and must not
  // show up as another column.
  read = ReadTriggeringStatement("INSERT t SET a = 1 ON DUPLICATE KEY UPDATE a = a + 1");
  EXPECT_EQ(read.Columns, (Strings{"a"}));
  EXPECT_EQ(read.OnDuplicate, "a = a + 1");

  // What is refused: rows that come from a SELECT, an unfinished or misspelled ON DUPLICATE
  // clause, RETURNING, UPDATE IGNORE, REPLACE, more than one table, a table alias, a second
  // statement after the semicolon, and a statement that changes no rows at all.
  const char* refused[] = {
      "INSERT INTO t SELECT * FROM u",
      "INSERT INTO t (a) SELECT 1",
      "INSERT INTO t (a) VALUES (1) ON DUPLICATE KEY UPDATE",
      "INSERT INTO t (a) VALUES (1) ON DUPLICATE a = 2",
      "INSERT IGNORE INTO t SELECT * FROM u",
      "INSERT INTO t (a) VALUES (1) ON DUPLICATE KEY UPDATE a = 2 RETURNING a",
      "UPDATE IGNORE t SET a = 1",
      "REPLACE INTO t VALUES (1)",
      "UPDATE t, u SET t.a = u.a",
      "UPDATE t x SET a = 1",
      "DELETE t FROM t JOIN u ON t.a = u.a",
      "DELETE FROM t WHERE a = 1 RETURNING a",
      "DELETE FROM t; DELETE FROM u",
      "SELECT 1",
  };
  for (const char* sql : refused) EXPECT_THROW(ReadTriggeringStatement(sql), ECannotFollow) << sql;
}

// Gives the tests a schema whose triggers write what they see into lg: their OLD and NEW values
// and mostly also an aggregate over their own table. A row run at the wrong moment or with the
// wrong values therefore changes the contents of lg.
class RoutineDiffTriggerTest : public RoutineDiffServerTest {
 protected:
  void SetUp() override {
    RoutineDiffServerTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns from that function only, so it has to be
    // asked for here before the script is sent.
    if (IsSkipped() || HasFatalFailure()) return;
    // The numbers matter to the cases below. Generated ids start at 20, clear of rows 1 to 3;
    // VARCHAR(8) is short enough to overflow; t_bi adds 100 and signals above 150, so a = 14
    // passes as 114 and a = 60 fails as 160. InnoDB tables are needed because the changes must be
    // undone.
    RunScript(
        "CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(8) NOT NULL DEFAULT "
        "'d', a INT, v INT AS (a * 10)) ENGINE=InnoDB AUTO_INCREMENT=20;\n"
        "INSERT INTO t (id, name, a) VALUES (1, 'one', 1), (2, 'two', 2), (3, 'three', 3);\n"
        "CREATE TABLE lg (n INT AUTO_INCREMENT PRIMARY KEY, s VARCHAR(60)) ENGINE=InnoDB;\n"
        "DELIMITER $$\n"
        "CREATE TRIGGER t_bi BEFORE INSERT ON t FOR EACH ROW BEGIN\n"
        "  INSERT INTO lg (s) VALUES (CONCAT_WS(',', 'bi', NEW.id, NEW.name, NEW.a, NEW.v,\n"
        "    (SELECT COUNT(*) FROM t)));\n"
        "  SET NEW.name = UPPER(NEW.name), NEW.a = NEW.a + 100;\n"
        "  IF NEW.a > 150 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'too big'; END IF;\n"
        "END$$\n"
        "CREATE TRIGGER t_bu BEFORE UPDATE ON t FOR EACH ROW BEGIN\n"
        "  INSERT INTO lg (s) VALUES (CONCAT_WS(',', 'bu', OLD.id, OLD.a, OLD.v, NEW.a, NEW.v,\n"
        "    (SELECT SUM(a) FROM t)));\n"
        "  SET NEW.name = CONCAT(OLD.name, '+');\n"
        "END$$\n"
        "CREATE TRIGGER t_ad AFTER DELETE ON t FOR EACH ROW\n"
        "  INSERT INTO lg (s) VALUES (CONCAT_WS(',', 'ad', OLD.id, OLD.name,\n"
        "    (SELECT COUNT(*) FROM t)))$$\n"
        "DELIMITER ;\n"
        "CREATE TABLE k (id INT AUTO_INCREMENT PRIMARY KEY, a INT) ENGINE=InnoDB;\n"
        "CREATE TRIGGER k_ai AFTER INSERT ON k FOR EACH ROW\n"
        "  INSERT INTO lg (s) VALUES (CONCAT_WS(',', 'ai', NEW.id, NEW.a));\n"
        "CREATE TABLE g (id INT PRIMARY KEY, a INT, s VARCHAR(20) AS (CONCAT('s', a)) STORED)"
        " ENGINE=InnoDB;\n"
        "INSERT INTO g (id, a) VALUES (1, 3), (2, 7), (3, 9);\n"
        "CREATE TRIGGER g_au AFTER UPDATE ON g FOR EACH ROW\n"
        "  INSERT INTO lg (s) VALUES (CONCAT_WS(',', 'au', OLD.id, OLD.s, NEW.id, NEW.s,\n"
        "    (SELECT GROUP_CONCAT(a ORDER BY id) FROM g)));\n"
        "CREATE TABLE nokey (a INT) ENGINE=InnoDB;\n"
        "INSERT INTO nokey VALUES (1), (1);\n"
        "CREATE TRIGGER nokey_bu BEFORE UPDATE ON nokey FOR EACH ROW SET NEW.a = OLD.a + 1;\n"
        "CREATE TRIGGER nokey_ad AFTER DELETE ON nokey FOR EACH ROW\n"
        "  INSERT INTO lg (s) VALUES (CONCAT_WS(',', 'ad', OLD.a, (SELECT COUNT(*) FROM nokey)));");
  }

  TDiffReport Run(const std::string& trigger, const std::string& statement,
                  const std::string& trace) {
    return Diff({"--trigger", trigger, "--statement", statement, "--trace-into", trace});
  }
};

// Each row runs the trigger with its own OLD and NEW and is written before the next: the
// trigger's reads of its table count the rows written so far, what a BEFORE trigger makes of
// NEW is what the table gets, and an AFTER trigger's NEW is the row as written (its number, its
// stored generated column, its new key).
TEST_F(RoutineDiffTriggerTest, EachRowRunsTheTriggerThenItsChange) {
  // Traced for a = a + 10 on ids 2 and 3: the first trigger run sees SUM(a) = 6, the second 16,
  // since row 2 has gone from 2 to 12 by then. The name 'n' never arrives, as t_bu sets 'two+' and
  // 'three+'. With id = 99 no row matches and the trigger does not run. INSERT with empty VALUES
  // leaves a NULL, so a + 100 is NULL and the SIGNAL is not reached.
  const std::pair<const char*, const char*> cases[] = {
      {"t_bi", "INSERT INTO t (name, a) VALUES ('x', 5), ('y', DEFAULT), ('zz', 7 * 2)"},
      {"t_bi", "INSERT INTO t SET id = 9, a = 1"},
      {"t_bi", "INSERT INTO t VALUES ()"},
      {"t_bu", "UPDATE t SET a = a + 10, name = 'n' WHERE id >= 2"},
      {"t_bu", "UPDATE t SET a = 0 WHERE id = 99"},
      {"t_bu", "UPDATE t SET a = id * 2 ORDER BY id DESC LIMIT 2"},
      {"t_ad", "DELETE FROM t WHERE a <> 2"},
      {"k_ai", "INSERT INTO k (a) VALUES (4), (5)"},
      {"g_au", "UPDATE g SET id = id + 10, a = 0 WHERE a > 5"},
      // Rows without a key, alike in every value, are each changed once.
      {"nokey_bu", "UPDATE nokey SET a = a + 5"},
      {"nokey_ad", "DELETE FROM nokey LIMIT 1"},
  };
  for (const auto& [trigger, statement] : cases) {
    // The result must not depend on --trace-into, so every statement runs under both settings.
    for (const std::string trace : {"none", "all"}) {
      const TDiffReport report = Run(trigger, statement, trace);
      EXPECT_EQ(report.ExitCode, kDiffEqual) << statement << " " << report.Json.Write();
      EXPECT_EQ(report.Json["kind"].AsString(), "trigger");
      EXPECT_EQ(report.Json["statement"].AsString(), statement);
      // Checked apart from the exit code, so a verdict of equal must also show the same table
      // checksums on both sides.
      EXPECT_EQ(report.Json["native"]["checksums"].Write(),
                report.Json["debugger"]["checksums"].Write())
          << statement;
    }
  }
  // The statements changed nothing that stays.
  EXPECT_EQ(QueryCell("SELECT COUNT(*) FROM lg"), "0");
  // A change left behind would show here: t_bi turns names to upper case, t_bu appends '+', and
  // the DELETE removes ids 1 and 3.
  EXPECT_EQ(QueryCell("SELECT GROUP_CONCAT(name ORDER BY id) FROM t"), "one,two,three");
}

// A row that fails (a value that does not fit, the trigger's SIGNAL, a duplicate key) fails the
// statement: every row before it and what their triggers did are undone on both sides.
TEST_F(RoutineDiffTriggerTest, AFailingRowUndoesTheStatement) {
  // In each case the first row succeeds and the second fails, so there is something to undo: 60 +
  // 100 = 160 trips the SIGNAL after 1 became 101, 'far too long' has 12 characters for 8, and id
  // 7 is free while id 2 is taken.
  const std::pair<const char*, const char*> cases[] = {
      {"INSERT INTO t (a) VALUES (1), (60), (2)", R"({"number":1644,"sqlstate":"45000","message":"too big"})"},
      {"INSERT INTO t (name) VALUES ('ok'), ('far too long')",
       R"({"number":1406,"sqlstate":"22001","message":"Data too long for column 'name' at row 2"})"},
      {"INSERT INTO t (id, a) VALUES (7, 1), (2, 1)",
       R"({"number":1062,"sqlstate":"23000","message":"Duplicate entry '2' for key 'PRIMARY'"})"},
  };
  for (const auto& [statement, error] : cases) {
    const TDiffReport report = Run("t_bi", statement, "none");
    EXPECT_EQ(report.ExitCode, kDiffEqual) << statement << " " << report.Json.Write();
    for (const std::string side : {"native", "debugger"}) {
      // Compared with a fixed text, not just side with side: number, SQLSTATE and message must be
      // the server's own, down to the row number in "at row 2".
      EXPECT_EQ(report.Json[side]["error"].Write(), error) << side << " " << statement;
      // lg starts empty and the trigger had logged at least the first row by the time of the
      // failure, so this shows that the log rows were undone too.
      EXPECT_EQ(report.Json[side]["checksums"]["lg"].AsString(), "0:0") << side << statement;
    }
  }
}

TEST_F(RoutineDiffTriggerTest, StatementsItCannotFollowAreNoDifference) {
  // Beside the SELECT source, these need a column's value where the server supplies it: id read
  // inside the VALUES list, and a read again after the same UPDATE has set it to 5. In the last
  // case id 1 already exists, so the insert turns into an update.
  const std::pair<const char*, const char*> cases[] = {
      {"t_bi", "INSERT INTO t (a) SELECT a FROM t"},
      {"t_bi", "INSERT INTO t (id, a) VALUES (8, id)"},
      {"t_bu", "UPDATE t SET a = 5, name = CONCAT(a, '') WHERE id = 1"},
      // A duplicate key would fire the table's update trigger, which the run does not step.
      {"t_bi", "INSERT INTO t (id, a) VALUES (1, 5) ON DUPLICATE KEY UPDATE a = 9"},
  };
  for (const auto& [trigger, statement] : cases) {
    const TDiffReport report = Run(trigger, statement, "none");
    // Not following is an outcome of its own: equal is false because nothing was shown to match,
    // yet the list of differences stays empty because none was found.
    EXPECT_EQ(report.ExitCode, kDiffCannotFollow) << statement << " " << report.Json.Write();
    EXPECT_FALSE(report.Json["equal"].AsBoolean());
    EXPECT_EQ(report.Json["differences"].Size(), 0u) << statement;
    EXPECT_EQ(report.Json["debugger"]["outcome"].AsString(), "cannot_follow") << statement;
    EXPECT_NE(report.Json["debugger"]["message"].AsString().find("cannot follow"),
              std::string::npos);
  }
  // A statement that does not fire the trigger is a mistake of the command line.
  EXPECT_THROW(Run("t_bi", "DELETE FROM t", "none"), EDiffUsageError);
  // The event fits here, but the table does not: t_bi belongs to t, not to k.
  EXPECT_THROW(Run("t_bi", "INSERT INTO k (a) VALUES (1)", "none"), EDiffUsageError);
  EXPECT_THROW(Run("no_such", "DELETE FROM t", "none"), std::runtime_error);
}

}  // namespace
}  // namespace quelmo::test
