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
#include "schema/mysql/mysql_index.h"
#include "schema/mysql/mysql_table.h"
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
      : MySQLScriptSchemaTest({QUELMO_SCHEMA_FIXTURES "/keys_schema.sql",
                               "ix#v@w'q\"b`x \xC3\x9C", SourceSchema(), "ix_other", OtherSchema(),
                               CopySchema()}) {}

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

  // Names are quoted as the application quotes them, with its reserved words.
  test::ShippedKeywordFolder keywords_;
};

class MySQLKeysRoundTripTest : public MySQLKeysServerTest,
                               public ::testing::WithParamInterface<test::ModeCase> {};

// The schema's lists are loaded under the mode; the copy is made on the same connection.
TEST_P(MySQLKeysRoundTripTest, DDLMakesTheSameObjectsInACopy) {
  SetMode(GetParam().sql_mode);
  std::vector<std::string> statements;
  TXNR_InterfaceList* tables = Schema().GetTables();
  for (int i = 0; i < tables->Count(); ++i) {
    for (const std::string& statement :
         Statements(dynamic_cast<TMySQLTable*>(tables->GetItem(i)), kDDLCreate)) {
      statements.push_back(statement);
    }
  }
  TXNR_InterfaceList* indices = Schema().GetIndices();
  for (int i = 0; i < indices->Count(); ++i) {
    for (const std::string& statement :
         Statements(Supports<IXNR_DDLSource>(indices->GetItem(i)), kDDLCreate | kDDLTerminator)) {
      statements.push_back(statement);
    }
  }
  Run("CREATE DATABASE " + XNR_BackquoteName(CopySchema()));
  Run("USE " + XNR_BackquoteName(CopySchema()));
  RunAll(statements);
  EXPECT_EQ(Statistics(CopySchema()), Statistics(SourceSchema()));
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
  const std::string engines = "FULLTEXT index only supported for tables of type MyISAM, Aria or InnoDB.";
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

}  // namespace
}  // namespace quelmo
