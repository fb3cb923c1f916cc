// Routine and trigger texts read from the private server: each must be the text the server
// runs, byte for byte, which information_schema does not give.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "db/mysql/mysql_client.h"
#include "mysql_schema_fixture.h"
#include "schema/mysql/mysql_routine.h"
#include "schema/mysql/mysql_trigger.h"
#include "schema/schema_exceptions.h"

namespace quelmo {
namespace {

std::string Cell(const mysql::TMySQLOutcome& outcome, std::size_t row, std::size_t column) {
  const auto& cell = outcome.results.at(0).rows.at(row).at(column);
  return cell.has_value() ? *cell : "<null>";
}

class MySQLRoutineTextServerTest : public test::MySQLSchemaTest {
 protected:
  void SetUp() override {
    MySQLSchemaTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    client_ = Client();
    database_ = "routine_text_" + std::to_string(getpid());
    client_->Query("DROP DATABASE IF EXISTS `" + database_ + "`");
    client_->Query("CREATE DATABASE `" + database_ + "` CHARACTER SET utf8mb4");
    client_->Query("USE `" + database_ + "`");
    client_->Query("SET NAMES utf8mb4");
  }
  void TearDown() override {
    if (client_) client_->Query("DROP DATABASE IF EXISTS `" + database_ + "`");
    MySQLSchemaTest::TearDown();
  }

  // mysql.proc's body of the routine, as the server runs it.
  std::string StoredBody(const std::string& db, const std::string& name) {
    const std::string sql = "SELECT CONVERT(body USING utf8mb4) FROM mysql.proc WHERE db = '" +
                            client_->EscapeString(db) + "' AND name = '" +
                            client_->EscapeString(name) + "'";
    return Cell(client_->Query(sql), 0, 0);
  }

