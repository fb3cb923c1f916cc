// The name checks of new MySQL objects, and the metadata cursor of objects that read their own
// details, over the in-memory connectivity.

#include "schema/mysql/mysql_object.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/cursor.h"
#include "db/support/test_connectivity.h"
#include "foundation/shipped_keywords.h"
#include "mysql_object_samples.h"

namespace quelmo {
namespace {

using test::TSampleMySQLDatabaseObject;
using test::TSampleMySQLDBObject;
using test::TSampleMySQLObject;
using test::TSampleMySQLSchema;
using test::TSampleMySQLSchemaObject;
using ::testing::ElementsAre;
using T = TXNR_ObjectType;
using M = TXNR_ValidationMessage;

// Selects which sample class MakeObject builds, and with it which of the MySQL object bases a case
// runs against.
enum class Base { Schema, Sub, Database };

// One name and what Validate must make of it. The messages are compared as a whole list, so their
// order and severity count, and name_after differs from name only where the lower-case rule
// rewrites it.
struct ValidationCase {
  Base base;
  T type;
  std::string name;
  bool lower_case_server;
  std::string name_after;
  std::vector<M> messages;
};

// The cases pair this text with severity 2, the "must" level. Texts that only advise another name
// come with 1, and the notice of a change already made comes with 0.
std::string Reserved(const std::string& name) {
  return "Name \"" + name + "\" is a reserved keyword. You must use another name.";
}
std::string Standard(const std::string& name) {
  return "Name \"" + name + "\" is an SQL92/99 keyword. Consider using another name.";
}
// Takes the name after the change: for "Orders" on a lower-case server the message quotes
// "orders".
std::string Lowered(const std::string& name) {
  return "Name \"" + name + "\" changed to lowercase according to server settings.";
}
std::string CaseSensitive(const std::string& name) {
  return "Name \"" + name + "\" will result in a case sensitive table name on some platforms.";
}
std::string NoLetterFirst(const std::string& name) {
  return "Name \"" + name +
         "\" doesn't start with an alphabetic character - this will result in a delimited "
         "identifier. Consider using another name.";
}
std::string Special(const std::string& name) {
  return "Name \"" + name +
         "\" contains special characters - this will result in a delimited identifier. "
         "Consider using another name.";
}

// The object comes back without name, schema or new mark. The caller sets these, because loaded
// and new objects need different steps.
TXNR_Owned<TXNR_BaseObject> MakeObject(Base base, T type) {
  switch (base) {
    case Base::Schema:
      return XNR_MakeOwned<TSampleMySQLSchemaObject>(type);
    case Base::Sub:
      return XNR_MakeOwned<TSampleMySQLObject>(type);
    case Base::Database:
      return XNR_MakeOwned<TSampleMySQLDatabaseObject>(type);
  }
  // Reached only for a value outside the enumeration, as each enumerator returns above.
  return nullptr;
}

class MySQLObjectValidationTest : public ::testing::Test {
 protected:
  // Declared before the schema, so it is set up first and destroyed last, and is there for as long
  // as the schema is.
  test::ShippedKeywordFolder keywords_;
  TSampleMySQLSchema schema_;
};

TEST_F(MySQLObjectValidationTest, NewObjectsGetTheNameChecks) {
  // The first character decides which delimiter message appears: "2nd-table" also contains a
  // hyphen but gets only the no-letter-first message, while "my-table" gets the special-characters
  // one. An underscore may start a name, a "$" may not. The case rule can add a message of its
  // own, so "My-Table" has two. Constraints are exempt from these checks, as "PRIMARY" and "2nd
  // key" show, and columns and jobs have no case rule, so "Orders" and "Nightly" stay as they are.
  const ValidationCase cases[] = {
      {Base::Schema, T::Table, "Orders", true, "orders", {{Lowered("orders"), 0}}},
      {Base::Schema, T::Table, "Orders", false, "Orders", {{CaseSensitive("Orders"), 1}}},
      {Base::Schema, T::View, "select", false, "select", {{Reserved("select"), 2}}},
      // Reserved word and case rule together; the later checks see the new name.
      {Base::Schema,
       T::View,
       "Select",
       true,
       "select",
       {{Reserved("Select"), 2}, {Lowered("select"), 0}}},
      {Base::Schema,
       T::Table,
       "My-Table",
       false,
       "My-Table",
       {{CaseSensitive("My-Table"), 1}, {Special("My-Table"), 1}}},
      {Base::Schema, T::Table, "date", false, "date", {{Standard("date"), 1}}},
      {Base::Schema, T::Table, "2nd-table", false, "2nd-table", {{NoLetterFirst("2nd-table"), 1}}},
      {Base::Schema, T::Table, "_tmp", false, "_tmp", {}},
      {Base::Schema, T::Table, "my-table", false, "my-table", {{Special("my-table"), 1}}},
      // "#" and "@" are no identifier characters: these names are delimited.
      {Base::Schema, T::Table, "t#x", false, "t#x", {{Special("t#x"), 1}}},
      {Base::Schema, T::Table, "t@x", false, "t@x", {{Special("t@x"), 1}}},
      {Base::Schema, T::Table, "#tmp", false, "#tmp", {{NoLetterFirst("#tmp"), 1}}},
      {Base::Schema, T::Index, "$x", false, "$x", {{NoLetterFirst("$x"), 1}}},
      {Base::Schema, T::Index, "Idx", true, "Idx", {}},  // no case rule for indexes
      {Base::Schema, T::Table, "", false, "", {{"No name assigned to object.", 2}}},
      {Base::Schema, T::Constraint, "PRIMARY", false, "PRIMARY", {}},
      {Base::Schema, T::Constraint, "2nd key", false, "2nd key", {}},
      {Base::Sub, T::Column, "select", true, "select", {{Reserved("select"), 2}}},
      {Base::Sub, T::Column, "Orders", true, "Orders", {}},
      {Base::Sub, T::Column, "\xC3\x9Cn", false, "\xC3\x9Cn", {{NoLetterFirst("\xC3\x9Cn"), 1}}},
      {Base::Database, T::Job, "select", true, "select", {{Reserved("select"), 2}}},
      {Base::Database, T::Job, "Nightly", true, "Nightly", {}},
      {Base::Database, T::Job, "@v", false, "@v", {{NoLetterFirst("@v"), 1}}},
      {Base::Database, T::Job, "a b", false, "a b", {{Special("a b"), 1}}},
  };
  for (const ValidationCase& c : cases) {
    // The schema is shared by all cases, so the server setting is assigned anew for each one
    // before the object is validated.
    schema_.options.lower_case_table_names = c.lower_case_server;
    TXNR_Owned<TXNR_BaseObject> object = MakeObject(c.base, c.type);
    // The cast lets one loop serve all bases: an object that is no schema object is validated
    // without a schema.
    if (auto* schema_object = dynamic_cast<TXNR_SchemaObject*>(object.get())) {
      schema_object->SetSchema(&schema_);
    }
    object->SetName(c.name);
    object->MarkNew();
    EXPECT_EQ(object->Validate(), c.messages) << "name: " << c.name;
    EXPECT_EQ(object->GetName(), c.name_after) << "name: " << c.name;
    // The lower-case rule renames the object during Validate, and that must not cost it its new
    // state.
    EXPECT_TRUE(object->IsNew()) << "name: " << c.name;
  }
}

TEST_F(MySQLObjectValidationTest, LoadedObjectsGetOnlyTheGenericChecks) {
  schema_.options.lower_case_table_names = true;
  // All bases run as tables with lower-case names switched on. A new schema object called "Select"
  // would get a reserved-word message and be renamed here, so an empty result shows that the load
  // state turns the MySQL checks off.
  for (Base base : {Base::Schema, Base::Sub, Base::Database}) {
    TXNR_Owned<TXNR_BaseObject> object = MakeObject(base, T::Table);
    if (auto* schema_object = dynamic_cast<TXNR_SchemaObject*>(object.get())) {
      schema_object->SetSchema(&schema_);
    }
    for (const char* name : {"Select", "2nd#Table"}) {
      object->BeginLoad();
      object->SetName(name);
      object->EndLoad();
      EXPECT_TRUE(object->Validate().empty()) << name;
      EXPECT_EQ(object->GetName(), name);
    }
  }
}

TEST_F(MySQLObjectValidationTest, EachValidationReplacesTheLastOnesMessages) {
  TSampleMySQLSchemaObject table(T::Table);
  table.SetSchema(&schema_);
  table.SetName("select");
  table.MarkNew();
  // The result is ignored on purpose. The call leaves the reserved-word message for "select"
  // behind, and if messages piled up, the check after the rename would still find it.
  table.Validate();
  table.SetName("orders");
  EXPECT_TRUE(table.Validate().empty());
}

// --- The metadata cursor ---------------------------------------------------------------------

class MySQLDBObjectCursorTest : public TestProductFixture {
 protected:
  // The order matters: the schema is given a connection that is already open, and the table then
  // reaches it through the schema. The prepared result is found by its exact SQL text, "SHOW
  // COLUMNS", and has one column with the rows "id" and "name".
  void SetUp() override {
    TestProductFixture::SetUp();
    connection_ = NewConnection();
    connection_->Connect();
    schema_.SetConnection(connection_.get());
    table_.SetSchema(&schema_);
    TTestResult result;
    result.columns = {{"COLUMN_NAME"}};
    result.rows = {{TSqlValue::FromText("id")}, {TSqlValue::FromText("name")}};
    connection_->results["SHOW COLUMNS"] = result;
  }
  // Runs backwards through the set-up. The table and the schema are members and live on after this
  // method, so both must let go of the connection before it is destroyed.
  void TearDown() override {
    table_.BeforeDestruction();
    schema_.SetConnection(nullptr);
    connection_.reset();
    TestProductFixture::TearDown();
  }

