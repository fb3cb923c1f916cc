// Indexes, keys and views over the private server: their DDL makes the same objects again,
// in a copy schema and in their own, under every sql_mode that changes how text is read;
// their validation agrees with what the server refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/shipped_keywords.h"
#include "mysql_schema_fixture.h"
#include "schema/mysql/mysql_column.h"
#include "schema/mysql/mysql_foreign_key.h"
#include "schema/mysql/mysql_index.h"
#include "schema/mysql/mysql_table.h"
#include "schema/mysql/mysql_unique_constraint.h"
#include "schema/mysql/mysql_view.h"
#include "schema/schema_exceptions.h"

namespace quelmo {
namespace {

using test::TextRows;
using test::TSchemaOnServer;

const std::string& SourceSchema() {
  static const std::string name = test::ProcessNamed("ix#v@w'q\"b`x \xC3\x9C");
  return name;
}

const std::string& OtherSchema() {
  static const std::string name = test::ProcessNamed("ix_other");
  return name;
}

const std::string& CopySchema() {
  static const std::string name = test::ProcessNamed("copy of ix#");
  return name;
}

std::vector<std::string> Statements(IXNR_DDLSource* source, TXNR_DDLOptions options) {
  std::vector<std::string> statements;
  const TDDLList& list = source->ExtractDDL(options);
  for (int i = 0; i < list.Count(); ++i) statements.push_back(list[i].statement);
  return statements;
}

class MySQLKeysServerTest : public test::MySQLScriptSchemaTest {
 protected:
  MySQLKeysServerTest()
      : MySQLScriptSchemaTest({QUELMO_SCHEMA_FIXTURES "/keys_schema.sql", "ix#v@w'q\"b`x \xC3\x9C",
                               SourceSchema(), "ix_other", OtherSchema(), CopySchema()}) {}

  TMySQLTable* Table(const std::string& name) {
    auto* table = dynamic_cast<TMySQLTable*>(Schema().GetTables()->FindByName(name, false));
    EXPECT_NE(table, nullptr) << name;
    return table;
  }
  TMySQLIndex* Index(const std::string& table, const std::string& name) {
    auto* index =
        dynamic_cast<TMySQLIndex*>(Schema().GetIndices()->FindByName(table + "." + name, false));
    EXPECT_NE(index, nullptr) << table << "." << name;
    return index;
  }
  TMySQLForeignKeyConstraint* ForeignKey(const std::string& table, const std::string& name) {
    auto* key = dynamic_cast<TMySQLForeignKeyConstraint*>(
        Schema().GetForeignKeys()->FindByName(table + "." + name, false));
    EXPECT_NE(key, nullptr) << table << "." << name;
    return key;
  }
  TMySQLView* View(const std::string& name) {
    auto* view = dynamic_cast<TMySQLView*>(Schema().GetViews()->FindByName(name, false));
    EXPECT_NE(view, nullptr) << name;
    return view;
  }
  // What the server keeps of a schema's views; their texts name the source's tables.
  TextRows Views(const std::string& schema) {
    return Query(
        "SELECT TABLE_NAME, VIEW_DEFINITION, CHECK_OPTION, SECURITY_TYPE FROM "
        "information_schema.VIEWS WHERE TABLE_SCHEMA = " +
        Literal(schema) + " AND TABLE_NAME <> 'v broken' ORDER BY BINARY TABLE_NAME");
  }
  TextRows ViewRows(const std::string& schema, const std::string& view) {
    return Query("SELECT * FROM " + XNR_BackquoteName(schema) + "." + XNR_BackquoteName(view));
  }
  // Every statement, trimmed of its terminator, run on the schema's connection.
  void RunAll(const std::vector<std::string>& statements) {
    for (std::string statement : statements) {
      SCOPED_TRACE(statement);
      if (statement.ends_with(";\r\n")) statement.resize(statement.size() - 3);
      EXPECT_NO_THROW(Run(statement));
    }
  }
  // What the server keeps of a schema's indexes, the primary keys with them.
  TextRows Statistics(const std::string& schema) {
    return Query(
        "SELECT TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX, COLUMN_NAME, NON_UNIQUE, SUB_PART, "
        "INDEX_TYPE, COLLATION FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = " +
        Literal(schema) + " ORDER BY BINARY TABLE_NAME, BINARY INDEX_NAME, SEQ_IN_INDEX");
  }
  // What the server keeps of a schema's foreign keys; a key to the own schema shows "<own>",
  // RESTRICT shows as NO ACTION (the server's meaning of both).
  TextRows ForeignKeys(const std::string& schema) {
    return Query(
        "SELECT k.TABLE_NAME, k.CONSTRAINT_NAME, k.ORDINAL_POSITION, k.COLUMN_NAME, "
        "IF(k.REFERENCED_TABLE_SCHEMA = k.TABLE_SCHEMA, '<own>', k.REFERENCED_TABLE_SCHEMA), "
        "k.REFERENCED_TABLE_NAME, k.REFERENCED_COLUMN_NAME, "
        "REPLACE(r.UPDATE_RULE, 'RESTRICT', 'NO ACTION'), "
        "REPLACE(r.DELETE_RULE, 'RESTRICT', 'NO ACTION') "
        "FROM information_schema.KEY_COLUMN_USAGE k JOIN "
        "information_schema.REFERENTIAL_CONSTRAINTS r ON r.CONSTRAINT_SCHEMA = k.TABLE_SCHEMA "
        "AND r.TABLE_NAME = k.TABLE_NAME AND r.CONSTRAINT_NAME = k.CONSTRAINT_NAME "
        "WHERE k.TABLE_SCHEMA = " +
        Literal(schema) +
        " ORDER BY BINARY k.TABLE_NAME, BINARY k.CONSTRAINT_NAME, k.ORDINAL_POSITION");
  }

