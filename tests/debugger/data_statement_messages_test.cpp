// What parsed data statements do on the server: changed rows reported per command, the
// transaction a statement that commits implicitly leaves, locking reads after INTO.
#include <gtest/gtest.h>

#include "debugger/data_statements.h"
#include "debugger/mysql/mysql_call_statement.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_server_statement.h"
#include "debugger/mysql/parser/routine_parser.h"
#include "debugger_test_scope.h"
#include "foundation/qualified_name.h"

namespace quelmo::test {
namespace {

class DataStatementMessagesTest : public DebuggerServerTest {
 protected:
  // Parses the body under a fresh root, steps it to its end, and answers its messages.
  std::vector<std::string> RunBody(const std::string& body) {
    TDebugProcedureMySQL root;
    root.Connection = connection_.get();
    std::vector<std::string> messages;
    root.OnMessage = [&](TDebugProcedure&, TDebugStatement*, const std::string& kind,
                         const std::string& text) {
      if (kind != "Message" && kind != "Loop") messages.push_back(kind + ": " + text);
    };
    const TRoutineParse parse = FbDebug_ParseExecutionTree(root, body);
    EXPECT_EQ(parse.ErrorCount(), 0);
    Run("START TRANSACTION");
    Run("SAVEPOINT " + TSavepoint::NameOf(TSavepointScope::Routine));
    for (TInterpretedDebugStatement* at = root.Step(); at != nullptr; at = at->Step()) {
    }
    EXPECT_FALSE(root.HasException()) << root.ExceptionInfo.Message;
    return messages;
  }
};

TEST_F(DataStatementMessagesTest, CommandsReportTheirChangedRows) {
  Run("CREATE TABLE dm (id INT PRIMARY KEY) ENGINE=InnoDB");
  EXPECT_EQ(RunBody("BEGIN INSERT INTO dm VALUES (1), (2); UPDATE dm SET id = id + 10 WHERE id = 1;"
                    " DELETE FROM dm WHERE id = 99; REPLACE INTO dm VALUES (3); END"),
            (std::vector<std::string>{"Insert: 2 rows affected.", "Update: 1 row affected.",
                                      "Delete: 0 rows affected.", "Replace: 1 row affected."}));
  Run("ROLLBACK");
}

// The server commits before DDL runs, also when it fails, and the savepoints go with the
// transaction: the engine reports it and goes on in a new transaction with its savepoint.
TEST_F(DataStatementMessagesTest, ImplicitCommitKeepsTheRoutineSavepoint) {
  Run("CREATE TABLE dc (id INT) ENGINE=InnoDB");
  const std::string commit = std::string("Transaction: ") + kImplicitCommitMessage;
  for (const char* ddl : {"DROP TABLE IF EXISTS dc_none", "DROP TABLE dc_none"}) {
    const std::vector<std::string> messages =
        RunBody(std::string("BEGIN DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END; ") + ddl +
                "; INSERT INTO dc VALUES (1); END");
    EXPECT_EQ(messages.front(), commit) << ddl;
    EXPECT_EQ(Single("SELECT @@in_transaction").AsInt64(), 1) << ddl;
    EXPECT_NO_THROW(Run("ROLLBACK TO SAVEPOINT " + TSavepoint::NameOf(TSavepointScope::Routine)))
        << ddl;
    EXPECT_EQ(Single("SELECT COUNT(*) FROM dc").AsInt64(), 0) << ddl;
    Run("ROLLBACK");
  }
}

// FOR UPDATE and LOCK IN SHARE MODE after INTO stay in the statement: in a transaction whose
// snapshot is older than another session's commit, the plain read sees the snapshot and the
// locking reads the committed row.
TEST_F(DataStatementMessagesTest, LockingReadsAfterIntoReadTheLatestCommit) {
  Run("CREATE TABLE lr (x INT) ENGINE=InnoDB");
  Run("INSERT INTO lr VALUES (1)");
  const std::string database = Single("SELECT DATABASE()").AsText();
  TDebugProcedureMySQL root;
  root.Connection = connection_.get();
  const TRoutineParse parse = FbDebug_ParseExecutionTree(
      root,
      "BEGIN DECLARE plain, updating, sharing INT; SELECT x INTO plain FROM lr; "
      "SELECT x INTO updating FROM lr FOR UPDATE; "
      "SELECT x FROM lr INTO sharing LOCK IN SHARE MODE; END");
  ASSERT_EQ(parse.ErrorCount(), 0);
  Run("START TRANSACTION WITH CONSISTENT SNAPSHOT");
  auto other = Connect();
  other->Query("UPDATE `" + database + "`.lr SET x = 2");
  for (TInterpretedDebugStatement* at = root.Step(); at != nullptr; at = at->Step()) {
  }
  EXPECT_FALSE(root.HasException()) << root.ExceptionInfo.Message;
  auto value = [&](const char* name) { return root.FindVariable(name)->Value.AsInt64(); };
  EXPECT_EQ(value("plain"), 1);
  EXPECT_EQ(value("updating"), 2);
  EXPECT_EQ(value("sharing"), 2);
  Run("ROLLBACK");
}

// What a statement leaves for the user reaches the messages: the warnings and notes of its area
// (once each, also those a failing statement raised before its error), an empty SELECT INTO, a
// cursor's OPEN and a cursor never opened.
TEST_F(DataStatementMessagesTest, ConditionsAndCursorsAreShown) {
  Run("CREATE TABLE wm (id INT)");
  Run("INSERT INTO wm VALUES (1), (2)");
  Run("CREATE TABLE wk (id INT PRIMARY KEY, c CHAR(2))");
  EXPECT_EQ(
      RunBody("BEGIN DECLARE v CHAR(2); DECLARE n INT; "
              "DECLARE e CURSOR FOR SELECT id FROM wm WHERE id > 5; "
              "DECLARE f CURSOR FOR  SELECT id FROM wm ; "
              "DECLARE g CURSOR FOR SELECT 1; "
              "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END; "
              "SET v = 'toolong'; SET n = 1; SELECT id INTO n FROM wm WHERE id > 5; "
              "OPEN e; OPEN f; CLOSE f; INSERT INTO wk VALUES (1, 'xyz'), (1, 'b'); "
              "FETCH g INTO n; END"),
      (std::vector<std::string>{
          "Warning: Warning 1265: Data truncated for column 'v' at row 0",
          "Warning: No rows returned.",
          "Warning: Warning 1329: No data - zero rows fetched, selected, or processed",
          "Cursor-select: Cursor opened: SELECT id FROM wm WHERE id > 5",
          "Warning: No rows returned for cursor \"e\".",
          "Cursor-select: Cursor opened: SELECT id FROM wm",
          "Warning: Warning 1265: Data truncated for column 'c' at row 1",
          "Error: Error 1062 (23000): Duplicate entry '1' for key 'PRIMARY'",
          "Exception: 23000/1062: Duplicate entry '1' for key 'PRIMARY'",
          "Warning: Cursor \"g\" has never been opened.",
          "Exception: 24000/1326: Cursor is not open",
      }));
  Run("ROLLBACK");
}

// A CALL's procedure name as written, for the lookup of its parameter modes.
TEST(CallStatementTest, SplitsQualifiedNames) {
  const std::pair<std::string, std::pair<std::string, std::string>> cases[] = {
      {"p", {"", "p"}},
      {"db.p", {"db", "p"}},
      {"`my db`.`p``q`", {"my db", "p`q"}},
      {"\"x\".\"y\"", {"x", "y"}},
      {"`a.b`", {"", "a.b"}},
  };
  for (const auto& [written, parts] : cases) {
    const TQualifiedName split = SplitQualifiedName(written);
    EXPECT_EQ(std::make_pair(split.Schema, split.Name), parts) << written;
  }
}

}  // namespace
}  // namespace quelmo::test
