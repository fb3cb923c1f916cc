// MySQL tables over the private server: the key taken from the schema's list, the lists of
// indexes and keys, and CREATE and ALTER TABLE texts that the server runs and that make the
// same table again, whatever the session's sql_mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "db/statement.h"
#include "mysql_schema_fixture.h"
#include "schema/mysql/mysql_column.h"
#include "schema/mysql/mysql_table.h"
#include "schema/schema_exceptions.h"

namespace quelmo {
namespace {

using test::TSchemaOnServer;
using Rows = std::vector<std::vector<std::string>>;

const std::string& SourceSchema() {
  static const std::string name = test::ProcessNamed("tb#l@s'q\"b`x \xC3\x9C");
  return name;
}

const std::string& OtherSchema() {
  static const std::string name = test::ProcessNamed("rt_other");
  return name;
}

const std::string& CopySchema() {
  static const std::string name = test::ProcessNamed("copy of tb#");
  return name;
}

class MySQLTableServerTest : public test::MySQLScriptSchemaTest {
 protected:
  MySQLTableServerTest()
      : MySQLScriptSchemaTest({QUELMO_SCHEMA_FIXTURES "/table_schema.sql", "tb#l@s'q\"b`x \xC3\x9C",
                               SourceSchema(), "rt_other", OtherSchema(), CopySchema()}) {}