  // Names are quoted as the application quotes them, with its reserved words.
  test::ShippedKeywordFolder keywords_;
};

class MySQLKeysRoundTripTest : public MySQLKeysServerTest,
                               public ::testing::WithParamInterface<test::ModeCase> {};

// The schema's lists are loaded under the mode; the copy is made on the same connection.
TEST_P(MySQLKeysRoundTripTest, DDLMakesTheSameObjectsInACopy) {
  SetMode(GetParam().sql_mode);
  std::vector<std::string> statements;
  const auto add = [&statements](IXNR_DDLSource* source, TXNR_DDLOptions options) {
    for (const std::string& statement : Statements(source, options)) {
      statements.push_back(statement);
    }
  };
  // Tables without their key block (a table with AUTO_INCREMENT keeps it), then the keys.
  TXNR_InterfaceList* tables = Schema().GetTables();
  for (int i = 0; i < tables->Count(); ++i) {
    auto* table = dynamic_cast<TMySQLTable*>(tables->GetItem(i));
    add(table, kDDLCreate | kDDLTerminator);
    if (statements.back().find("PRIMARY KEY") == std::string::npos) {
      add(dynamic_cast<TMySQLPrimaryKeyConstraint*>(table->GetPrimaryKey()), kDDLCreate);
    }
  }
  for (TXNR_InterfaceList* list : {Schema().GetIndices(), Schema().GetForeignKeys()}) {
    for (int i = 0; i < list->Count(); ++i) {
      add(Supports<IXNR_DDLSource>(list->GetItem(i)), kDDLCreate | kDDLTerminator);
    }
  }
  // Every view but the one whose table is gone: the server refuses to make that one.
  TXNR_InterfaceList* views = Schema().GetViews();
  for (int i = 0; i < views->Count(); ++i) {
    if (views->GetItem(i)->GetName() != "v broken") {
      add(dynamic_cast<TMySQLView*>(views->GetItem(i)), kDDLCreate | kDDLTerminator);
    }
  }
  Run("CREATE DATABASE " + XNR_BackquoteName(CopySchema()));
  Run("USE " + XNR_BackquoteName(CopySchema()));
  RunAll(statements);
  EXPECT_EQ(Statistics(CopySchema()), Statistics(SourceSchema()));
  EXPECT_EQ(ForeignKeys(CopySchema()), ForeignKeys(SourceSchema()));
  EXPECT_EQ(ForeignKeys(SourceSchema()).size(), 5u);
  EXPECT_EQ(Views(CopySchema()), Views(SourceSchema()));
  EXPECT_EQ(Views(SourceSchema()).size(), 3u);
  for (const char* view : {"v'quote", "v check", "v invoker"}) {
    SCOPED_TRACE(view);
    EXPECT_EQ(ViewRows(CopySchema(), view), ViewRows(SourceSchema(), view));
  }
  EXPECT_EQ(ViewRows(CopySchema(), "v'quote"),
            (TextRows{{"it's", "a\\b", "line\nfeed", "\xC3\x9C", "dq"}}));
}

INSTANTIATE_TEST_SUITE_P(SqlModes, MySQLKeysRoundTripTest,
                         ::testing::ValuesIn(test::TextReadingModes()), test::ModeCaseName);

// Dropped and made again in their own schema: each index comes back as it was, and a
// modified one is written with one DROP, even when a DROP is asked for as well.
TEST_F(MySQLKeysServerTest, IndexesDroppedAndMadeAgainComeBackEqual) {
  const TextRows before = Statistics(SourceSchema());
  TXNR_InterfaceList* indices = Schema().GetIndices();
  std::vector<std::string> statements;
  for (int i = 0; i < indices->Count(); ++i) {
    auto* index = dynamic_cast<TMySQLIndex*>(indices->GetItem(i));
    // An index a foreign key needs cannot be dropped while the key stands.
    if (index->GetRelationName() == "ch'ild" && index->GetName().starts_with("fk")) continue;
    if (index->GetName() == "other_id") continue;
    const std::vector<std::string> pair = Statements(index, kDDLDropFirst | kDDLCreate);
    ASSERT_EQ(pair.size(), 2u) << index->GetName();
    RunAll(pair);
  }
  EXPECT_EQ(Statistics(SourceSchema()), before);
  TMySQLIndex* index = Index("ch'ild", "ix#desc");
  ASSERT_NE(index, nullptr);
  index->SetUnique(true);
  ASSERT_TRUE(index->IsModified());
  for (TXNR_DDLOptions options : {kDDLModified, kDDLModified | kDDLDropFirst}) {
    const std::vector<std::string> statements = Statements(index, options);
    ASSERT_EQ(statements.size(), 2u) << options;
    EXPECT_TRUE(statements[0].starts_with("DROP INDEX")) << statements[0];
    EXPECT_TRUE(statements[1].starts_with("CREATE UNIQUE INDEX")) << statements[1];
    RunAll(statements);
  }
  TextRows expected = before;
  for (auto& row : expected) {
    if (row[0] == "ch'ild" && row[1] == "ix#desc") row[4] = "0";
  }
  EXPECT_EQ(Statistics(SourceSchema()), expected);
  index->MarkDeleted();
  EXPECT_EQ(Statements(index, kDDLDropFirst | kDDLCreate).size(), 1u);
}

// A column renamed in the table is written by its new name; with stored names, by the name
// the index was loaded with.
TEST_F(MySQLKeysServerTest, RenamedColumnsAndStoredNames) {
  TMySQLTable* child = Table("ch'ild");
  TMySQLIndex* index = Index("ch'ild", "select");
  ASSERT_TRUE(child != nullptr && index != nullptr);
  Supports<IXNR_Column>(child->GetColumns()->FindByName("title", false))->SetName("title#2");
  ASSERT_EQ(index->GetColumns()->Count(), 2);
  EXPECT_EQ(index->GetCreateStatement(),
            "CREATE UNIQUE INDEX `select` \r\n ON `ch'ild`(`title#2`(20), grp)");
  (void)index->ExtractDDL(kDDLCreate | kDDLStoredColumnNames);
  EXPECT_EQ(index->GetCreateStatement(),
            "CREATE UNIQUE INDEX `select` \r\n ON `ch'ild`(title(20), grp)");
  // Dropping a column takes it out of the names and the resolved list.
  index->RemoveColumn(Supports<IXNR_Column>(child->GetColumns()->FindByName("grp", false)));
  EXPECT_EQ(index->GetColumnNames(), (TXNR_StringList{"title"}));
  EXPECT_EQ(index->GetColumns()->Count(), 1);
}

// The source is a clone freed after the edit: the index keeps no column of it.
TEST_F(MySQLKeysServerTest, AssignFromAFreedCloneKeepsOwnColumns) {
  TMySQLIndex* index = Index("ch'ild", "ix#desc");
  ASSERT_NE(index, nullptr);
  ASSERT_EQ(index->GetColumns()->Count(), 2);
  {
    TXNR_Owned<IXNR_BaseInterface> table_copy = Table("ch'ild")->Clone();
    auto* table_clone = dynamic_cast<TMySQLTable*>(table_copy.get());
    TXNR_Owned<IXNR_BaseInterface> copy = index->Clone();
    auto* clone = dynamic_cast<TMySQLIndex*>(copy.get());
    clone->BeginLoad();
    clone->SetRelation(table_clone);
    clone->EndLoad();
    clone->RemoveColumn(Supports<IXNR_Column>(table_clone->GetColumns()->FindByName("id", false)));
    clone->AddColumn(Supports<IXNR_Column>(table_clone->GetColumns()->FindByName("pa", false)));
    index->Assign(clone);
  }
  ASSERT_EQ(index->GetColumns()->Count(), 2);
  TXNR_InterfaceList* own = Table("ch'ild")->GetColumns();
  for (int i = 0; i < 2; ++i) EXPECT_GE(own->IndexOf(index->GetColumns()->GetItem(i)), 0);
  EXPECT_EQ(index->GetColumnNamesText(), "grp, pa");
  EXPECT_EQ(index->GetCreateStatement(), "CREATE INDEX `ix#desc` \r\n ON `ch'ild`(grp DESC, pa)");
}

TEST_F(MySQLKeysServerTest, IndexSettersKeepTheirRules) {
  TMySQLIndex* index = Index("ch'ild", "plain");
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->GetUniqueName(), "ch'ild.plain");
  EXPECT_THROW(index->SetExpression("a + 1"), EAttributeCannotBeModified);
  EXPECT_THROW(index->SetClustered(true), EAttributeCannotBeModified);
  index->SetExpression("");
  index->SetClustered(false);
  EXPECT_TRUE(index->IsClean());
  // A clone belongs to a clone of the table.
  TXNR_Owned<IXNR_BaseInterface> copy = index->Clone();
  auto* clone = dynamic_cast<TMySQLIndex*>(copy.get());
  EXPECT_THROW(clone->SetRelation(Table("ch'ild")), EAssertionFailed);
  // Without its table the DROP names the table by its relation name.
  TXNR_Owned<IXNR_BaseInterface> made = Schema().CreateSchemaObject(TXNR_ObjectType::Index);
  auto* fresh = dynamic_cast<TMySQLIndex*>(made.get());
  fresh->SetName("ix");
  fresh->SetRelationName("ch'ild");
  fresh->SetColumnNames({"title"});
  EXPECT_EQ(fresh->GetDropStatement(), "DROP INDEX ix ON `ch'ild`");
  EXPECT_EQ(fresh->GetCreateStatement(), "CREATE INDEX ix \r\n ON `ch'ild`(title)");
}

struct IndexValidationCase {
  std::string name;
  std::string table;
  std::vector<std::string> columns;
  bool unique, fulltext;
  std::vector<TXNR_ValidationMessage> expected;
};

// What the server refuses is an error; what it takes (FULLTEXT on InnoDB and Aria, on CHAR
// and utf8mb3 VARCHAR) is not.
TEST_F(MySQLKeysServerTest, IndexValidationAgreesWithTheServer) {
  Run("CREATE TABLE mem (a CHAR(5), n INT) ENGINE=MEMORY");
  Run("CREATE TABLE aria_t (a CHAR(5), t TEXT) ENGINE=Aria");
  Schema().Unload();
  const std::string engines =
      "FULLTEXT index only supported for tables of type MyISAM, Aria or InnoDB.";
  const std::vector<IndexValidationCase> cases = {
      {"innodb", "texts", {"fixed", "body"}, false, true, {}},
      {"aria", "aria_t", {"a", "t"}, false, true, {}},
      {"memory", "mem", {"a"}, false, true, {{engines, 2}}},
      {"int column",
       "mem",
       {"a", "n"},
       false,
       true,
       {{engines, 2}, {"Cannot create a FULLTEXT index for columns of type \"Integer\".", 2}}},
      {"unique fulltext",
       "texts",
       {"body"},
       true,
       true,
       {{"A FULLTEXT index cannot be UNIQUE.", 2}}},
      {"no columns", "texts", {}, false, false, {{"Index ix has no columns assigned.", 2}}},
      {"missing column", "texts", {"nope"}, false, false, {{"Column \"nope\" not found.", 2}}},
  };
  for (const IndexValidationCase& item : cases) {
    SCOPED_TRACE(item.name);
    TXNR_Owned<IXNR_BaseInterface> made = Schema().CreateSchemaObject(TXNR_ObjectType::Index);
    auto* index = dynamic_cast<TMySQLIndex*>(made.get());
    index->SetName("ix");
    index->SetRelation(Table(item.table));
    index->SetColumnNames(item.columns);
    index->SetUnique(item.unique);
    index->SetFulltext(item.fulltext);
    EXPECT_EQ(index->Validate(), item.expected);
    // The server agrees: what validates is made.
    if (item.expected.empty()) {
      EXPECT_NO_THROW(Run(index->GetCreateStatement()));
    } else if (item.name != "no columns" && item.name != "missing column") {
      EXPECT_ANY_THROW(Run(index->GetCreateStatement()));
    }
  }
}

// Dropped and added again in their own schema: every foreign key and a primary key come back
// as they were; a modified key is written with one DROP.
TEST_F(MySQLKeysServerTest, KeysDroppedAndAddedAgainComeBackEqual) {
  const TextRows keys = ForeignKeys(SourceSchema());
  const TextRows indexes = Statistics(SourceSchema());
  TXNR_InterfaceList* foreign_keys = Schema().GetForeignKeys();
  ASSERT_EQ(foreign_keys->Count(), 4);
  for (int i = 0; i < foreign_keys->Count(); ++i) {
    const std::vector<std::string> pair =
        Statements(Supports<IXNR_DDLSource>(foreign_keys->GetItem(i)), kDDLDropFirst | kDDLCreate);
    ASSERT_EQ(pair.size(), 2u);
    RunAll(pair);
  }
  auto* key = dynamic_cast<TMySQLPrimaryKeyConstraint*>(Table("texts")->GetPrimaryKey());
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->GetUniqueName(), "texts.PRIMARY");
  RunAll(Statements(key, kDDLDropFirst | kDDLCreate));
  EXPECT_EQ(ForeignKeys(SourceSchema()), keys);
  // (The server names the index of a key added again after the key.)
  EXPECT_EQ(Statistics(SourceSchema()).back(), indexes.back());

