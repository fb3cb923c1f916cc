// Routine and trigger texts read from the private server: each must be the text the server
// runs, byte for byte, which information_schema does not give.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "db/cursor.h"
#include "db/db_errors.h"
#include "db/mysql/mysql_client.h"
#include "db/statement.h"
#include "mysql_schema_fixture.h"
#include "schema/mysql/mysql_routine.h"
#include "schema/mysql/mysql_trigger.h"
#include "schema/mysql/mysql_udf.h"
#include "schema/schema_exceptions.h"
#include "schema/schema_interface_support.h"
#include "support/lost_connection.h"

namespace quelmo {
namespace {

// Takes the first result set only. The checked at() calls throw when the result, row or column is
// absent, so an empty answer fails the test instead of comparing as a text. SQL NULL becomes the
// text "<null>", which a real cell of those characters would equal.
std::string Cell(const mysql::TMySQLOutcome& outcome, std::size_t row, std::size_t column) {
  const auto& cell = outcome.results.at(0).rows.at(row).at(column);
  return cell.has_value() ? *cell : "<null>";
}

// The tests make their objects through client_ and read them back through a schema opened on its
// own connection, so the expected text and the tested text come by separate ways.
class MySQLRoutineTextServerTest : public test::MySQLOwnDatabaseTest {
 protected:
  // mysql.proc's body of the routine, as the server runs it.
  std::string StoredBody(const std::string& db, const std::string& name) {
    // The names are escaped because tests pass ones holding quotes, such as f'x. The query doesn't
    // filter on the routine type: were a procedure and a function to share a name, the first row
    // returned would be used.
    const std::string sql = "SELECT CONVERT(body USING utf8mb4) FROM mysql.proc WHERE db = '" +
                            client_->EscapeString(db) + "' AND name = '" +
                            client_->EscapeString(name) + "'";
    return Cell(client_->Query(sql), 0, 0);
  }
};

// T can't be deduced and must be given by the caller. The result is null both for a name that
// isn't found and for an object of another type. EXPECT_NE only records the failure and goes on,
// so a caller needs its own ASSERT before using the pointer.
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
  // Pins the number of routines in the server's sys schema, so that an empty or shortened list
  // can't let the loop below pass with little or nothing compared. A server whose sys schema holds
  // another number needs a new value here.
  ASSERT_EQ(rows.results.at(0).rows.size(), 48u);
  for (std::size_t i = 0; i < rows.results.at(0).rows.size(); ++i) {
    const std::string name = Cell(rows, i, 0);
    // Procedures and functions sit in separate lists of the schema, so the type must be known
    // before the name is looked up.
    const bool function = Cell(rows, i, 1) == "FUNCTION";
    TXNR_InterfaceList* list =
        function ? schema->Schema().GetFunctions() : schema->Schema().GetProcedures();
    auto* routine = Named<TMySQLRoutine>(list, name);
    ASSERT_NE(routine, nullptr);
    EXPECT_EQ(routine->GetSourceText(), StoredBody("sys", name)) << name;
    // The modes are compared as one string, so their order and separators must match the server's
    // too.
    EXPECT_EQ(routine->GetSqlMode(), Cell(rows, i, 2)) << name;
  }
  auto* table_exists =
      Named<TMySQLStoredProcedure>(schema->Schema().GetProcedures(), "table_exists");
  auto* format_bytes = Named<TMySQLStoredFunction>(schema->Schema().GetFunctions(), "format_bytes");
  ASSERT_NE(table_exists, nullptr);
  ASSERT_NE(format_bytes, nullptr);
  // The tree's texts: the types in the datatype table's terms.
  EXPECT_EQ(table_exists->GetHeader(true),
            "table_exists (in_db NVarChar(64), in_table NVarChar(64)) returns (out_exists Enum)");
  // A function shows its result as a bare type after "returns", while the procedure above shows
  // its output parameter there by name and in parentheses.
  EXPECT_EQ(format_bytes->GetHeader(true), "format_bytes (bytes Text) returns Text");
}

TEST_F(MySQLRoutineTextServerTest, HostileBodiesComeBackByteForByte) {
  // Each name is written as the server stores it, while the create text writes it quoted: the
  // doubled backtick in the first statement stands for the single one in the name. The bytes C3 9C
  // are one UTF-8 letter.
  const struct {
    const char* sql_mode;
    std::string name;
    // C++ removes one level of escaping before the server sees the text. In escaped_newline the
    // server gets two backslashes and an n, in newline one backslash and an n, and in real_break
    // actual line breaks. A reader that decoded or re-escaped the body would mix these up.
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
    // The server keeps the session's sql_mode with a routine, and parses the statement under it,
    // so it must be set before the CREATE. The "ansi" row depends on this: its double quotes
    // enclose identifiers, and the backslash in 'a\' must not escape the closing quote.
    client_->Query(std::string("SET SESSION sql_mode = '") + routine.sql_mode + "'");
    client_->Query(routine.create);
  }
  // The table and the triggers below are made under the server's default mode, not under whatever
  // the last row of the loop set.
  client_->Query("SET SESSION sql_mode = DEFAULT");
  client_->Query("CREATE TABLE t (a INT)");
  client_->Query("CREATE TRIGGER `tr#1` BEFORE INSERT ON t FOR EACH ROW SET @x = '\\n'");
  // The FOLLOWS clause stands between FOR EACH ROW and the body. The source must begin after that
  // clause, yet keep the comment that comes before SET.
  client_->Query(
      "CREATE TRIGGER `tr 2` BEFORE INSERT ON t FOR EACH ROW FOLLOWS `tr#1` /* c */ SET @y = 1");

  auto schema = Open(database_);
  for (const auto& routine : routines) {
    // f_charset is the one function among the rows; another function added to the table must be
    // recognised here as well, or it is searched for among the procedures.
    const bool function = routine.name == "f_charset";
    TXNR_InterfaceList* list =
        function ? schema->Schema().GetFunctions() : schema->Schema().GetProcedures();
    auto* loaded = Named<TMySQLRoutine>(list, routine.name);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetSourceText(), StoredBody(database_, routine.name)) << routine.name;
  }
  // Trigger texts aren't in mysql.proc, so StoredBody can't supply them and the expected text is
  // written out. The literal holds a backslash and an n, not a line break.
  EXPECT_EQ(Named<TMySQLTrigger>(schema->Schema().GetTriggers(), "tr#1")->GetSource(),
            "SET @x = '\\n'");
  EXPECT_EQ(Named<TMySQLTrigger>(schema->Schema().GetTriggers(), "tr 2")->GetSource(),
            "/* c */ SET @y = 1");
}

