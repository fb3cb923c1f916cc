// Events read from the private server and made again from their DDL: each kind of schedule,
// completion and status, hostile names, comments and statements come back as the server had
// them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "db/db_errors.h"
#include "db/mysql/mysql_client.h"
#include "db/statement.h"
#include "mysql_schema_fixture.h"
#include "schema/mysql/mysql_event.h"
#include "schema/schema_exceptions.h"

namespace quelmo {
namespace {

// Reads from the first result set only. at() throws when a row or column is missing, so an empty
// answer fails the test instead of reading past the end; a NULL cell becomes "<null>" to differ
// from an empty text.
std::string Cell(const mysql::TMySQLOutcome& outcome, std::size_t row, std::size_t column) {
  const auto& cell = outcome.results.at(0).rows.at(row).at(column);
  return cell.has_value() ? *cell : "<null>";
}

// Runs on the connection passed in, which here is the schema's and not client_. A session's
// sql_mode belongs to one connection, so the tests set it on each separately.
void RunOn(TXNR_Connection& connection, const std::string& sql) {
  auto statement = connection.CreateStatement();
  statement->SetSQLText(sql);
  statement->Execute();
}

// The helpers ask the server through client_, past the schema classes, so what those classes read
// and write is compared with an independent answer.
class MySQLEventServerTest : public test::MySQLOwnDatabaseTest {
 protected:
  // SHOW CREATE EVENT's sql_mode and statement.
  std::string ShownCreate(const std::string& name) {
    const auto shown =
        client_->Query("SHOW CREATE EVENT `" + database_ + "`.`" + Backquote(name) + "`");
    // Mode and statement are joined so that one comparison catches a change in either; column 2,
    // the time zone, is left out.
    return Cell(shown, 0, 1) + "|" + Cell(shown, 0, 3);
  }
  static std::string Backquote(const std::string& name) {
    std::string quoted;
    // Inside backticks a backtick is written twice: a`b becomes a``b. Without this, a name holding
    // one would end early.
    for (char c : name) quoted += c == '`' ? std::string("``") : std::string(1, c);
    return quoted;
  }
  std::string StoredBody(const std::string& name) {
    // Takes the body straight from the server's table, converted to utf8mb4 so that characters
    // such as the four-byte one in the first case compare byte for byte. MySQL 8.0 has no
    // mysql.event table.
    return Cell(client_->Query("SELECT CONVERT(body USING utf8mb4) FROM mysql.event WHERE db = " +
                               Quoted(database_) + " AND name = " + Quoted(name)),
                0, 0);
  }
};

TMySQLEvent* Named(TXNR_InterfaceList* list, const std::string& name) {
  auto* event = dynamic_cast<TMySQLEvent*>(list->FindByName(name, false));
  // EXPECT only records the failure and the null is still returned, so callers assert on the
  // pointer before they use it.
  EXPECT_NE(event, nullptr) << name;
  return event;
}

// Each case goes full circle: client_ creates the event, the server's own text is noted, the
// schema loads the event and its fields are checked, then its DDL drops and creates it and the
// server's text must be the same as before.
TEST_F(MySQLEventServerTest, EventsLoadAndTheirDDLMakesThemAgain) {
  const struct {
    const char* sql_mode;
    std::string name;
    std::string create;
    TMySQLEventType type;
    TMySQLIntervalUnit unit;
    const char* interval;
    bool preserve;
    bool enabled;
    bool disabled_on_slave;
    std::string comment;
    const char* description;
  } cases[] = {
      {"", "e#1@h'q\"b`\xC3\x9C",
       "CREATE EVENT `e#1@h'q\"b``\xC3\x9C` ON SCHEDULE AT '2035-06-01 12:00:00' ON COMPLETION "
       "PRESERVE COMMENT 'it''s \\\\ \"x\" \xC3\x9C' DO BEGIN\n  # a comment 'x\n"
       "  SELECT 'a\\'b', '\\n', '\\\\n', '\xF0\x9F\x98\x80';\nEND",
       TMySQLEventType::OneTime, TMySQLIntervalUnit::None, "", true, true, false,
       "it's \\ \"x\" \xC3\x9C", "at 2035-06-01 12:00:00"},
      {"", "every day",
       "CREATE EVENT `every day` ON SCHEDULE EVERY 5 DAY STARTS "
       "'2035-05-31 00:00:00' DISABLE DO SET @x = 1",
       TMySQLEventType::Recurring, TMySQLIntervalUnit::Day, "5", false, false, false, "",
       "every 5 Day from 2035-05-31 00:00:00"},
      {"", "slave",
       "CREATE EVENT slave ON SCHEDULE EVERY '1:30' HOUR_MINUTE STARTS "
       "'2035-01-01 00:00:00' ENDS '2036-01-01 00:00:00' ON COMPLETION NOT PRESERVE "
       "DISABLE ON SLAVE DO SET @y = 'x'",
       TMySQLEventType::Recurring, TMySQLIntervalUnit::HourMinute, "1:30", false, false, true, "",
       "every 1:30 Hour_Minute from 2035-01-01 00:00:00 to 2036-01-01 00:00:00"},
      {"PIPES_AS_CONCAT,ANSI_QUOTES,NO_BACKSLASH_ESCAPES", "ansi",
       "CREATE EVENT \"ansi\" ON SCHEDULE EVERY 2 WEEK COMMENT 'c:\\dir ''q''' "
       "DO SET @z = 'a\\' || \"x\"",
       TMySQLEventType::Recurring, TMySQLIntervalUnit::Week, "2", false, true, false, "c:\\dir 'q'",
       nullptr},
  };
  for (const auto& c : cases) {
    // The server stores the session's sql_mode with an event when it is created, so the mode is
    // set before each CREATE. It also decides how the CREATE text itself is read.
    client_->Query(std::string("SET SESSION sql_mode = '") + c.sql_mode + "'");
    client_->Query(c.create);
  }
  // The loop leaves the session in the last case's mode, with ANSI quotes and no escapes; the
  // queries that follow must not run under it.
  client_->Query("SET SESSION sql_mode = DEFAULT");
  std::vector<std::string> shown;
  // Noted before anything is dropped, in the order of the cases, so shown[i] belongs to cases[i].
  for (const auto& c : cases) shown.push_back(ShownCreate(c.name));

  auto schema = Open(database_);
  TXNR_InterfaceList* events = schema->Database().GetJobs();
  // One per entry in cases; a new case has to raise this count.
  ASSERT_EQ(events->Count(), 4);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    TMySQLEvent* event = Named(events, c.name);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetEventType(), c.type) << c.name;
    EXPECT_EQ(event->GetIntervalUnit(), c.unit) << c.name;
    EXPECT_EQ(event->GetIntervalValue(), c.interval) << c.name;
    EXPECT_EQ(event->GetPreserve(), c.preserve) << c.name;
    EXPECT_EQ(event->GetEnabled(), c.enabled) << c.name;
    EXPECT_EQ(event->GetDisabledOnSlave(), c.disabled_on_slave) << c.name;
    EXPECT_EQ(event->GetComment(), c.comment) << c.name;
    EXPECT_EQ(event->GetRunSettings().sql_mode, c.sql_mode) << c.name;
    // The "ansi" case has no STARTS, so the server fills in the time of creation. Its description
    // differs from run to run and is not compared.
    if (c.description != nullptr) {
      EXPECT_EQ(event->GetDescription(), c.description) << c.name;
    }
    EXPECT_EQ(event->GetDefinition(), StoredBody(c.name)) << c.name;
    // Checked after all the getters, so reading the properties and the definition must not mark
    // the event as changed.
    EXPECT_TRUE(event->IsClean()) << c.name;

