/*
 * Checks the registry that makes schemas and databases from a kind number, the mapping from kinds
 * to keyword files, and the order by text built from a primary key. A creator has to be registered
 * before CreateSchemaForKind or CreateDatabaseForKind can use it. The factory is a single shared
 * instance, so the fixture unregisters every kind after its test.
 */
#include "schema/schema_factory.h"

#include <gtest/gtest.h>

#include "foundation/assertion.h"
#include "foundation/datasource_keyword_files.h"
#include "schema/order_by_clause.h"
#include "search_test_product.h"

namespace quelmo::test {
namespace {

class SchemaFactoryTest : public ::testing::Test {
 protected:
  // This covers kinds the test never registered too, so Unregister has to accept a kind with
  // nothing behind it.
  void TearDown() override {
    for (int kind = 0; kind < kDatasourceKindCount; ++kind) {
      TXNR_SchemaFactory::Instance().Unregister(static_cast<TXNR_DatasourceKind>(kind));
    }
  }
};

TEST_F(SchemaFactoryTest, CreatesThroughTheRegisteredKindOnly) {
  int databases_made = 0;
  EXPECT_EQ(RegisterSchemaType(
                kDatasourceKindMySQL, [] { return TXNR_Owned<IXNR_Schema>(new TProductSchema()); },
                [&databases_made] {
                  ++databases_made;
                  return std::shared_ptr<IXNR_Database>();
                }),
            kDatasourceKindMySQL);

  TXNR_Owned<IXNR_Schema> schema = CreateSchemaForKind(kDatasourceKindMySQL);
  ASSERT_NE(schema, nullptr);
  EXPECT_EQ(schema->GetSchemaType(), kDatasourceKindMySQL);
  // schema is still alive here, so a new object cannot have the same address.
  EXPECT_NE(CreateSchemaForKind(kDatasourceKindMySQL), schema);  // a new one each time
  // The creator returns an empty pointer, so the counter is what shows that it ran.
  CreateDatabaseForKind(kDatasourceKindMySQL);
  EXPECT_EQ(databases_made, 1);
  EXPECT_TRUE(TXNR_SchemaFactory::Instance().HasDatabase(kDatasourceKindMySQL));
  EXPECT_FALSE(TXNR_SchemaFactory::Instance().HasDatabase(3));

  // 0 and 3 are kinds without a creator, while 11 lies past the last of the kinds 0 to 10.
  EXPECT_THROW(CreateSchemaForKind(0), EAssertionFailed);
  EXPECT_THROW(CreateDatabaseForKind(3), EAssertionFailed);
  EXPECT_THROW(CreateSchemaForKind(11), EAssertionFailed);
  EXPECT_THROW(RegisterSchemaType(11, {}, {}), EAssertionFailed);

  TXNR_SchemaFactory::Instance().Unregister(kDatasourceKindMySQL);
  EXPECT_THROW(CreateSchemaForKind(kDatasourceKindMySQL), EAssertionFailed);
  EXPECT_FALSE(TXNR_SchemaFactory::Instance().HasDatabase(kDatasourceKindMySQL));
}

TEST(DatasourceKindTest, KeywordFilesAndConnectivityIds) {
  const char* files[] = {"kw_sql.txt",   "kw_interbase.txt", "kw_sql.txt",   "kw_firebird.txt",
                         "kw_mssql.txt", "kw_mimer.txt",     "kw_mysql.txt", "kw_oracle.txt",
                         "kw_nexus.txt", "kw_sybasa.txt",    "kw_pgsql.txt"};
  for (int kind = 0; kind < kDatasourceKindCount; ++kind) {
    EXPECT_EQ(DatasourceKindKeywordFile(static_cast<std::uint8_t>(kind)), files[kind]);
  }
  // Past the end the answer is an empty name, where the factory throws.
  EXPECT_EQ(DatasourceKindKeywordFile(11), "");
  // The MySQL connectivity id leads to the MySQL kind and its keyword file.
  EXPECT_EQ(DatasourceKindKeywordFile(XNR_ConnectionTypeToSchemaType(ctMySQL)), "kw_mysql.txt");
}

TEST(OrderByClauseTest, PrimaryKeyColumnsInKeyOrder) {
  auto table = XNR_MakeOwned<TProductRelation>("orders", TXNR_ObjectType::Table);
  table->AddColumn(XNR_MakeOwned<TProductColumn>("id", 1));
  table->AddColumn(XNR_MakeOwned<TProductColumn>("line no", 2));
  table->AddColumn(XNR_MakeOwned<TProductColumn>("amount", 3));
  EXPECT_EQ(GetOrderByClause(table.get(), false), "");  // no key

  // SetPrimaryKey takes column positions from 0, so {1, 0} puts line no before id although id was
  // added first.
  table->SetPrimaryKey({1, 0});
  EXPECT_EQ(GetOrderByClause(table.get(), false), "order by\n\r  `line no`, `id`");
  EXPECT_EQ(GetOrderByClause(table.get(), true), "order by\n\r  `line no` DESC, `id` DESC");

  auto view = XNR_MakeOwned<TProductObject>("v", TXNR_ObjectType::View);
  EXPECT_EQ(GetOrderByClause(view.get(), true), "");
  EXPECT_EQ(GetOrderByClause(nullptr, true), "");
}

}  // namespace
}  // namespace quelmo::test