// What the server shows converted into the connection's utf8mb4 loses a character the text's own
// set keeps as bytes (a 4-byte character in a utf8mb3 routine or trigger): such a text reads as
// the bytes the server keeps; one holding bytes that are no character of its set is refused,
// naming the set; a '?' written as one stays.
TEST_F(MySQLRoutineTextServerTest, CharactersTheShowingLosesAreReadAsTheServerKeepsThem) {
  client_->Query("CREATE TABLE t (a INT)");
  // The first row holds both a 4-byte character and a real '?', so a reader can't treat every
  // question mark as a lost character. In the sjis row, 0x81 opens a two-byte character and '?'
  // (0x3F) can't be its second byte, so the bytes form no character.
  const struct {
    const char* charset;
    const char* name;
    std::string create;
    const char* body;  // null: refused
  } cases[] = {
      {"utf8mb3", "four", "CREATE PROCEDURE four() SELECT '\xF0\x9F\x98\x80?'",
       "SELECT '\xF0\x9F\x98\x80?'"},
      {"utf8mb3", "asked", "CREATE PROCEDURE asked() SELECT 'why?'", "SELECT 'why?'"},
      {"utf8mb3", "tr_four",
       "CREATE TRIGGER tr_four BEFORE INSERT ON t FOR EACH ROW SET @x = '\xF0\x9F\x98\x80'",
       "SET @x = '\xF0\x9F\x98\x80'"},
      {"sjis", "broken", "CREATE PROCEDURE broken() SELECT 'a\x81?'", nullptr},
  };
  for (const auto& routine : cases) {
    // The server reads the next statement in this character set and stores the set with the
    // routine or trigger. The bytes sent stay the same; only what the server takes them for
    // changes.
    client_->Query(std::string("SET SESSION character_set_client = ") + routine.charset);
    client_->Query(routine.create);
    // Set back at once, so that the next statements on this connection are again read as utf8mb4.
    client_->Query("SET SESSION character_set_client = utf8mb4");
  }
  auto schema = Open(database_);
  for (const auto& routine : cases) {
    SCOPED_TRACE(routine.name);
    // Rows for triggers are told apart by the tr_ prefix alone, so a new trigger row must carry
    // it.
    const bool trigger = std::string(routine.name).starts_with("tr_");
    // Routines and triggers give their text through different getters. Wrapping them lets the
    // equality check and the refusal check share one call, and delays the read until text() is
    // called, inside the try for a refused row.
    const auto text = [&] {
      if (trigger) {
        return Named<TMySQLTrigger>(schema->Schema().GetTriggers(), routine.name)->GetSource();
      }
      return Named<TMySQLRoutine>(schema->Schema().GetProcedures(), routine.name)->GetSourceText();
    };
    if (routine.body != nullptr) {
      EXPECT_EQ(text(), routine.body);
      continue;
    }
    try {
      text();
      // Reached only when the read returned normally. It records a failure rather than throwing,
      // so the handler below can't swallow it.
      ADD_FAILURE() << "read";
    } catch (const EXNR& error) {
      EXPECT_NE(std::string(error.what()).find("character set sjis"), std::string::npos)
          << error.what();
    }
  }
}

