// The MySQL schema after the server changed under it: synchronising and loading single objects,
// on a database of the test's own. Also the server-wide lists (character sets, collations,
// user-defined functions).

#include <gtest/gtest.h>

#include <string>

#include "mysql_schema_fixture.h"
#include "schema/mysql/mysql_character_set.h"
#include "schema/mysql/mysql_index.h"
#include "schema/mysql/mysql_table.h"

namespace quelmo {
namespace {

using test::TSchemaOnServer;

// Gives each test an empty database of its own. The tests change it through client_ while a
// separate session holds the schema under test, so the schema is not told of the changes and has
// to find them on the server.
class MySQLSchemaSyncTest : public test::MySQLSchemaTest {
 protected:
  void SetUp() override {
    MySQLSchemaTest::SetUp();
    // GTEST_SKIP and a fatal failure leave only the base SetUp, so the result has to be checked
    // here. Returning early leaves client_ null, which TearDown allows for.
    if (IsSkipped() || HasFatalFailure()) return;
    client_ = Client();
    database_ = test::TestDatabaseName();
    // A database left behind by a run that was cut short would make CREATE DATABASE fail.
    client_->Query("DROP DATABASE IF EXISTS " + database_);
    client_->Query("CREATE DATABASE " + database_);
    client_->Query("USE " + database_);
  }
  void TearDown() override {
    if (client_) client_->Query("DROP DATABASE IF EXISTS " + database_);
    MySQLSchemaTest::TearDown();
  }