  std::unique_ptr<mysql::TMySQLClient> client_;
  std::string database_;
};

template <class T>
T* Named(TXNR_InterfaceList* list, const std::string& name) {
  auto* item = dynamic_cast<T*>(list->FindByName(name, true));
  EXPECT_NE(item, nullptr) << name;
  return item;
}

TEST_F(MySQLRoutineTextServerTest, EverySysRoutineReadsTheServersOwnBodyAndMode) {
  auto schema = Open("sys");
  const mysql::TMySQLOutcome rows = client_->Query(
      "SELECT r.ROUTINE_NAME, r.ROUTINE_TYPE, r.SQL_MODE FROM information_schema.ROUTINES r "
      "WHERE r.ROUTINE_SCHEMA = 'sys'");
  ASSERT_EQ(rows.results.at(0).rows.size(), 48u);
  for (std::size_t i = 0; i < rows.results.at(0).rows.size(); ++i) {
    const std::string name = Cell(rows, i, 0);
    const bool function = Cell(rows, i, 1) == "FUNCTION";
    TXNR_InterfaceList* list =
        function ? schema->Schema().GetFunctions() : schema->Schema().GetProcedures();
    auto* routine = Named<TMySQLRoutine>(list, name);
    ASSERT_NE(routine, nullptr);
    EXPECT_EQ(routine->GetSourceText(), StoredBody("sys", name)) << name;
    EXPECT_EQ(routine->GetSqlMode(), Cell(rows, i, 2)) << name;
  }
}

TEST_F(MySQLRoutineTextServerTest, HostileBodiesComeBackByteForByte) {
  const struct {
    const char* sql_mode;
    std::string name;
    std::string create;
  } routines[] = {
      {"", "p#1@h'q\"b`\xC3\x9C",
       "CREATE PROCEDURE `p#1@h'q\"b``\xC3\x9C`(a INT)\nBEGIN\n  # a comment 'x\n"
       "  SELECT 'a\\'b', 'C:\\\\temp\\\\new', \"dq\\\"x\", '\\n', '\\_';\nEND"},
      {"", "escaped_newline", "CREATE PROCEDURE escaped_newline() SELECT '\\\\n'"},
      {"", "newline", "CREATE PROCEDURE newline() SELECT '\\n'"},
      {"", "real_break", "CREATE PROCEDURE real_break() SELECT 'a\nb\r\nc'"},
      {"", "emoji", "CREATE PROCEDURE emoji() SELECT '\xF0\x9F\x98\x80'"},
      {"NO_BACKSLASH_ESCAPES,ANSI_QUOTES,PIPES_AS_CONCAT", "ansi",
       "CREATE PROCEDURE \"ansi\"(\"x y\" INT) COMMENT 'c:\\dir ''x''' "
       "SELECT 'a\\' || \"x y\""},
      {"", "f_charset",
       "CREATE FUNCTION f_charset() RETURNS varchar(20) CHARSET utf8mb3 COLLATE utf8mb3_bin "
       "DETERMINISTIC RETURN 'x'"},
      {"", "multi_line",
       "CREATE PROCEDURE multi_line(a INT, -- first )\n  /* ( */ b INT)\n  /* before */ SELECT a + "
       "b"},
  };
  for (const auto& routine : routines) {
    client_->Query(std::string("SET SESSION sql_mode = '") + routine.sql_mode + "'");
    client_->Query(routine.create);
  }
  client_->Query("SET SESSION sql_mode = DEFAULT");
  client_->Query("CREATE TABLE t (a INT)");
  client_->Query("CREATE TRIGGER `tr#1` BEFORE INSERT ON t FOR EACH ROW SET @x = '\\n'");
  client_->Query(
      "CREATE TRIGGER `tr 2` BEFORE INSERT ON t FOR EACH ROW FOLLOWS `tr#1` /* c */ SET @y = 1");

  auto schema = Open(database_);
  for (const auto& routine : routines) {
    const bool function = routine.name == "f_charset";
    TXNR_InterfaceList* list =
        function ? schema->Schema().GetFunctions() : schema->Schema().GetProcedures();
    auto* loaded = Named<TMySQLRoutine>(list, routine.name);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetSourceText(), StoredBody(database_, routine.name)) << routine.name;
  }
  EXPECT_EQ(Named<TMySQLTrigger>(schema->Schema().GetTriggers(), "tr#1")->GetSource(),
            "SET @x = '\\n'");
  EXPECT_EQ(Named<TMySQLTrigger>(schema->Schema().GetTriggers(), "tr 2")->GetSource(),
            "/* c */ SET @y = 1");
}

TEST_F(MySQLRoutineTextServerTest, TheTextIsReadOnceAndOnlyWhenAsked) {
  client_->Query("CREATE PROCEDURE p() SELECT 1");
  auto schema = Open(database_);
  auto* routine = Named<TMySQLStoredProcedure>(schema->Schema().GetProcedures(), "p");
  ASSERT_NE(routine, nullptr);
  const long before = schema->Questions();
  EXPECT_EQ(routine->GetSourceText(), "SELECT 1");
  EXPECT_EQ(schema->Questions(), before + 1);
  EXPECT_EQ(routine->GetSource(), TXNR_StringList{"SELECT 1"});
  EXPECT_EQ(schema->Questions(), before + 1);
}

TEST_F(MySQLRoutineTextServerTest, AUserWhoMayOnlyExecuteGetsAClearErrorEachTime) {
  client_->Query("CREATE PROCEDURE `hidden p`() SELECT 1");
  const std::string user = "exec_only_" + std::to_string(getpid());
  client_->Query("DROP USER IF EXISTS '" + user + "'@'%'");
  client_->Query("CREATE USER '" + user + "'@'%' IDENTIFIED BY 'pw-" + user + "'");
  client_->Query("GRANT EXECUTE ON `" + database_ + "`.* TO '" + user + "'@'%'");
  test::TestServer limited = server_;
  limited.user = user;
  limited.password = "pw-" + user;
  {
    test::TSchemaOnServer schema(limited, database_);
    auto* routine = Named<TMySQLStoredProcedure>(schema.Schema().GetProcedures(), "hidden p");
    ASSERT_NE(routine, nullptr);
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        routine->GetSourceText();
        ADD_FAILURE() << "no error";
      } catch (const EXNR& error) {
        EXPECT_NE(std::string(error.what()).find("`hidden p`"), std::string::npos) << error.what();
      }
    }
  }
  client_->Query("DROP USER '" + user + "'@'%'");
}

}  // namespace
}  // namespace quelmo