TEST_F(MySQLRoutineTextServerTest, ParametersKeepTheServersDeclaration) {
  client_->Query(
      "CREATE PROCEDURE `p#1@h'q\"b``\xC3\x9C`(\n"
      "  IN a INT, OUT b VARCHAR(20), INOUT c DECIMAL(10,2), IN d DATETIME, OUT e TEXT,\n"
      "  IN f BIGINT UNSIGNED, INOUT g ENUM('x','y'), IN h CHAR(3) CHARACTER SET utf8mb3,\n"
      "  OUT i DOUBLE, IN j BOOL) SELECT 1");
  client_->Query(
      "CREATE FUNCTION f(a INT UNSIGNED ZEROFILL, v VARCHAR(10) CHARACTER SET utf8mb4, j JSON) "
      "RETURNS DECIMAL(10,2) UNSIGNED RETURN 1");
  // The expected values are what the server makes of a declaration, not always what was typed:
  // BOOL comes back as tinyint(1), JSON as longtext with a utf8mb4_bin collation, and INT without
  // a width as int(11).
  const struct {
    const char* routine;
    const char* name;
    // The function's return type is looked up like a parameter, under the name RETURN_VALUE and
    // with the mode Result.
    TXNR_ParameterMode mode;
    TXNR_Datatype datatype;
    // Length and scale are texts, empty where none is given. DECIMAL(10,2) yields "10" and "2",
    // VARCHAR(20) yields "20" and an empty scale, and ENUM yields neither.
    const char* length;
    const char* scale;
    bool is_unsigned;
    bool zerofill;
    // The server's full text, including a character set and collation that the declaration left
    // out. For b VARCHAR(20) these come from the database's default, so the expected text holds
    // only while that default is utf8mb4 with utf8mb4_general_ci.
    const char* server_type;
  } cases[] = {
      {"p#1@h'q\"b`\xC3\x9C", "a", TXNR_ParameterMode::In, TXNR_Datatype::Integer, "11", "", false,
       false, "int(11)"},
      {"p#1@h'q\"b`\xC3\x9C", "b", TXNR_ParameterMode::Out, TXNR_Datatype::VarChar, "20", "", false,
       false, "varchar(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"},
      {"p#1@h'q\"b`\xC3\x9C", "c", TXNR_ParameterMode::InOut, TXNR_Datatype::Decimal, "10", "2",
       false, false, "decimal(10,2)"},
      {"p#1@h'q\"b`\xC3\x9C", "d", TXNR_ParameterMode::In, TXNR_Datatype::DateTime, "", "", false,
       false, "datetime"},
      {"p#1@h'q\"b`\xC3\x9C", "e", TXNR_ParameterMode::Out, TXNR_Datatype::Text, "", "", false,
       false, "text CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"},
      {"p#1@h'q\"b`\xC3\x9C", "f", TXNR_ParameterMode::In, TXNR_Datatype::BigInt, "20", "", true,
       false, "bigint(20) unsigned"},
      {"p#1@h'q\"b`\xC3\x9C", "g", TXNR_ParameterMode::InOut, TXNR_Datatype::Enum, "", "", false,
       false, "enum('x','y') CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"},
      {"p#1@h'q\"b`\xC3\x9C", "h", TXNR_ParameterMode::In, TXNR_Datatype::NChar, "3", "", false,
       false, "char(3) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci"},
      {"p#1@h'q\"b`\xC3\x9C", "i", TXNR_ParameterMode::Out, TXNR_Datatype::DoublePrecision, "", "",
       false, false, "double"},
      {"p#1@h'q\"b`\xC3\x9C", "j", TXNR_ParameterMode::In, TXNR_Datatype::TinyInt, "1", "", false,
       false, "tinyint(1)"},
      {"f", "a", TXNR_ParameterMode::In, TXNR_Datatype::Integer, "10", "", true, true,
       "int(10) unsigned zerofill"},
      {"f", "v", TXNR_ParameterMode::In, TXNR_Datatype::VarChar, "10", "", false, false,
       "varchar(10) CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"},
      {"f", "j", TXNR_ParameterMode::In, TXNR_Datatype::LongText, "", "", false, false,
       "longtext CHARACTER SET utf8mb4 COLLATE utf8mb4_bin"},
      {"f", "RETURN_VALUE", TXNR_ParameterMode::Result, TXNR_Datatype::Decimal, "10", "2", true,
       false, "decimal(10,2) unsigned"},
  };
  auto schema = Open(database_);
  for (const auto& c : cases) {
    const bool function = std::string(c.routine) == "f";
    TXNR_InterfaceList* list =
        function ? schema->Schema().GetFunctions() : schema->Schema().GetProcedures();
    auto* routine = Named<TMySQLRoutine>(list, c.routine);
    ASSERT_NE(routine, nullptr);
    auto* parameter = dynamic_cast<IMySQLRoutineParameter*>(routine->FindParameter(c.name, c.mode));
    ASSERT_NE(parameter, nullptr) << c.name;
    EXPECT_EQ(parameter->GetDatatype(), c.datatype) << c.name;
    EXPECT_EQ(parameter->GetLength(), c.length) << c.name;
    EXPECT_EQ(parameter->GetScale(), c.scale) << c.name;
    EXPECT_EQ(parameter->GetUnsigned(), c.is_unsigned) << c.name;
    EXPECT_EQ(parameter->GetZerofill(), c.zerofill) << c.name;
    EXPECT_EQ(parameter->GetServerTypeText(), c.server_type) << c.name;
  }
  auto* procedure =
      Named<TMySQLStoredProcedure>(schema->Schema().GetProcedures(), cases[0].routine);
  ASSERT_NE(procedure, nullptr);
  // The parameter names are single letters, so one joined string checks number and order together:
  // a missing, extra or swapped parameter changes "abcdefghij".
  std::string order;
  for (int i = 0; i < procedure->GetParameterCount(); ++i)
    order += procedure->GetParameter(i)->GetName();
  EXPECT_EQ(order, "abcdefghij");
}