  std::unique_ptr<TTestConnection> connection_;
  TSampleMySQLSchema schema_;
  TSampleMySQLDBObject table_{T::Table};
};

TEST_F(MySQLDBObjectCursorTest, OneCursorOnTheSchemasPassiveTransaction) {
  TXNR_Cursor& cursor = table_.GetMetadataCursor();
  // Compares addresses: a second request must return the same cursor, not an equal one.
  EXPECT_EQ(&table_.GetMetadataCursor(), &cursor);
  EXPECT_EQ(cursor.GetConnection(), connection_.get());
  EXPECT_EQ(cursor.GetTransaction(), &schema_.GetTransaction());
  EXPECT_TRUE(cursor.GetTransaction()->GetPassive());
}

TEST_F(MySQLDBObjectCursorTest, AReadNeverStartsOrEndsAServerTransaction) {
  // Runs once without and once with an open debugging transaction, because the read must neither
  // start one nor end one.
  for (bool debugging_started : {false, true}) {
    std::unique_ptr<TXNR_Transaction> debugging = XNR_CreateTransaction(*connection_, false);
    if (debugging_started) debugging->Start();
    // Cleared after the start, so the log holds only what the read itself sends.
    connection_->serverLog.clear();

    TXNR_Cursor& cursor = table_.GetMetadataCursor();
    cursor.SetSQLText("SHOW COLUMNS");
    cursor.Open();
    std::vector<std::string> columns;
    for (; !cursor.GetEof(); cursor.Next()) {
      columns.push_back(cursor.FieldAsStringByName("COLUMN_NAME"));
    }
    cursor.Close();
    schema_.CloseMetadataQuery();

    EXPECT_THAT(columns, ElementsAre("id", "name"));
    // The query must be the only entry: a statement that begins, commits or rolls back a
    // transaction would show up as another element.
    EXPECT_THAT(connection_->serverLog, ElementsAre("SHOW COLUMNS")) << debugging_started;
    EXPECT_EQ(debugging->InTransaction(), debugging_started);
    // Ends the transaction this pass opened before its object is destroyed at the end of the loop
    // body.
    if (debugging_started) debugging->Rollback();
  }
}

TEST_F(MySQLDBObjectCursorTest, AnotherConnectionOfTheSchemaGetsAnotherCursor) {
  TXNR_Cursor* first = &table_.GetMetadataCursor();
  std::unique_ptr<TTestConnection> other = NewConnection();
  // The table is not told of the change. GetMetadataCursor has to notice that the schema's
  // connection is another one and must not hand out the old cursor.
  schema_.SetConnection(other.get());
  TXNR_Cursor& cursor = table_.GetMetadataCursor();
  EXPECT_NE(&cursor, first);
  EXPECT_EQ(cursor.GetConnection(), other.get());
  EXPECT_EQ(cursor.GetTransaction(), &schema_.GetTransaction());
  // The connection under that cursor goes away: the schema drops it, and the cursor made for
  // the next connection is a new one on it.
  other.reset();
  schema_.SetConnection(connection_.get());
  EXPECT_EQ(table_.GetMetadataCursor().GetConnection(), connection_.get());
}

TEST_F(MySQLDBObjectCursorTest, WithoutSchemaOrConnectionNoCursor) {
  // Two ways to have no connection: this object has no schema at all, while the fixture's table
  // has a schema whose connection is taken away below.
  TSampleMySQLDBObject orphan(T::Procedure);
  EXPECT_THROW(orphan.GetMetadataCursor(), EAssertionFailed);
  schema_.SetConnection(nullptr);
  EXPECT_THROW(table_.GetMetadataCursor(), EAssertionFailed);
}

}  // namespace
}  // namespace quelmo