  TMySQLTable* Table(const std::string& name) {
    TXNR_InterfaceList* tables = Schema().GetTables();
    for (int i = 0; i < tables->Count(); ++i) {
      if (tables->GetItem(i)->GetName() == name) {
        return dynamic_cast<TMySQLTable*>(tables->GetItem(i));
      }
    }
    ADD_FAILURE() << "no table " << name;
    return nullptr;
  }
  static IXNR_Column* Column(TMySQLTable* table, const std::string& name) {
    IXNR_BaseInterface* column = table->GetColumns()->FindByName(name, false);
    EXPECT_NE(column, nullptr) << name;
    return Supports<IXNR_Column>(column);
  }
  // What the server says of the tables of a schema: their columns, their keys' columns in
  // order and their table options.
  Rows Columns(const std::string& schema) {
    return Query(
        "SELECT TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, COLUMN_DEFAULT, IS_NULLABLE, "
        "COLUMN_TYPE, CHARACTER_SET_NAME, COLLATION_NAME, EXTRA, GENERATION_EXPRESSION FROM "
        "information_schema.COLUMNS WHERE TABLE_SCHEMA = " +
        Literal(schema) + " ORDER BY TABLE_NAME, ORDINAL_POSITION");
  }
  Rows Keys(const std::string& schema) {
    return Query(
        "SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = " +
        Literal(schema) + " AND INDEX_NAME = 'PRIMARY' ORDER BY TABLE_NAME, SEQ_IN_INDEX");
  }
  // The table options; a row format that the copy states explicitly is left out.
  Rows TableOptions(const std::string& schema) {
    Rows rows = Query(
        "SELECT TABLE_NAME, ENGINE, ROW_FORMAT, TABLE_COLLATION, CREATE_OPTIONS FROM "
        "information_schema.TABLES WHERE TABLE_SCHEMA = " +
        Literal(schema) + " ORDER BY TABLE_NAME");
    static const std::regex kRowFormat(" ?row_format=[A-Za-z]+");
    for (auto& row : rows) row[4] = std::regex_replace(row[4], kRowFormat, "");
    return rows;
  }
  std::vector<std::string> Statements(TMySQLTable* table, TXNR_DDLOptions options) {
    std::vector<std::string> statements;
    const TDDLList& list = table->ExtractDDL(options);
    for (int i = 0; i < list.Count(); ++i) statements.push_back(list[i].statement);
    return statements;
  }
  std::vector<std::string> Captions(TMySQLTable* table, TXNR_DDLOptions options) {
    std::vector<std::string> captions;
    const TDDLList& list = table->ExtractDDL(options);
    for (int i = 0; i < list.Count(); ++i) captions.push_back(list[i].caption);
    return captions;
  }
};

class MySQLTableRoundTripTest : public MySQLTableServerTest,
                                public ::testing::WithParamInterface<test::ModeCase> {};

// Every table made again in a copy schema by its CREATE TABLE, sent on the schema's own
// connection with the mode its lists were loaded under.
TEST_P(MySQLTableRoundTripTest, CreateTableMakesTheSameTable) {
  SetMode(GetParam().sql_mode);
  TXNR_InterfaceList* tables = Schema().GetTables();
  std::vector<std::string> statements;
  for (int i = 0; i < tables->Count(); ++i) {
    auto* table = dynamic_cast<TMySQLTable*>(tables->GetItem(i));
    // The merge table's own source is made first (the list is in name order).
    for (const std::string& statement : Statements(table, kDDLCreate)) {
      statements.push_back(statement);
    }
  }
  Run("CREATE DATABASE " + XNR_BackquoteName(CopySchema()));
  Run("USE " + XNR_BackquoteName(CopySchema()));
  for (const std::string& statement : statements) {
    SCOPED_TRACE(statement);
    EXPECT_NO_THROW(Run(statement));
  }
  EXPECT_EQ(Columns(CopySchema()), Columns(SourceSchema()));
  EXPECT_EQ(Keys(CopySchema()), Keys(SourceSchema()));
  EXPECT_EQ(TableOptions(CopySchema()), TableOptions(SourceSchema()));
  // The copy's merge table reads its own m1 and the other schema's m3.
  auto copy = Open(CopySchema());
  auto* merge = dynamic_cast<TMySQLTable*>(copy->Schema().GetTables()->FindByName("mrg", false));
  ASSERT_NE(merge, nullptr);
  EXPECT_EQ(merge->GetMergeSources(), (TMySQLMergeSources{{"", "m1"}, {OtherSchema(), "m3"}}));
  EXPECT_EQ(merge->GetInsertMethod(), 2);
}

INSTANTIATE_TEST_SUITE_P(SqlModes, MySQLTableRoundTripTest,
                         ::testing::ValuesIn(test::TextReadingModes()), test::ModeCaseName);

// Drops the column whose name reads as a second DROP, renames the key column, adds a column
// and gives a default with a quote, a backslash and double quotes; nothing else changes.
TEST_F(MySQLTableServerTest, AlterTableChangesOnlyWhatWasEdited) {
  for (const std::string mode : {"DEFAULT", "NO_BACKSLASH_ESCAPES"}) {
    SCOPED_TRACE(mode);
    source_ = Open(SourceSchema());
    SetMode(mode);
    Run("DROP TABLE IF EXISTS `alter me`");
    Run("CREATE TABLE `alter me` (k INT NOT NULL, x INT, y INT, `x``, DROP ``y` INT, "
        "q VARCHAR(30) DEFAULT 'plain', PRIMARY KEY (k)) ENGINE=InnoDB");
    const std::string where = " WHERE TABLE_SCHEMA = " + Literal(SourceSchema()) +
                              " AND TABLE_NAME = 'alter me' ORDER BY ORDINAL_POSITION";
    const std::string columns =
        "SELECT COLUMN_NAME, COLUMN_DEFAULT, COLUMN_TYPE, COLUMN_KEY FROM "
        "information_schema.COLUMNS";
    Rows expected = Query(columns + where);
    ASSERT_EQ(expected.size(), 5u);
    TMySQLTable* table = Table("alter me");
    ASSERT_NE(table, nullptr);
    IXNR_Column* dropped = Column(table, "x`, DROP `y");
    table->RemoveColumn(dropped);
    Column(table, "k")->SetName("k new#");
    Column(table, "q")->SetDefaultValue("it's \\ \"q\"");
    TXNR_Owned<IXNR_BaseInterface> made = Schema().CreateObject(TXNR_ObjectType::Column);
    auto* added = dynamic_cast<TMySQLColumn*>(made.get());
    added->SetName("added");
    added->SetDatatype(TXNR_Datatype::Integer);
    table->AddColumn(XNR_OwnedAs<IXNR_Column>(made));
    const std::vector<std::string> statements = Statements(table, kDDLModified);
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_NO_THROW(Run(statements[0])) << statements[0];
    expected.erase(expected.begin() + 3);
    expected[0][0] = "k new#";
    expected[3][1] = "'it''s \\\\ \"q\"'";
    expected.push_back({"added", "NULL", "int(11)", ""});
    EXPECT_EQ(Query(columns + where), expected) << statements[0];
    // Loaded again: the dropped column leaves the text and stays alive for whoever holds it.
    table->BeginLoad();
    table->EndLoad();
    EXPECT_EQ(table->GetAlterTableText(0).find("DROP"), std::string::npos);
    EXPECT_EQ(dropped->GetName(), "x`, DROP `y");
    Run("SET SESSION sql_mode = DEFAULT");
  }
}

struct DDLCase {
  std::string table;
  TXNR_DDLOptions options;
  std::vector<std::string> captions;
  std::vector<std::string> present, absent;
};

// What each option asks for, run against the server: DROP and ALTER never together, a table
// with AUTO_INCREMENT keeps its key block, a table with nothing changed gives a bare ALTER.
TEST_F(MySQLTableServerTest, OptionsGiveStatementsTheServerRuns) {
  const std::vector<DDLCase> cases = {
      {"key b,a", kDDLCreate, {"Create Table"}, {"PRIMARY KEY", "ENGINE="}, {";"}},
      {"key b,a", kDDLCreate | kDDLDropFirst, {"Drop Table", "Create Table"}, {"DROP TABLE"}, {}},
      {"key b,a", kDDLCreate | kDDLTerminator, {"Create Table"}, {";\r\n"}, {"PRIMARY KEY"}},
      {"key b,a",
       kDDLCreate | kDDLTerminator | kDDLKeepPrimaryKeyBlock,
       {"Create Table"},
       {"PRIMARY KEY"},
       {}},
      {"auto#inc", kDDLCreate | kDDLTerminator, {"Create Table"}, {"PRIMARY KEY"}, {}},
      {"my#isam",
       kDDLCreate | kDDLNoTableOptions,
       {"Create Table"},
       {"CHECKSUM=1"},
       {"ENGINE", "MAX_ROWS", "MIN_ROWS", "PACK_KEYS", "DELAY_KEY_WRITE", "ROW_FORMAT"}},
      {"my#isam",
       kDDLCreate,
       {"Create Table"},
       {"MyISAM",
        " CHECKSUM=1 MIN_ROWS=10 MAX_ROWS=4294967295 PACK_KEYS=1 DELAY_KEY_WRITE=1 "
        "ROW_FORMAT=fixed"},
       {}},
      {"lat1", kDDLCreate | kDDLNoCharacterSet, {"Create Table"}, {}, {"latin1"}},
      {"mrg", kDDLCreate, {"Create Table"}, {"\r\n  UNION=(", ") INSERT_METHOD=LAST"}, {}},
      {"key b,a", kDDLModified | kDDLDropFirst, {"Alter Table"}, {}, {"DROP"}},
  };
  Run("CREATE DATABASE " + XNR_BackquoteName(CopySchema()));
  Run("USE " + XNR_BackquoteName(CopySchema()));
  Run(Statements(Table("m1"), kDDLCreate).front());
  Run(Statements(Table("key b,a"), kDDLCreate).front());
  for (const DDLCase& item : cases) {
    SCOPED_TRACE(item.table + " " + std::to_string(item.options));
    TMySQLTable* table = Table(item.table);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Captions(table, item.options), item.captions);
    const std::vector<std::string> statements = Statements(table, item.options);
    std::string all;
    for (const std::string& statement : statements) all += statement;
    for (const std::string& part : item.present)
      EXPECT_NE(all.find(part), std::string::npos) << all;
    for (const std::string& part : item.absent) EXPECT_EQ(all.find(part), std::string::npos) << all;
    if ((item.options & kDDLModified) == 0 && !(item.options & kDDLDropFirst)) {
      Run("DROP TABLE IF EXISTS " + table->GetQuotedName());
    }
    for (std::string statement : statements) {
      if (statement.ends_with(";\r\n")) statement.resize(statement.size() - 3);
      EXPECT_NO_THROW(Run(statement)) << statement;
    }
  }
  EXPECT_EQ(Table("key b,a")->GetAlterTableText(0), "ALTER TABLE `key b,a`");
}

// The key comes from the schema's list, one statement for every table, in declared order,
// whatever database the connection uses; listing the keys again makes no second key.
TEST_F(MySQLTableServerTest, ThePrimaryKeyIsTheSchemasInDeclaredOrder) {
  Schema().GetTables();
  Run("USE " + XNR_BackquoteName(OtherSchema()));
  const long before = source_->Questions();
  IXNR_PrimaryKeyConstraint* key = Table("key b,a")->GetPrimaryKey();
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->GetColumnNames(), (TXNR_StringList{"b", "a"}));
  EXPECT_EQ(source_->Questions() - before, 2);  // the columns and the schema's keys
  const long second = source_->Questions();
  ASSERT_NE(Table("auto#inc")->GetPrimaryKey(), nullptr);
  EXPECT_EQ(source_->Questions() - second, 1);  // the columns alone
  EXPECT_EQ(Table("lat1")->GetPrimaryKey(), nullptr);
  TXNR_InterfaceList* keys = Schema().GetPrimaryKeys();
  int of_table = 0;
  for (int i = 0; i < keys->Count(); ++i) {
    auto* listed = Supports<IXNR_PrimaryKeyConstraint>(keys->GetItem(i));
    if (listed->GetRelationName() == "key b,a") ++of_table;
  }
  EXPECT_EQ(of_table, 1);
  EXPECT_EQ(Table("key b,a")->GetPrimaryKey(), key);
  EXPECT_EQ(Table("key b,a")->GetPrimaryKeyColumnsText(),
            "      " + Column(Table("key b,a"), "b")->GetQuotedName() + ", \r\n      " +
                Column(Table("key b,a"), "a")->GetQuotedName());
}