// A trigger checked as if its server were older (one trigger per table, timing and event).
class TOldServerTrigger : public TMySQLTrigger {
 protected:
  // This is the one difference from TMySQLTrigger, so any extra message from Validate below comes
  // from the server level and not from the trigger's data.
  TMySQLServerVersion ServerLevel() override { return TMySQLServerVersion::V56; }
};

TEST_F(MySQLRoutineTextServerTest, TriggersKeepTheirFiringOrderAndDescribeThemselves) {
  client_->Query("CREATE TABLE `Child` (n INT)");
  client_->Query("CREATE TRIGGER `trg#1` BEFORE INSERT ON `Child` FOR EACH ROW SET NEW.n = 1");
  client_->Query(
      "CREATE TRIGGER `trg 3` BEFORE INSERT ON `Child` FOR EACH ROW FOLLOWS `trg#1` SET NEW.n = 3");
  // Created last but placed first: PRECEDES moves trg0 ahead of trg#1, so the firing order is
  // trg0, trg#1, trg 3 and differs from the order of creation.
  client_->Query(
      "CREATE TRIGGER `trg0` BEFORE INSERT ON `Child` FOR EACH ROW PRECEDES `trg#1` SET NEW.n = 0");
  client_->Query("CREATE TRIGGER `tr'd` AFTER DELETE ON `Child` FOR EACH ROW SET @d = OLD.n");
  auto schema = Open(database_);
  // The order counts separately for each timing and event, so tr'd is 1 again. The statement
  // follows the present order rather than the clause first used: trg#1 was created without one
  // but, being second, is written with FOLLOWS `trg0`, while the first of a group gets no clause.
  const struct {
    const char* name;
    int order;
    const char* description;
    const char* create;
  } cases[] = {
      {"trg0", 1, "Before Insert",
       "CREATE TRIGGER `trg0`\r\n  BEFORE INSERT\r\n  ON `Child` FOR EACH ROW\r\nSET NEW.n = 0"},
      {"trg#1", 2, "Before Insert",
       "CREATE TRIGGER `trg#1`\r\n  BEFORE INSERT\r\n  ON `Child` FOR EACH ROW FOLLOWS `trg0`\r\n"
       "SET NEW.n = 1"},
      {"trg 3", 3, "Before Insert",
       "CREATE TRIGGER `trg 3`\r\n  BEFORE INSERT\r\n  ON `Child` FOR EACH ROW FOLLOWS "
       "`trg#1`\r\nSET NEW.n = 3"},
      {"tr'd", 1, "After Delete",
       "CREATE TRIGGER `tr'd`\r\n  AFTER DELETE\r\n  ON `Child` FOR EACH ROW\r\nSET @d = OLD.n"},
  };
  for (const auto& c : cases) {
    auto* trigger = Named<TMySQLTrigger>(schema->Schema().GetTriggers(), c.name);
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->GetRelationName(), "Child") << c.name;
    EXPECT_EQ(trigger->GetActionOrder(), c.order) << c.name;
    EXPECT_EQ(trigger->GetDescription(), c.description) << c.name;
    EXPECT_EQ(trigger->GetCreateStatement(), c.create) << c.name;
    // Empty means no message of any severity, although three triggers share one table, timing and
    // event: at the real server's level that is allowed.
    EXPECT_TRUE(trigger->Validate().empty()) << c.name;
  }

  TOldServerTrigger older;
  older.MarkNew();
  older.SetSchema(&schema->Schema());
  older.SetName("trg#1");
  older.SetRelationName("Child");
  older.SetTiming(kTriggerBefore);
  older.SetEvent(kTriggerInsert);
  older.SetSource("SET NEW.n = 9");
  std::vector<std::string> messages;
  for (const auto& message : older.Validate()) {
    // Only messages of severity 2 are compared, so notes of other severities don't affect the
    // result.
    if (message.severity == 2) messages.push_back(message.text);
  }
  // Sorted because the order in which the clashes are reported isn't part of what is checked.
  std::sort(messages.begin(), messages.end());
  // trg#1 shares the name and the firing, but is reported for the name only. The AFTER DELETE
  // trigger tr'd fires differently and so isn't listed.
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "A trigger with name \"trg#1\" already exists.",
                          "This trigger has the same timing and operations as trigger \"trg 3\".",
                          "This trigger has the same timing and operations as trigger \"trg0\"."}));

  // Triggers made in the model name their table once: two new ones of one firing clash on one
  // table and not on two.
  auto made = XNR_MakeOwned<TMySQLTrigger>();
  made->MarkNew();
  made->SetName("made");
  // This trigger gets its table as a relation object, whereas the one compared with it below gets
  // only a table name. The clash must be found across both ways.
  made->SetRelation(
      Supports<IXNR_Relation>(schema->Schema().GetRelations()->FindByName("Child", false)));
  made->SetTiming(kTriggerAfter);
  made->SetEvent(kTriggerUpdate);
  made->SetSource("SET @u = 1");
  // release() hands the object over to the schema and leaves made null, so everything had to be
  // set on it before this line.
  schema->Schema().AddSchemaObject(TXNR_Owned<IXNR_SchemaObject>(made.release()));
  TOldServerTrigger other;
  other.MarkNew();
  other.SetSchema(&schema->Schema());
  other.SetName("other");
  other.SetTiming(kTriggerAfter);
  other.SetEvent(kTriggerUpdate);
  other.SetSource("SET @u = 2");
  const struct {
    const char* table;
    std::vector<std::string> errors;
  } tables[] = {
      {"Parent", {}},
      {"Child", {"This trigger has the same timing and operations as trigger \"made\"."}},
  };
  for (const auto& c : tables) {
    // The same trigger is checked twice with only the table changed, so the second result must
    // follow the new name and not what the first check found.
    other.SetRelationName(c.table);
    std::vector<std::string> errors;
    for (const auto& message : other.Validate()) {
      if (message.severity == 2) errors.push_back(message.text);
    }
    EXPECT_EQ(errors, c.errors) << c.table;
  }
}