    // Written and run under its own sql_mode, the DDL makes the event the server showed.
    RunOn(schema->Connection(), std::string("SET SESSION sql_mode = '") + c.sql_mode + "'");
    const TDDLList& ddl = event->ExtractDDL(kDDLCreate | kDDLDropFirst);
    // The drop has to come first, because the event still exists and a CREATE of the same name
    // would fail.
    ASSERT_EQ(ddl.Count(), 2) << c.name;
    EXPECT_EQ(ddl[0].caption, "Drop Event");
    EXPECT_EQ(ddl[1].caption, "Create Event");
    RunOn(schema->Connection(), ddl[0].statement);
    RunOn(schema->Connection(), ddl[1].statement);
    RunOn(schema->Connection(), "SET SESSION sql_mode = DEFAULT");
    // ShownCreate includes the mode, so this also fails if the event was made again under a
    // sql_mode other than its own.
    EXPECT_EQ(ShownCreate(c.name), shown[i]) << ddl[1].statement;
  }
}

TEST_F(MySQLEventServerTest, AlterChangesCompletionStatusAndCommentUnderEitherMode) {
  client_->Query("CREATE EVENT `e'1` ON SCHEDULE AT '2035-06-01 12:00:00' DO SET @a = 1");
  // The server keeps an event's comment in a CHAR column: trailing blanks would go.
  const std::string comments[] = {"it's", "c:\\dir\\", "\\' OR 1=1 -- x", "\"q\" \\_%"};
  // DEFAULT is a keyword and must stay bare, while a list of modes is a string; that is why the
  // quotes are part of the second text. With both modes, a backslash in a comment has to be
  // written once as an escape and once as itself.
  for (const char* mode : {"DEFAULT", "'NO_BACKSLASH_ESCAPES,ANSI_QUOTES'"}) {
    auto schema = Open(database_);
    RunOn(schema->Connection(), std::string("SET SESSION sql_mode = ") + mode);
    TMySQLEvent* event = Named(schema->Database().GetJobs(), "e'1");
    ASSERT_NE(event, nullptr);
    for (const std::string& comment : comments) {
      event->SetComment(comment);
      // Flipping both flags for each comment covers both values of each. The event starts as NOT
      // PRESERVE and enabled, so the first comment goes with PRESERVE and DISABLED, the second
      // with NOT PRESERVE and ENABLED, and so on.
      event->SetPreserve(!event->GetPreserve());
      event->SetEnabled(!event->GetEnabled());
      event->SetIntervalValue("1 2");
      event->SetEventType(TMySQLEventType::Recurring);
      event->SetIntervalUnit(TMySQLIntervalUnit::DayHour);
      EXPECT_TRUE(event->IsModified());
      const TDDLList& ddl = event->ExtractDDL(kDDLModified | kDDLTerminator);
      ASSERT_EQ(ddl.Count(), 1);
      EXPECT_EQ(ddl[0].caption, "Alter Event");
      const std::string statement = ddl[0].statement;
      // kDDLTerminator ends the statement with these three characters. They are cut off below, as
      // the statement is sent by itself.
      ASSERT_EQ(statement.substr(statement.size() - 3), ";\r\n");
      RunOn(schema->Connection(), statement.substr(0, statement.size() - 3));
      // No filter on the name is needed: this database holds a single event, so row 0 is the one
      // just altered.
      const auto row = client_->Query(
          "SELECT EVENT_COMMENT, ON_COMPLETION, STATUS, INTERVAL_VALUE, INTERVAL_FIELD FROM "
          "information_schema.EVENTS WHERE EVENT_SCHEMA = " +
          Quoted(database_));
      EXPECT_EQ(Cell(row, 0, 0), comment) << mode;
      EXPECT_EQ(Cell(row, 0, 1), event->GetPreserve() ? "PRESERVE" : "NOT PRESERVE") << mode;
      EXPECT_EQ(Cell(row, 0, 2), event->GetEnabled() ? "ENABLED" : "DISABLED") << mode;
      EXPECT_EQ(Cell(row, 0, 3), "'1 2'") << mode;  // the server quotes two-part values
      EXPECT_EQ(Cell(row, 0, 4), "DAY_HOUR") << mode;
    }
    // A value with a quote and a backslash reaches the server as written: it names it.
    event->SetIntervalValue("1:2'3\\");
    try {
      RunOn(schema->Connection(), event->ExtractDDL(kDDLModified)[0].statement);
      ADD_FAILURE() << "a broken interval was accepted";
    } catch (const EDatabaseError& error) {
      EXPECT_EQ(error.ErrorNumber(), 1525) << error.what();
      // The message must quote the whole value, with its quote and backslash. Had the quote inside
      // it ended the literal, the server would have seen only 1:2 and complained about something
      // else.
      EXPECT_NE(std::string(error.what()).find("'1:2'3\\'"), std::string::npos) << error.what();
    }
  }
}