  TMySQLForeignKeyConstraint* restrict_key = ForeignKey("ch'ild", "fk@restrict");
  ASSERT_NE(restrict_key, nullptr);
  restrict_key->SetDeleteRule(TXNR_ReferentialRule::SetNull);
  ASSERT_TRUE(restrict_key->IsModified());
  for (TXNR_DDLOptions options : {kDDLModified, kDDLModified | kDDLDropFirst}) {
    const std::vector<std::string> statements = Statements(restrict_key, options);
    ASSERT_EQ(statements.size(), 2u);
    RunAll(statements);
  }
  TextRows expected = keys;
  for (auto& row : expected) {
    if (row[1] == "fk@restrict") row[8] = "SET NULL";
  }
  EXPECT_EQ(ForeignKeys(SourceSchema()), expected);
  restrict_key->MarkDeleted();
  EXPECT_EQ(Statements(restrict_key, kDDLDropFirst | kDDLCreate).size(), 1u);
}

// A key added without a name is named by the server; the key reads that name back with one
// statement, whatever quotes the session prints names with.
TEST_F(MySQLKeysServerTest, AKeyWithoutANameReadsTheServersName) {
  for (const std::string mode : {"DEFAULT", "ANSI_QUOTES"}) {
    SCOPED_TRACE(mode);
    source_ = Open(SourceSchema());
    SetMode(mode);
    TMySQLTable* child = Table("ch'ild");
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->GetForeignKeys()->Count(), 4);
    TXNR_Owned<IXNR_BaseInterface> made =
        Schema().CreateConstraint(TXNR_ConstraintKind::ForeignKey);
    auto* key = dynamic_cast<TMySQLForeignKeyConstraint*>(made.get());
    key->SetRelation(child);
    key->SetColumnNames({"pa"});
    key->SetReferencedRelationName("ch'ild");
    key->SetReferencedColumnNames({"id"});
    key->SetDeleteRule(TXNR_ReferentialRule::Cascade);
    RunAll(Statements(key, kDDLCreate));
    const long before = source_->Questions();
    key->EndLoad();
    EXPECT_EQ(source_->Questions() - before, 1);
    const TextRows named = Query(
        "SELECT CONSTRAINT_NAME FROM information_schema.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = " +
        Literal(SourceSchema()) + " AND COLUMN_NAME = 'pa' AND CONSTRAINT_NAME <> 'fk`q(1)'");
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(key->GetName(), named[0][0]);
    EXPECT_TRUE(key->GetName().starts_with("ch'ild_ibfk_")) << key->GetName();
    EXPECT_TRUE(key->IsClean());
    RunAll({key->GetDropStatement()});
  }
}