// Runs the statement on the schema's own connection, not on client_. The tests need that for SET
// SESSION, which affects only the connection it is sent on.
void RunOn(TXNR_Connection& connection, const std::string& sql) {
  auto statement = connection.CreateStatement();
  statement->SetSQLText(sql);
  statement->Execute();
}

TEST_F(MySQLRoutineTextServerTest, DDLRecreatesTheRoutineAndKeepsTheCommentUnderEitherMode) {
  client_->Query(
      "CREATE FUNCTION `f'x`(a INT UNSIGNED, s VARCHAR(5) CHARACTER SET utf8mb3) "
      "RETURNS DECIMAL(10,2) UNSIGNED DETERMINISTIC READS SQL DATA SQL SECURITY INVOKER "
      "RETURN a + '\\n'");
  // Each text breaks a different shortcut in quoting. For \' OR 1=1 -- x under the default mode,
  // doubling only the quote gives \'' in the literal: the backslash escapes the first quote and
  // the second ends the literal early.
  const std::string comments[] = {"it's", "c:\\dir\\", "\\' OR 1=1 -- x", "\"q\" \\_%"};
  for (const char* mode : {"DEFAULT", "'NO_BACKSLASH_ESCAPES'"}) {
    auto schema = Open(database_);
    RunOn(schema->Connection(), std::string("SET SESSION sql_mode = ") + mode);
    auto* function = Named<TMySQLStoredFunction>(schema->Schema().GetFunctions(), "f'x");
    ASSERT_NE(function, nullptr);
    // The body and the full statement are taken before the DROP, because the text is read from the
    // server on first use and would be gone afterwards.
    const std::string body = function->GetSourceText();
    const std::string create = function->GetCreateStatement();
    RunOn(schema->Connection(), "DROP FUNCTION `f'x`");
    RunOn(schema->Connection(), create);
    EXPECT_EQ(StoredBody(database_, "f'x"), body) << mode;
    // The return value has ordinal position 0 and so sorts before the parameters, which makes row
    // 0 the RETURNS type. No routine name is needed in the filter, as this test makes a single
    // routine in the database.
    EXPECT_EQ(Cell(client_->Query("SELECT DTD_IDENTIFIER FROM information_schema.PARAMETERS "
                                  "WHERE SPECIFIC_SCHEMA = '" +
                                  database_ + "' ORDER BY ORDINAL_POSITION"),
                   0, 0),
              "decimal(10,2) unsigned");
    for (const std::string& comment : comments) {
      // The comments are set one after another on the same loaded function, so each ALTER must
      // replace the previous comment completely.
      function->SetComment(comment);
      RunOn(schema->Connection(), function->GetAlterStatement());
      EXPECT_EQ(Cell(client_->Query("SELECT ROUTINE_COMMENT, SECURITY_TYPE FROM "
                                    "information_schema.ROUTINES WHERE ROUTINE_SCHEMA = '" +
                                    database_ + "'"),
                     0, 0),
                comment)
          << mode;
    }
  }
}