TEST_F(MySQLEventServerTest, ANewEventIsCreatedWithTheDatabasesFactory) {
  auto schema = Open(database_);
  TXNR_Owned<IXNR_BaseInterface> made =
      schema->Database().CreateDatabaseObject(TXNR_ObjectType::Job);
  // A borrowed pointer: made owns the event and has to outlive every use of it.
  auto* event = dynamic_cast<TMySQLEvent*>(made.get());
  ASSERT_NE(event, nullptr);
  EXPECT_TRUE(event->IsNew());
  // A new event has no text on the server, so its definition is simply empty; no failed read as
  // for a dropped event.
  EXPECT_EQ(event->GetDefinition(), "");
  event->SetName("new one");
  event->SetExecuteAt(TextToDateTime("2035-02-03 04:05:06"));
  event->SetPreserve(true);
  event->SetDefinition("SELECT '\\n'");
  // The type was never set, so a new event starts out as one-time and its schedule is written with
  // AT.
  EXPECT_EQ(event->GetScheduleText(), "AT '2035-02-03 04:05:06'");
  const TDDLList& ddl = event->ExtractDDL(kDDLCreate);
  ASSERT_EQ(ddl.Count(), 1);
  // The definition goes in as it was given: the backslash and the n stay two characters, and the
  // body is neither quoted nor escaped.
  EXPECT_EQ(ddl[0].statement,
            "CREATE EVENT `new one`\r\n  ON SCHEDULE AT '2035-02-03 04:05:06'\r\n  ON COMPLETION "
            "PRESERVE\r\n  ENABLE\r\nDO SELECT '\\n'");
  RunOn(schema->Connection(), ddl[0].statement);
  const auto row = client_->Query(
      "SELECT ON_COMPLETION, EXECUTE_AT FROM information_schema.EVENTS WHERE EVENT_SCHEMA = " +
      Quoted(database_));
  EXPECT_EQ(Cell(row, 0, 0), "PRESERVE");
  EXPECT_EQ(Cell(row, 0, 1), "2035-02-03 04:05:06");
  EXPECT_EQ(StoredBody("new one"), "SELECT '\\n'");
  event->SetEventType(TMySQLEventType::Recurring);
  event->SetIntervalValue("5");
  event->SetIntervalUnit(TMySQLIntervalUnit::Day);
  event->SetStarts(TextToDateTime("2009-05-31 00:00:00"));
  // Only the fields of the current type are written, so the execution time set earlier no longer
  // shows. The interval is quoted even when it is a plain number.
  EXPECT_EQ(event->GetScheduleText(), "EVERY '5' DAY STARTS '2009-05-31 00:00:00'");
  // A value outside the enum must throw rather than produce a schedule text the server would
  // misread.
  event->SetEventType(static_cast<TMySQLEventType>(7));
  EXPECT_THROW(event->GetScheduleText(), EXNR);
  EXPECT_THROW(schema->Database().CreateDatabaseObject(TXNR_ObjectType::Table), EXNR);
}

