// On a real connection the database's metadata reads share the connection with the debugging
// transaction: they must leave that transaction's work to its owner.

#include <gtest/gtest.h>

#include "db/connectivity_factory.h"
#include "db/mysql/mysql_test_support.h"
#include "generic_database_product.h"
#include "schema/schema_factory.h"

namespace quelmo::test {
namespace {

class GenericDatabaseServerTest : public MySQLConnectivityTest {
 protected:
  void SetUp() override {
    MySQLConnectivityTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so it is checked
    // again here. TearDown still runs then, and resetting the empty pointers does nothing.
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterTestDatabaseProduct();
    session_ = std::make_shared<TTestSession>(connection_.get(), kTestDatabaseKind);
    database_ = std::dynamic_pointer_cast<TTestDatabase>(session_->GetDatabase());
    database_->destroyed = &destroyed_;
  }
  void TearDown() override {
    database_.reset();
    session_.reset();
    TXNR_SchemaFactory::Instance().Unregister(kTestDatabaseKind);
    MySQLConnectivityTest::TearDown();
  }

  TDestroyLog destroyed_;
  std::shared_ptr<TTestSession> session_;
  std::shared_ptr<TTestDatabase> database_;
};

TEST_F(GenericDatabaseServerTest, AMetadataReadLeavesTheOpenTransactionToItsOwner) {
  Exec(*connection_, "CREATE TABLE t (id INT) ENGINE=InnoDB");
  std::unique_ptr<TXNR_Transaction> work = XNR_CreateTransaction(*connection_, false);
  work->Start();
  Exec(*connection_, "INSERT INTO t VALUES (1)", work.get());
  // The alias has to be "name", the column ReadJobNames asks for. The single row becomes one job
  // named after the server version.
  database_->jobs_sql = "SELECT VERSION() AS name";
  EXPECT_EQ(Names(database_->GetJobs()),
            (std::vector<std::string>{Scalar(*connection_, "SELECT VERSION()")}));
  database_->Unload();
  work->Rollback();
  // The insert was never committed, so the count is 0 after the rollback. Had the metadata read or
  // Unload committed on the shared connection, the row would have survived and the count would be
  // 1.
  EXPECT_EQ(Scalar(*connection_, "SELECT COUNT(*) FROM t"), "0");
}

TEST_F(GenericDatabaseServerTest, TheServerVersionIsKeptAsTheConnectionReportsIt) {
  // Compared with the server's own answer, so the test holds on whichever server version it runs.
  EXPECT_EQ(database_->GetServerVersion(), Scalar(*connection_, "SELECT VERSION()"));
}

}  // namespace
}  // namespace quelmo::test