TEST_F(MySQLRoutineTextServerTest, AUDFLibraryReachesTheServerAsWritten) {
  // No such library exists: the server names the one it was asked for in its error. Making a
  // function of a library writes mysql.func, which only the account that makes accounts may.
  for (const char* mode : {"DEFAULT", "'NO_BACKSLASH_ESCAPES,ANSI_QUOTES'"}) {
    // A new connection for each mode, under the account that may create functions; the mode then
    // set on it can't carry over into the next pass.
    auto schema = std::make_unique<test::TSchemaOnServer>(test::UserAdminServer(), database_);
    RunOn(schema->Connection(), std::string("SET SESSION sql_mode = ") + mode);
    for (const std::string library : {"it's \"x\".so", "a\\b\\'.so"}) {
      TMySQLUDF udf;
      udf.MarkNew();
      udf.SetSchema(&schema->Schema());
      udf.SetName("u'1");
      udf.SetKind(2);
      udf.SetReturnType(TXNR_Datatype::DoublePrecision);
      udf.SetLibrary(library);
      try {
        RunOn(schema->Connection(), udf.GetCreateStatement());
        ADD_FAILURE() << "a missing library was loaded";
      } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.ErrorNumber(), 1126) << error.what();
        // The message repeats the name as the server understood it, between single quotes. Wrong
        // escaping would show here: if the backslashes were doubled under NO_BACKSLASH_ESCAPES,
        // the server would report a\\b instead of a\b.
        EXPECT_NE(std::string(error.what()).find("'" + library + "'"), std::string::npos)
            << mode << " " << error.what();
      }
    }
  }
}