// A renamed key column keeps its rename: resolving the key and ending its load leave the
// column as edited, so ALTER TABLE still changes it.
TEST_F(MySQLKeysServerTest, ARenamedKeyColumnKeepsItsRename) {
  TMySQLTable* parent = Table("par ent#2");
  ASSERT_NE(parent, nullptr);
  auto* key = dynamic_cast<TMySQLPrimaryKeyConstraint*>(parent->GetPrimaryKey());
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->GetColumnNames(), (TXNR_StringList{"sel\"ect", "order"}));
  auto* column = dynamic_cast<TMySQLColumn*>(parent->GetColumns()->FindByName("order", false));
  ASSERT_NE(column, nullptr);
  column->SetName("order new");
  ASSERT_EQ(key->GetColumns()->Count(), 2);
  EXPECT_EQ(key->GetColumns()->GetItem(1), column);
  key->BeginLoad();
  key->EndLoad();
  EXPECT_EQ(column->GetOriginalName(), "order");
  EXPECT_TRUE(column->IsModified());
  EXPECT_TRUE(column->GetInPrimaryKey());
  EXPECT_NE(parent->GetAlterTableText(0).find("CHANGE `order` `order new`"), std::string::npos)
      << parent->GetAlterTableText(0);
  EXPECT_EQ(key->GetCreateStatement(0),
            "ALTER TABLE `par ent#2` ADD PRIMARY KEY \r\n    (`sel\"ect`, `order new`)");
  EXPECT_EQ(key->GetCreateStatement(kDDLStoredColumnNames),
            "ALTER TABLE `par ent#2` ADD PRIMARY KEY \r\n    (`sel\"ect`, `order`)");
}

