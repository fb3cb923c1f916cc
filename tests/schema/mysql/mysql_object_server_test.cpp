// An object's metadata reads on the debugging connection leave the debugging transaction as it
// was: its uncommitted work is neither committed nor rolled back by them.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/connectivity_factory.h"
#include "db/cursor.h"
#include "db/mysql/mysql_test_support.h"
#include "mysql_object_samples.h"

namespace quelmo {
namespace {

class MySQLDBObjectServerTest : public test::MySQLConnectivityTest {
 protected:
  void SetUp() override {
    MySQLConnectivityTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    schema_.SetConnection(connection_.get());
    table_.SetSchema(&schema_);
    Exec(*connection_, "CREATE TABLE orders (id INT PRIMARY KEY, note VARCHAR(20)) ENGINE=InnoDB");
  }
  void TearDown() override {
    table_.BeforeDestruction();
    schema_.SetConnection(nullptr);
    MySQLConnectivityTest::TearDown();
  }

  // The rows of orders through the object's cursor, read and closed as the loaders do.
  std::string CountThroughMetadata() {
    TXNR_Cursor& cursor = table_.GetMetadataCursor();
    cursor.SetSQLText("SELECT COUNT(*) AS n FROM " + database_ + ".orders");
    cursor.Open();
    std::string count = cursor.FieldAsStringByName("n");
    cursor.Close();
    schema_.CloseMetadataQuery();
    return count;
  }

  test::TSampleMySQLSchema schema_;
  test::TSampleMySQLDBObject table_{TXNR_ObjectType::Table};
};

TEST_F(MySQLDBObjectServerTest, MetadataReadsKeepTheDebuggingTransactionOpen) {
  std::unique_ptr<TXNR_Transaction> debugging = XNR_CreateTransaction(*connection_, false);
  debugging->Start();
  Exec(*connection_, "INSERT INTO orders VALUES (1, 'pending')", debugging.get());

  EXPECT_EQ(CountThroughMetadata(), "1");  // the same session sees its own work
  EXPECT_EQ(CountThroughMetadata(), "1");
  EXPECT_EQ(Scalar(*connection_, "SELECT @@in_transaction"), "1");
  // Another session does not: nothing was committed.
  EXPECT_EQ(QueryCell("SELECT COUNT(*) FROM orders"), "0");

  debugging->Rollback();
  EXPECT_EQ(CountThroughMetadata(), "0");
}

TEST_F(MySQLDBObjectServerTest, MetadataReadsStartNoTransaction) {
  CountThroughMetadata();
  EXPECT_EQ(Scalar(*connection_, "SELECT @@in_transaction"), "0");
}

}  // namespace
}  // namespace quelmo