  std::unique_ptr<mysql::TMySQLClient> client_;
  std::string database_;
};

TEST_F(MySQLSchemaSyncTest, SynchronisingRoutinesReadsTheListsOnce) {
  for (int i = 0; i < 5; ++i) {
    client_->Query("CREATE PROCEDURE old_" + std::to_string(i) + "(IN a INT) SELECT a");
  }
  auto session = Open(database_);
  TMySQLSchema& schema = session->Schema();
  // This read fills the list with the old state. Without it there would be no outdated list for
  // SynchronizeObjects to bring up to date.
  ASSERT_EQ(schema.GetProcedures()->Count(), 5);
  client_->Query("DROP PROCEDURE old_0");
  for (int i = 0; i < 100; ++i) {
    client_->Query("CREATE PROCEDURE new_" + std::to_string(i) +
                   "(IN a INT, OUT b VARCHAR(3)) SELECT a");
  }
  // Taken after the CREATE statements, so that the difference covers the synchronisation alone.
  // One query per new procedure would come to 100 or more, far above the 3 allowed.
  const long before = session->Questions();
  schema.SynchronizeObjects(TXNR_ObjectType::Procedure);
  EXPECT_LE(session->Questions() - before, 3);
  TXNR_InterfaceList* procedures = schema.GetProcedures();
  // 5 procedures at first, less old_0, plus the 100 new ones.
  EXPECT_EQ(procedures->Count(), 104);
  EXPECT_EQ(procedures->FindByName("old_0", false), nullptr);
  auto* added = Supports<IXNR_StoredProcedure>(procedures->FindByName("new_42", false));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetParameterCount(), 2);
  // Afterwards single loads read from the server again.
  client_->Query("CREATE PROCEDURE later(IN z INT) SELECT z");
  IXNR_BaseInterface* later = schema.LoadSchemaObject("later", TXNR_ObjectType::Procedure);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(Supports<IXNR_StoredProcedure>(later)->GetParameter(0)->GetName(), "z");
}

TEST_F(MySQLSchemaSyncTest, SynchronisingIndexesKeepsTheDroppedOnesAlive) {
  client_->Query("CREATE TABLE t_x (a INT, b INT, KEY gone (a), KEY kept (b))");
  // In a LIKE pattern the underscore matches any single character, so a lookup that used t_x as a
  // pattern would take in t#x as well.
  client_->Query("CREATE TABLE `t#x` (a INT)");
  auto session = Open(database_);
  TMySQLSchema& schema = session->Schema();
  ASSERT_EQ(schema.GetIndices()->Count(), 2);
  client_->Query("ALTER TABLE t_x DROP KEY gone, ADD KEY fresh (a, b)");
  schema.SynchronizeObjects(TXNR_ObjectType::Index);
  auto* table = dynamic_cast<TMySQLTable*>(schema.GetTables()->FindByName("t_x", false));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(TSchemaOnServer::Names(table->GetIndices()),
            (std::vector<std::string>{"kept", "fresh"}));
  // The dropped index moves to RemovedIndexes instead of being destroyed. Reading its name shows
  // that the object is still alive for code that holds a pointer to it.
  ASSERT_EQ(schema.RemovedIndexes().Count(), 1);
  EXPECT_EQ(schema.RemovedIndexes().GetItem(0)->GetName(), "gone");
  auto* fresh = dynamic_cast<TMySQLIndex*>(table->GetIndices()->GetItem(1));
  EXPECT_EQ(fresh->GetColumnNames(), (TXNR_StringList{"a", "b"}));
}

TEST_F(MySQLSchemaSyncTest, ATableLoadedByNameIsThatTableAlone) {
  // Used as a LIKE pattern, t_x would match the next two names too. T_X differs from t_x only in
  // case, so the four tables can exist together only on a server with case-sensitive table names.
  for (const char* name : {"t_x", "t#x", "t@x", "T_X"}) {
    client_->Query(std::string("CREATE TABLE `") + name + "` (a INT)");
  }
  auto session = Open(database_);
  TMySQLSchema& schema = session->Schema();
  ASSERT_EQ(schema.GetTables()->Count(), 4);
  // In LIKE, % matches any run of characters and the backslash is the escape character. Both are
  // ordinary characters inside backquotes.
  client_->Query("CREATE TABLE `t%x` (a INT)");
  client_->Query("CREATE TABLE `t\\x` (a INT)");
  for (const char* name : {"t%x", "t\\x"}) {
    SCOPED_TRACE(name);
    // Counted anew for each name: a load that treated t%x as a pattern could add or replace more
    // than one entry.
    const int before = schema.GetTables()->Count();
    ASSERT_NE(schema.LoadSchemaObject(name, TXNR_ObjectType::Table), nullptr);
    EXPECT_EQ(schema.GetTables()->Count(), before + 1);
  }
  TXNR_StringList names;
  schema.GetObjectNames(TXNR_ObjectType::Table, names);
  EXPECT_EQ(names.size(), 6u);
}

TEST_F(MySQLSchemaSyncTest, ATriggerOnATableMadeAfterTheRelationsLoadsThatTable) {
  client_->Query("CREATE TABLE first (a INT)");
  auto session = Open(database_);
  TMySQLSchema& schema = session->Schema();
  // Loads the relations while first is the only table, so later is missing from the list when the
  // triggers are read.
  ASSERT_EQ(schema.GetRelations()->Count(), 1);
  client_->Query("CREATE TABLE later (a INT)");
  client_->Query("CREATE TRIGGER later_ins BEFORE INSERT ON later FOR EACH ROW SET NEW.a = 1");
  TXNR_InterfaceList* triggers = schema.GetTriggers();
  ASSERT_EQ(triggers->Count(), 1);
  IXNR_Relation* relation = Supports<IXNR_Trigger>(triggers->GetItem(0))->GetRelation();
  ASSERT_NE(relation, nullptr);
  EXPECT_EQ(relation->GetName(), "later");
  // Resolving the trigger's relation added the missing table to the schema's own list, which grows
  // from 1 to 2.
  EXPECT_EQ(schema.GetTables()->Count(), 2);
}

TEST_F(MySQLSchemaSyncTest, MergeTablesKnowTheirSourcesAndInsertMethod) {
  client_->Query("CREATE TABLE m1 (a INT) ENGINE=MyISAM");
  // The doubled backquote stands for one, so the name is m`2 x. Its blank and backquote would
  // break a reader that splits the UNION list at simple separators.
  client_->Query("CREATE TABLE `m``2 x` (a INT) ENGINE=MyISAM");
  client_->Query(
      "CREATE TABLE last_in (a INT) ENGINE=MRG_MyISAM UNION=(m1, `m``2 x`) "
      "INSERT_METHOD=LAST");
  client_->Query("CREATE TABLE no_insert (a INT) ENGINE=MRG_MyISAM UNION=(m1)");
  auto session = Open(database_);
  TXNR_InterfaceList* tables = session->Schema().GetTables();
  auto* last = dynamic_cast<TMySQLTable*>(tables->FindByName("last_in", false));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->GetInsertMethod(), 2);
  // The first part of each pair is the source's database. It is empty here because both sources
  // are in the merge table's own database.
  EXPECT_EQ(last->GetMergeSources(), (TMySQLMergeSources{{"", "m1"}, {"", "m`2 x"}}));
  auto* plain = dynamic_cast<TMySQLTable*>(tables->FindByName("no_insert", false));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetInsertMethod(), 0);
  EXPECT_EQ(plain->GetMergeSources(), (TMySQLMergeSources{{"", "m1"}}));
}

TEST_F(MySQLSchemaSyncTest, ServerWideListsLoad) {
  auto session = Open(database_);
  TMySQLSchema& schema = session->Schema();
  auto* utf8mb4 =
      Supports<IMySQLCharacterSet>(schema.GetCharacterSets()->FindByName("utf8mb4", false));
  ASSERT_NE(utf8mb4, nullptr);
  // Servers differ in the default collation of utf8mb4, so only its presence is checked.
  EXPECT_FALSE(utf8mb4->GetDefaultCollation().empty());
  auto* bin = schema.GetCollations()->FindByName("utf8mb4_bin", false);
  ASSERT_NE(bin, nullptr);
  EXPECT_EQ(bin->GetTag(), 46);
  // The caller owns this list, unlike the ones that GetCollations and GetCharacterSets hand out as
  // plain pointers.
  std::unique_ptr<TXNR_InterfaceList> latin1 = schema.GetCollationsOfCharacterSet("latin1");
  EXPECT_GT(latin1->Count(), 5);
  EXPECT_NE(latin1->FindByName("latin1_german2_ci", false), nullptr);
  // Without the rights on mysql.func the list is empty, and no error reaches the caller.
  EXPECT_NE(schema.GetExternalFunctions(), nullptr);
}

}  // namespace
}  // namespace quelmo