// A key to another schema names that schema's table; its referenced columns are never those
// of the same-named table here.
TEST_F(MySQLKeysServerTest, AKeyToAnotherSchemaNamesIt) {
  TXNR_InterfaceList* keys = Table("ch'ild")->GetForeignKeys();
  TMySQLForeignKeyConstraint* other = nullptr;
  for (int i = 0; i < keys->Count(); ++i) {
    auto* key = dynamic_cast<TMySQLForeignKeyConstraint*>(keys->GetItem(i));
    if (key->GetReferencedRelationSchemaName() == OtherSchema()) other = key;
  }
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->GetReferencedRelationName(), "par ent#2");
  EXPECT_EQ(other->GetReferencedColumns()->Count(), 0);
  EXPECT_NE(other->GetCreateStatement(0).find("REFERENCES " + OtherSchema() + ".`par ent#2` (id)"),
            std::string::npos);
  TMySQLForeignKeyConstraint* own = ForeignKey("ch'ild", "fk`q(1)");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->GetReferencedRelationSchemaName(), SourceSchema());
  EXPECT_EQ(own->GetReferencedColumns()->Count(), 2);
  EXPECT_EQ(own->GetDescription(), "pb, pa");
  EXPECT_EQ(own->GetCreateStatement(0),
            "ALTER TABLE `ch'ild` ADD CONSTRAINT `fk``q(1)` FOREIGN KEY (pb, pa)\r\n"
            "  REFERENCES `par ent#2` (`sel\"ect`, `order`)\r\n  ON DELETE CASCADE \r\n"
            "  ON UPDATE CASCADE");
  EXPECT_EQ(own->GetDropStatement(), "ALTER TABLE `ch'ild` DROP FOREIGN KEY `fk``q(1)`");
}