TEST_F(MySQLRoutineTextServerTest, TheTextIsReadOnceAndOnlyWhenAsked) {
  client_->Query("CREATE PROCEDURE p() SELECT 1");
  auto schema = Open(database_);
  auto* routine = Named<TMySQLStoredProcedure>(schema->Schema().GetProcedures(), "p");
  ASSERT_NE(routine, nullptr);
  // Taken after the routine was found, so the queries that loaded the lists aren't counted and the
  // difference is what reading the text costs.
  const long before = schema->Questions();
  EXPECT_EQ(routine->GetSourceText(), "SELECT 1");
  EXPECT_EQ(schema->Questions(), before + 1);
  // GetSource gives the body as a list of lines, here one. It must be answered from the text
  // already held, so the count stays at before + 1.
  EXPECT_EQ(routine->GetSource(), TXNR_StringList{"SELECT 1"});
  EXPECT_EQ(schema->Questions(), before + 1);
}

TEST_F(MySQLRoutineTextServerTest, ALostConnectionKeepsNoTextAndTheNextUseReadsIt) {
  client_->Query("CREATE PROCEDURE p() SELECT 'kept'");
  auto schema = Open(database_);
  auto* routine = Named<TMySQLStoredProcedure>(schema->Schema().GetProcedures(), "p");
  ASSERT_NE(routine, nullptr);
  // The id must be asked for on the schema's own connection, since that is the one to be killed;
  // client_ has another id and survives to send the KILL.
  auto id_cursor = schema->Connection().CreateCursor();
  id_cursor->SetSQLText("SELECT CONNECTION_ID()");
  id_cursor->Open();
  const std::string id = id_cursor->FieldAsString(0);
  id_cursor->Close();
  client_->Query("KILL " + id);
  try {
    routine->GetSourceText();
    ADD_FAILURE() << "a read on a killed connection succeeded";
  } catch (const EDatabaseError& error) {
    // The number for a lost connection can vary with the moment the loss is noticed, so the helper
    // decides instead of one fixed value.
    EXPECT_TRUE(test::IsLostConnectionNumber(error.ErrorNumber()))
        << error.ErrorNumber() << " " << error.what();
  }
  // The routine object is kept across the reconnect. If the failed read had marked its text as
  // read, the last check would see an empty or partial text instead of the body.
  schema->Connection().Disconnect();
  schema->Connection().Connect();
  EXPECT_EQ(routine->GetSourceText(), "SELECT 'kept'");
}

TEST_F(MySQLRoutineTextServerTest, AUserWhoMayOnlyExecuteGetsAClearErrorEachTime) {
  client_->Query("CREATE PROCEDURE `hidden p`() SELECT 1");
  // Accounts belong to the whole server, not to the test's database, so the process id keeps test
  // processes running at the same time from sharing one.
  const std::string user = "exec_only_" + std::to_string(getpid());
  auto users = test::ConnectUserAdmin();
  // Process ids are reused, so an account left by an interrupted run could otherwise make CREATE
  // USER fail.
  users->Query("DROP USER IF EXISTS '" + user + "'@'%'");
  users->Query("CREATE USER '" + user + "'@'%' IDENTIFIED BY 'pw-" + user + "'");
  // EXECUTE lets the account see that the routine exists, so it appears in the list, but doesn't
  // let it see the body.
  users->Query("GRANT EXECUTE ON `" + database_ + "`.* TO '" + user + "'@'%'");
  test::TestServer limited = server_;
  limited.user = user;
  limited.password = "pw-" + user;
  {
    // The block ends this schema, opened as the limited account, before that account is dropped.
    test::TSchemaOnServer schema(limited, database_);
    auto* routine = Named<TMySQLStoredProcedure>(schema.Schema().GetProcedures(), "hidden p");
    ASSERT_NE(routine, nullptr);
    // The second attempt shows that the refusal isn't remembered as an empty text: asking again
    // must raise the error again, naming the routine in backticks.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        routine->GetSourceText();
        ADD_FAILURE() << "no error";
      } catch (const EXNR& error) {
        EXPECT_NE(std::string(error.what()).find("`hidden p`"), std::string::npos) << error.what();
      }
    }
  }
  users->Query("DROP USER '" + user + "'@'%'");
}

}  // namespace
}  // namespace quelmo