// A table's lists are the schema's items of that table; after Unload the new tables build
// them again.
TEST_F(MySQLTableServerTest, IndexesAndKeysAreTheSchemasAndComeBackAfterUnload) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TMySQLTable* child = Table("chi\"ld");
    ASSERT_NE(child, nullptr);
    // The server keeps an index for the foreign key under the key's name.
    EXPECT_EQ(TSchemaOnServer::Names(child->GetIndices()),
              (std::vector<std::string>{"fk#1", "ix note"}));
    EXPECT_EQ(TSchemaOnServer::Names(child->GetForeignKeys()), (std::vector<std::string>{"fk#1"}));
    EXPECT_EQ(TSchemaOnServer::Names(child->GetConstraints()),
              (std::vector<std::string>{"fk#1", "PRIMARY"}));
    EXPECT_EQ(child->GetIndices()->GetItem(1),
              Schema().GetIndices()->FindByName("chi\"ld.ix note", false));
    EXPECT_EQ(child->GetForeignKeys()->GetItem(0),
              Schema().GetForeignKeys()->FindByName("chi\"ld.fk#1", false));
    EXPECT_TRUE(Table("key b,a")->GetForeignKeys()->Count() == 0);
    EXPECT_EQ(TSchemaOnServer::Names(Table("key b,a")->GetConstraints()),
              (std::vector<std::string>{"PRIMARY"}));
    // A dropped column held by a caller outlives EndLoad.
    IXNR_Column* held = Column(child, "note");
    child->RemoveColumn(held);
    child->BeginLoad();
    child->EndLoad();
    EXPECT_EQ(held->GetName(), "note");
    Schema().Unload();
  }
}