TEST_F(MySQLKeysServerTest, RuleSettersKeepTheirRules) {
  TMySQLForeignKeyConstraint* key = ForeignKey("ch'ild", "fk set null");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->GetDeleteRule(), TXNR_ReferentialRule::SetNull);
  EXPECT_THROW(key->SetUpdateRule(TXNR_ReferentialRule::None), EAttributeCannotBeModified);
  EXPECT_THROW(GetStringFromReferentialRule(TXNR_ReferentialRule::None), EXNR);
  key->BeginLoad();
  key->SetUpdateRule(TXNR_ReferentialRule::None);
  key->EndLoad();
  EXPECT_EQ(key->GetUpdateRule(), TXNR_ReferentialRule::None);
  EXPECT_EQ(key->GetCreateStatement(0).find("ON UPDATE"), std::string::npos);
  EXPECT_TRUE(key->GetCreateStatement(0).ends_with("\r\n  ON DELETE SET NULL "));
  key->SetUpdateRule(TXNR_ReferentialRule::Cascade);
  EXPECT_TRUE(key->IsModified());
  EXPECT_TRUE(key->GetCreateStatement(0).ends_with("ON DELETE SET NULL \r\n  ON UPDATE CASCADE"));
}

struct KeyValidationCase {
  std::string name;
  std::string table;
  TXNR_StringList columns, referenced;
  std::vector<TXNR_ValidationMessage> expected;
};

