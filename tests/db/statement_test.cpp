/*
 * Drives statements and stored procedures through test doubles, without a database server:
 * parameters, text changes and preparation, listeners, logging and registration with a connection.
 * The fixture gives each test a connection and a statement with five parameters, whose indexes and
 * directions the expectations rely on. The last two tests need no fixture: they check how the
 * leading keyword decides a statement's kind and how block comments are removed from its text.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "db/support/test_connectivity.h"

namespace quelmo {

namespace {

// Writes "name:kind" for each event to a journal shared by several listeners, so one list shows
// who was told what and in which order. The journal is not owned and must outlive the listener.
struct TRecordingStatementListener : IXNR_StatementListener {
  std::string name;
  std::vector<std::string>* journal;
  // In the initializers the inner name is the parameter, so the move empties the argument and not
  // the member.
  TRecordingStatementListener(std::string name, std::vector<std::string>* journal)
      : name(std::move(name)), journal(journal) {}
  void StatementNotify(const TXNR_StatementEvent& event) override {
    journal->push_back(name + ":" + std::to_string(event.GetKind()));
  }
};

// Keeps the text of cekLog events and ignores the other kinds a connection may send.
struct TLogListener : IXNR_ConnectionListener {
  std::vector<std::string> lines;
  void ConnectionNotify(const TXNR_ConnectionEvent& event) override {
    if (event.GetKind() == cekLog) lines.push_back(event.GetText());
  }
};

// The connection is declared before the statement, so by default too the statement, which is
// registered with it, is destroyed first.
class StatementTest : public TestProductFixture {
 protected:
  void SetUp() override {
    TestProductFixture::SetUp();
    connection = NewConnection();
    // Ownership passes from the returned pointer to the fixture. The static_cast is unchecked and
    // relies on the test connection creating a TTestStatement.
    statement.reset(static_cast<TTestStatement*>(connection->CreateStatement().release()));
    // Each parameter has a different direction, and the tests address them by position: 0 is id
    // and 4 is RETURN_VALUE.
    statement->params = {
        {"id", ftLargeint, ptInput, TSqlValue::FromInt64(7)},
        {"Name", ftWideString, ptInputOutput, TSqlValue()},
        {"total", ftBCD, ptOutput, TSqlValue::FromDecimal("0.00")},
        {"picture", ftBlob, ptUnknown, TSqlValue()},
        {"RETURN_VALUE", ftInteger, ptResult, TSqlValue()},
    };
  }
  void TearDown() override {
    // The statement goes before the connection it is registered with.
    statement.reset();
    connection.reset();
    TestProductFixture::TearDown();
  }

  std::unique_ptr<TTestConnection> connection;
  std::unique_ptr<TTestStatement> statement;
};

TEST_F(StatementTest, ParametersByNameAndIndex) {
  EXPECT_EQ(statement->GetParamCount(), 5);
  EXPECT_EQ(statement->GetParamAsInt64(0), 7);
  // Parameter names are matched without case: "ID" finds "id".
  EXPECT_EQ(statement->GetParamAsStringByName("ID"), "7");
  EXPECT_EQ(statement->GetParamAsString(1), "");  // NULL reads as an empty text
  EXPECT_TRUE(statement->GetParamValue(1).IsNull());

  statement->SetParamAsStringByName("name", "Zoë");
  EXPECT_EQ(statement->GetParamAsString(1), "Zoë");
  statement->SetParamValueByName("TOTAL",
                                 TSqlValue::FromDecimal("12345678901234567890.0123456789"));
  EXPECT_EQ(statement->GetParamAsString(2), "12345678901234567890.0123456789");
  statement->SetParamAsInt64(0, INT64_MIN);
  EXPECT_EQ(statement->GetParamAsStringByName("id"), "-9223372036854775808");
  // INT64_MIN needs 64 bits, so the narrower read throws instead of cutting it off.
  EXPECT_THROW(statement->GetParamAsInteger(0), ESqlValueError);
  statement->SetParamAsInteger(0, -5);
  EXPECT_EQ(statement->GetParamAsInteger(0), -5);
  // The declared type does not restrict the value: a ftLargeint parameter takes 2.5, and the
  // ftInteger one below takes times and dates.
  statement->SetParamAsFloat(0, 2.5);
  EXPECT_EQ(statement->GetParamAsFloat(0), 2.5);

  statement->SetParamAsTime(4, TextToTime("-838:59:59"));
  EXPECT_EQ(statement->GetParamAsString(4), "-838:59:59");
  EXPECT_EQ(statement->GetParamAsTime(4), TextToTime("-838:59:59"));
  statement->SetParamAsDateTime(4, TextToDateTime("2024-02-29 12:00:00.000001"));
  EXPECT_EQ(statement->GetParamAsString(4), "2024-02-29 12:00:00.000001");
  statement->SetParamAsDate(4, {2024, 2, 29});
  // A date reads as a date-time at midnight, but the same value is refused as a time.
  EXPECT_EQ(statement->GetParamAsDateTime(4), TextToDateTime("2024-02-29 00:00:00"));
  EXPECT_THROW(statement->GetParamAsTime(4), ESqlValueError);

  // The length 3 keeps the leading zero byte, at which the bare literal would end.
  std::istringstream bytes(std::string("\x00\xff\x10", 3));
  statement->LoadParamFromStream("picture", bytes);
  EXPECT_EQ(statement->GetParamValue(3), TSqlValue::FromBytes(std::string("\x00\xff\x10", 3)));
  statement->SetParamNull(3);
  EXPECT_TRUE(statement->GetParamValue(3).IsNull());

  EXPECT_THROW(statement->GetParamAsStringByName("missing"), EDatabaseError);
  // Index 5 is one past the last parameter. A bad index raises std::out_of_range, while an unknown
  // name raises EDatabaseError.
  EXPECT_THROW(statement->GetParamValue(5), std::out_of_range);
}

TEST_F(StatementTest, InputAndOutputCountsShareInOutParameters) {
  // The ptUnknown picture counts as an input, and the ptResult RETURN_VALUE counts on neither
  // side.
  EXPECT_EQ(statement->GetInputParamCount(), 3);   // id, Name, picture
  EXPECT_EQ(statement->GetOutputParamCount(), 2);  // Name, total
  // Turning the result into an in-out parameter raises both counts by one.
  statement->SetParamDirection(4, ptInputOutput);
  EXPECT_EQ(statement->GetInputParamCount(), 4);
  EXPECT_EQ(statement->GetOutputParamCount(), 3);
}

TEST_F(StatementTest, ChangingTheTextUnprepares) {
  statement->Prepare();
  statement->SetSQLText("SELECT 1\nFROM dual");
  EXPECT_FALSE(statement->GetPrepared());
  EXPECT_EQ(statement->GetSQL(), (std::vector<std::string>{"SELECT 1", "FROM dual"}));
  EXPECT_EQ(statement->GetSQLText(), "SELECT 1\nFROM dual");
  statement->Prepare();
  statement->SetSQL({"SELECT 1", "FROM dual"});  // the same text: nothing changes
  EXPECT_TRUE(statement->GetPrepared());
  // The one unprepare comes from the first change of text; setting the same text as lines must not
  // add another.
  EXPECT_EQ(statement->unprepareCount, 1);
  // A line break inside a string literal is data: the text comes back byte for byte, and a
  // text that differs only in its line breaks is a new text.
  for (const char* text : {"SELECT 'a\nb'", "SELECT 'a\r\nb'", "SELECT 'a\rb'", "SELECT 1\r\n"}) {
    // Prepared again in each round, as otherwise the check that the statement is unprepared would
    // pass without the new text having done anything.
    statement->Prepare();
    statement->SetSQLText(text);
    EXPECT_EQ(statement->GetSQLText(), text);
    EXPECT_FALSE(statement->GetPrepared()) << text;
  }
}

TEST_F(StatementTest, ListenersAndSuspendedNotifications) {
  std::vector<std::string> journal;
  TRecordingStatementListener first("A", &journal), second("B", &journal);
  statement->AddListener(&first);
  statement->AddListener(&second);
  // Adding the same listener twice must not make it hear an event twice.
  statement->AddListener(&first);
  statement->SetSQLText("DELETE FROM t");
  statement->Execute();
  statement->DoChange();
  statement->SetNotificationsSuspended(true);
  statement->Execute();
  statement->SetNotificationsSuspended(false);
  statement->RemoveListener(&first);
  statement->Execute();
  // Execute gives kind 3 and DoChange kind 8, in the order the listeners were added. The suspended
  // Execute leaves no entry and is not delivered later, and the last one reaches B alone.
  EXPECT_EQ(journal, (std::vector<std::string>{"A:3", "B:3", "A:8", "B:8", "B:3"}));
  // The listener is local to this test while the statement lives until TearDown, so it is taken
  // off before it goes out of scope.
  statement->RemoveListener(&second);
}

TEST_F(StatementTest, LogReachesTheConnectionOnlyWhenEnabled) {
  TLogListener log;
  connection->AddListener(&log);
  statement->Log("hidden");
  statement->SetLogEnabled(true);
  // The prefix is repeated on each line, and "\r\n" counts as one break.
  statement->LogLines("SQL: ", "SELECT 1\r\nFROM dual");
  EXPECT_EQ(log.lines, (std::vector<std::string>{"SQL: SELECT 1", "SQL: FROM dual"}));
  connection->RemoveListener(&log);
}

TEST_F(StatementTest, SetConnectionMovesTheRegistration) {
  auto other = NewConnection();
  statement->SetConnection(other.get());
  EXPECT_TRUE(connection->Statements().empty());
  EXPECT_EQ(other->Statements(), (std::vector<TXNR_Statement*>{statement.get()}));
  // The other connection is local and ends before TearDown destroys the statement, so the
  // statement must be detached from it here.
  statement->SetConnection(nullptr);
  EXPECT_TRUE(other->Statements().empty());
}

TEST_F(StatementTest, StoredProcedureCallAsTheDebuggerMakesIt) {
  auto procedure = XNR_CreateStoredProcedure(*connection);
  // A reference into the object that procedure owns, used to reach its raw fields; the cast throws
  // if another class was created.
  auto& test = dynamic_cast<TTestStoredProcedure&>(*procedure);
  procedure->SetName("shop.add_order");
  EXPECT_EQ(test.name, "shop.add_order");
  EXPECT_EQ(procedure->GetName(), "shop.add_order");
  test.params = {{"qty", ftInteger, ptInput, TSqlValue()},
                 {"total", ftBCD, ptInputOutput, TSqlValue()},
                 {"id", ftLargeint, ptOutput, TSqlValue()}};
  // The in-out total counts on both sides: qty and total are inputs, total and id are outputs.
  EXPECT_EQ(procedure->GetInputParamCount(), 2);
  EXPECT_EQ(procedure->GetOutputParamCount(), 2);
  procedure->SetParamAsInteger(0, 3);
  procedure->SetParamValue(1, TSqlValue::FromDecimal("9.99"));
  // Written straight into the field, in place of an output a call would deliver. The value is the
  // unsigned 64-bit maximum, so it reads as text but not as a signed integer.
  test.params[2].value = TSqlValue::FromUInt64(18446744073709551615u);
  EXPECT_EQ(procedure->GetParamAsString(2), "18446744073709551615");
  EXPECT_THROW(procedure->GetParamAsInt64(2), ESqlValueError);
  procedure->SetParamNull("TOTAL");
  procedure->SetParamNull(0);
  EXPECT_TRUE(procedure->GetParamValue(0).IsNull());
  EXPECT_TRUE(procedure->GetParamValueByName("total").IsNull());
  EXPECT_FALSE(procedure->GetActive());
}

TEST(StatementKindTest, LeadingKeywordGivesTheKind) {
  struct Case {
    const char* sql;
    TXNR_StatementKind statementKind;
    TXNR_StatementKind datasetKind;
  };
  const Case cases[] = {
      {"select * from t", skSelect, skSelect},
      {"  SELECT 1", skSelect, skSelect},
      {"insert into t values (1)", skInsert, skInsert},
      {"replace into t values (1)", skSelect, skInsert},
      {"Update t set a = 1", skUpdate, skUpdate},
      {"delete from t", skDelete, skDelete},
      {"grant select on t to u", skDDL, skDDL},
      {"revoke select on t from u", skDDL, skDDL},
      {"alter table t add c int", skDDL, skDDL},
      {"create table t (a int)", skDDL, skDDL},
      {"drop table t", skDDL, skDDL},
      {"set @a = 1", skDDL, skDDL},
      {"SET\n@a = 1", skDDL, skDDL},
      {"setx", skSelect, skSelect},
      {"show tables", skSelect, skDDL},
      {"explain select 1", skSelect, skDDL},
      {"call p(1)", skCall, skCall},
      {"start transaction", skStartTransaction, skStartTransaction},
      {"commit", skCommit, skCommit},
      {"rollback", skRollback, skRollback},
      {"/* note */ show tables", skSelect, skDDL},
      {"/* note */ delete from t", skSelect, skDelete},
      {"do 1", skSelect, skSelect},
      {"", skSelect, skSelect},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XNR_StatementKindFromText(c.sql, false), c.statementKind) << c.sql;
    EXPECT_EQ(XNR_StatementKindFromText(c.sql, true), c.datasetKind) << c.sql;
  }
  EXPECT_STREQ(XNR_StatementKindName(skCall), "Execute");
  EXPECT_STREQ(XNR_StatementKindName(skRollback), "Rollback Transaction");
}

TEST(StatementKindTest, BlockCommentsAreStrippedOutsideQuotes) {
  struct Case {
    const char* text;
    const char* stripped;
  };
  const Case cases[] = {
      {"no comment", "no comment"},
      {"a/* x */b", "ab"},
      {"'/* kept */' /*x*/c", "'/* kept */' c"},
      {"\"it\"\"s /*\" `a/*b` d", "\"it\"\"s /*\" `a/*b` d"},
      {"'a\\'/*x*/", "'a\\'"},  // a backslash has no meaning here: the quote closes
      {"a /* unclosed", "a "},
      {"/**/x/* */", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(XNR_StripBlockComments(c.text), c.stripped) << c.text;
}

}  // namespace

}  // namespace quelmo