// A clone owns its copy of the key; a new table hands the key of its marked columns to the
// schema once.
TEST_F(MySQLTableServerTest, KeysOfClonesAndNewTablesHaveOneOwner) {
  TMySQLTable* table = Table("key b,a");
  ASSERT_NE(table, nullptr);
  IXNR_PrimaryKeyConstraint* key = table->GetPrimaryKey();
  {
    TXNR_Owned<IXNR_BaseInterface> copy = table->Clone();
    auto* clone = dynamic_cast<TMySQLTable*>(copy.get());
    ASSERT_NE(clone->GetPrimaryKey(), nullptr);
    EXPECT_NE(clone->GetPrimaryKey(), key);
    EXPECT_EQ(clone->GetPrimaryKey()->GetColumnNames(), (TXNR_StringList{"b", "a"}));
    EXPECT_EQ(clone->GetCreateTableText(true, true, 0), table->GetCreateTableText(true, true, 0));
    Supports<IXNR_Column>(clone->GetColumns()->FindByName("b", false))->SetName("b2");
    EXPECT_NE(clone->GetPrimaryKeyColumnsText().find("b2"), std::string::npos);
    EXPECT_NE(clone->GetAlterTableText(0).find("CHANGE "), std::string::npos);
  }
  EXPECT_EQ(key->GetColumnNames(), (TXNR_StringList{"b", "a"}));

  TXNR_Owned<IXNR_BaseInterface> made = Schema().CreateSchemaObject(TXNR_ObjectType::Table);
  auto* fresh = dynamic_cast<TMySQLTable*>(made.get());
  fresh->SetName("fresh");
  for (const char* name : {"one", "two"}) {
    TXNR_Owned<IXNR_BaseInterface> column = Schema().CreateObject(TXNR_ObjectType::Column);
    auto* typed = Supports<IMySQLColumn>(column.get());
    typed->SetName(name);
    typed->SetDatatype(TXNR_Datatype::Integer);
    typed->SetInPrimaryKey(std::string(name) == "two");
    fresh->AddColumn(XNR_OwnedAs<IXNR_Column>(column));
  }
  fresh->EndLoad();
  fresh->BeginLoad();
  fresh->EndLoad();
  ASSERT_NE(fresh->GetPrimaryKey(), nullptr);
  EXPECT_EQ(fresh->GetPrimaryKey()->GetColumnNames(), (TXNR_StringList{"two"}));
  int listed = 0;
  TXNR_InterfaceList* keys = Schema().GetPrimaryKeys();
  for (int i = 0; i < keys->Count(); ++i) listed += keys->GetItem(i) == fresh->GetPrimaryKey();
  EXPECT_EQ(listed, 1);
  fresh->ForgetConstraints();
  made.reset();
  Schema().Unload();
}