TEST_F(MySQLKeysServerTest, KeyValidationAgreesWithTheServer) {
  Run("CREATE TABLE my (a INT, b INT) ENGINE=MyISAM");
  Schema().Unload();
  const TXNR_ValidationMessage innodb_only{
      "Foreign Key Constraints only possible for InnoDB type tables.", 2};
  const std::vector<KeyValidationCase> cases = {
      {"innodb", "ch'ild", {"grp"}, {"id"}, {}},
      {"no referenced columns", "ch'ild", {"grp"}, {}, {{"No columns to refer to.", 2}}},
      {"no own columns", "ch'ild", {}, {"id"}, {{"No columns referring to a parent table.", 2}}},
      {"myisam", "my", {"a"}, {"id"}, {innodb_only}},
      {"aria", "places", {"id"}, {"id"}, {innodb_only}},
  };
  for (const KeyValidationCase& item : cases) {
    SCOPED_TRACE(item.name);
    TXNR_Owned<IXNR_BaseInterface> made =
        Schema().CreateConstraint(TXNR_ConstraintKind::ForeignKey);
    auto* key = dynamic_cast<TMySQLForeignKeyConstraint*>(made.get());
    key->SetName("fk");
    key->SetRelation(Table(item.table));
    key->SetColumnNames(item.columns);
    key->SetReferencedRelationName("ch'ild");
    key->SetReferencedColumnNames(item.referenced);
    EXPECT_EQ(key->Validate(), item.expected);
  }
}

// Dropped and made again, and altered, in their own schema: each view comes back as it was,
// with its CHECK OPTION and SQL SECURITY.
TEST_F(MySQLKeysServerTest, ViewsDroppedAndMadeAgainComeBackEqual) {
  SetMode("NO_BACKSLASH_ESCAPES");
  const TextRows before = Views(SourceSchema());
  for (const char* name : {"v'quote", "v check", "v invoker"}) {
    SCOPED_TRACE(name);
    TMySQLView* view = View(name);
    ASSERT_NE(view, nullptr);
    const std::vector<std::string> pair = Statements(view, kDDLDropFirst | kDDLCreate);
    ASSERT_EQ(pair.size(), 2u);
    RunAll(pair);
    RunAll(Statements(view, kDDLModified | kDDLDropFirst));
  }
  EXPECT_EQ(Views(SourceSchema()), before);
  EXPECT_EQ(ViewRows(SourceSchema(), "v'quote"),
            (TextRows{{"it's", "a\\b", "line\nfeed", "\xC3\x9C", "dq"}}));
  // A typed text is written as typed, under the session's own mode.
  TMySQLView* view = View("v check");
  ASSERT_NE(view, nullptr);
  view->SetSQL({"SELECT id, grp FROM `ch'ild` WHERE grp > 1 AND 'a\\b' <> ''"});
  view->SetCheckOption("LOCAL");
  ASSERT_TRUE(view->IsModified());
  const std::vector<std::string> altered = Statements(view, kDDLModified);
  ASSERT_EQ(altered.size(), 1u);
  EXPECT_NE(altered[0].find("'a\\b'"), std::string::npos) << altered[0];
  RunAll(altered);
  const TextRows after = Views(SourceSchema());
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0][2], "LOCAL");
  // The CHECK OPTION holds: the server refuses a row the view does not show.
  EXPECT_ANY_THROW(Run("INSERT INTO `v check` (id, grp) VALUES (10, 0)"));
}