TEST_F(MySQLEventServerTest, AnEventWhoseTextCannotBeReadSaysSoEachTime) {
  client_->Query("CREATE EVENT gone ON SCHEDULE AT '2035-06-01 12:00:00' DO SET @a = 1");
  auto schema = Open(database_);
  // The event is listed on loading but its text is read on the first GetDefinition, which is why
  // dropping it in between makes that call fail.
  TMySQLEvent* event = Named(schema->Database().GetJobs(), "gone");
  ASSERT_NE(event, nullptr);
  client_->Query("DROP EVENT gone");
  // The second attempt shows that a failed read is not remembered as an empty definition.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_ANY_THROW(event->GetDefinition());
  }
  client_->Query("CREATE EVENT gone ON SCHEDULE AT '2035-06-01 12:00:00' DO SET @b = 2");
  // With an event of that name back on the server, the same object reads the new body, so a
  // failure does not block later reads.
  EXPECT_EQ(event->GetDefinition(), "SET @b = 2");
}

TEST_F(MySQLEventServerTest, SynchronizingFollowsTheServersEvents) {
  client_->Query("CREATE EVENT a ON SCHEDULE AT '2035-01-01 00:00:00' DO SET @a = 1");
  client_->Query("CREATE EVENT kept ON SCHEDULE AT '2035-01-01 00:00:00' DO SET @k = 1");
  auto schema = Open(database_);
  IXNR_Database& database = schema->Database();
  EXPECT_EQ(test::TSchemaOnServer::Names(database.GetJobs()),
            (std::vector<std::string>{"a", "kept"}));
  // Kept to compare identity later: the event moves from index 1 to index 0 once "a" is gone, but
  // the pointer must stay valid for whoever holds it.
  IXNR_BaseInterface* kept = database.GetJobs()->GetItem(1);
  client_->Query("DROP EVENT a");
  client_->Query("CREATE EVENT `b'1` ON SCHEDULE EVERY 1 HOUR DO SET @b = 1");
  database.SynchronizeDatabaseObjects(TXNR_ObjectType::Job);
  // The listed event stays the same object; the new one is added.
  EXPECT_EQ(test::TSchemaOnServer::Names(database.GetJobs()),
            (std::vector<std::string>{"kept", "b'1"}));
  EXPECT_EQ(database.GetJobs()->GetItem(0), kept);
  // The definition is read by name, so the quote in b'1 has to survive the query that fetches it.
  EXPECT_EQ(Named(database.GetJobs(), "b'1")->GetDefinition(), "SET @b = 1");
}

}  // namespace
}  // namespace quelmo