struct OnUpdateCase {
  std::string column;
  bool on_update;
};

TEST_F(MySQLTableServerTest, OnUpdateComesFromTheColumnsOwnDescription) {
  const std::vector<OnUpdateCase> cases = {{"id", false}, {"t1", true},  {"t6", true}, {"tn", true},
                                           {"dt", true},  {"e`f", true}, {"g", false}};
  TMySQLTable* stamps = Table("stamps");
  ASSERT_NE(stamps, nullptr);
  ASSERT_NO_THROW(stamps->GetPrimaryKey());
  for (const OnUpdateCase& item : cases) {
    SCOPED_TRACE(item.column);
    auto* column = dynamic_cast<IMySQLColumn*>(Column(stamps, item.column));
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->GetOnUpdateCurrentTimestamp(), item.on_update);
  }
}

struct ValidationCase {
  std::string name;
  std::string engine;
  std::vector<TXNR_ValidationMessage> expected;
};

TEST_F(MySQLTableServerTest, ValidationAgreesWithTheServer) {
  const std::vector<ValidationCase> cases = {
      {"stamps", "InnoDB", {}},
      {"mrg", "MRG_MyISAM", {}},
      {"empty engine", "", {{"Using the database default storage engine (\"InnoDB\").", 0}}},
      {"isam",
       "ISAM",
       {{"The \"ISAM\" storage engine is obsolete - consider using the \"MyISAM\" storage "
         "engine.",
         1}}},
      {"no sources",
       "Merge",
       {{"Tables of type \"Merge\" need to have merge sources assigned.", 2}}},
  };
  for (const ValidationCase& item : cases) {
    SCOPED_TRACE(item.name);
    TXNR_Owned<IXNR_BaseInterface> made;
    TMySQLTable* table = Table("stamps");
    if (item.name == "mrg") table = Table("mrg");
    if (item.name != "stamps" && item.name != "mrg") {
      made = Schema().CreateSchemaObject(TXNR_ObjectType::Table);
      table = dynamic_cast<TMySQLTable*>(made.get());
      table->SetName("t_" + std::to_string(&item - cases.data()));
      table->SetEngine(item.engine);
    }
    std::vector<TXNR_ValidationMessage> messages;
    for (const TXNR_ValidationMessage& message : table->Validate()) {
      if (message.text.find("Column") == std::string::npos) messages.push_back(message);
    }
    EXPECT_EQ(messages, item.expected);
  }
}

// Setter rules: a table type cannot be set, and a collation stays only with its own
// character set, for the table and for a column alike.
TEST_F(MySQLTableServerTest, SettersKeepTheirRules) {
  TMySQLTable* table = Table("lat1");
  ASSERT_NE(table, nullptr);
  EXPECT_THROW(table->SetTableType(1), EAttributeCannotBeModified);
  table->SetTableType(0);
  EXPECT_EQ(table->GetCollation(), "latin1_german2_ci");
  table->SetCharacterSet("utf8mb4");
  table->SetCollation("utf8mb4_bin");
  table->SetCharacterSet("utf8");
  EXPECT_EQ(table->GetCollation(), "");
  table->SetCollation("utf8_bin");
  table->SetCharacterSet("UTF8");
  EXPECT_EQ(table->GetCollation(), "utf8_bin");
  EXPECT_TRUE(table->IsModified());
  auto* column = dynamic_cast<IMySQLColumn*>(Column(table, "x"));
  column->SetCharacterSet("utf8mb4");
  column->SetCollation("utf8mb4_bin");
  column->SetCharacterSet("utf8");
  EXPECT_EQ(column->GetCollation(), "");
  EXPECT_EQ(table->GetDescription(), "InnoDB");
  EXPECT_EQ(table->GetDropStatement(), "DROP TABLE " + table->GetQuotedName());
}

}  // namespace
}  // namespace quelmo