// A view whose table is gone has no columns; its DDL and validation still work, so ALTER
// VIEW can mend it.
TEST_F(MySQLKeysServerTest, AViewWhoseTableIsGoneCanBeMended) {
  TMySQLView* view = View("v broken");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetColumns()->Count(), 0);
  EXPECT_EQ(view->Validate(), TXNR_ValidationMessages{});
  const std::vector<std::string> statements = Statements(view, kDDLModified);
  ASSERT_EQ(statements.size(), 1u);
  EXPECT_TRUE(statements[0].starts_with("ALTER SQL SECURITY DEFINER VIEW `v broken`\r\n AS\r\n"))
      << statements[0];
  view->SetSQL({"SELECT 1 AS a"});
  RunAll(Statements(view, kDDLModified));
  EXPECT_EQ(ViewRows(SourceSchema(), "v broken"), (TextRows{{"1"}}));
}

// A view made in the model reads the server's columns once the server has made it; a column it
// was given before stays alive for whoever holds it.
TEST_F(MySQLKeysServerTest, ANewViewReadsItsColumnsOnceTheServerHasIt) {
  TXNR_Owned<IXNR_BaseInterface> made = Schema().CreateSchemaObject(TXNR_ObjectType::View);
  auto* view = dynamic_cast<TMySQLView*>(made.get());
  view->SetName("v new");
  view->SetSQL({"SELECT grp * 2 AS twice FROM `ch'ild`"});
  auto column = XNR_MakeOwned<TMySQLColumn>();
  column->SetName("doubled");
  view->AddColumn(TXNR_Owned<IXNR_Column>(column.release()));
  IXNR_BaseInterface* given = view->GetColumns()->GetItem(0);
  RunAll(Statements(view, kDDLCreate));
  view->EndLoad();
  EXPECT_TRUE(view->IsClean());
  TXNR_InterfaceList* columns = view->GetColumns();
  ASSERT_EQ(columns->Count(), 1);
  EXPECT_NE(columns->GetItem(0), given);
  EXPECT_EQ(columns->GetItem(0)->GetName(), "doubled");
  EXPECT_EQ(Supports<IXNR_Column>(columns->GetItem(0))->GetDatatype(), TXNR_Datatype::BigInt);
  EXPECT_EQ(given->GetName(), "doubled");
}

struct ViewValidationCase {
  std::string name;
  TXNR_StringList sql;
  std::vector<TXNR_ValidationMessage> expected;
};

TEST_F(MySQLKeysServerTest, ViewValidationAndText) {
  const std::vector<ViewValidationCase> cases = {
      {"text", {"SELECT 1"}, {}},
      {"blank", {"  ", "\t"}, {{"View has no SQL statement.", 2}}},
  };
  for (const ViewValidationCase& item : cases) {
    SCOPED_TRACE(item.name);
    TXNR_Owned<IXNR_BaseInterface> made = Schema().CreateSchemaObject(TXNR_ObjectType::View);
    auto* view = dynamic_cast<TMySQLView*>(made.get());
    view->SetName("v");
    view->SetSQL(item.sql);
    EXPECT_EQ(view->Validate(), item.expected);
  }
  TXNR_Owned<IXNR_BaseInterface> made = Schema().CreateSchemaObject(TXNR_ObjectType::View);
  auto* view = dynamic_cast<TMySQLView*>(made.get());
  view->SetName("v 1");
  view->SetSQL({"SELECT 1"});
  EXPECT_EQ(view->GetDefinitionStatement("CREATE"), "CREATE VIEW `v 1`\r\n AS\r\nSELECT 1");
  EXPECT_TRUE(
      View("v invoker")
          ->GetDefinitionStatement("CREATE")
          .starts_with("CREATE SQL SECURITY INVOKER VIEW `v invoker`\r\n(\r\n `order`,\r\n"));
}

}  // namespace
}  // namespace quelmo
