/*
 * Follows a TXNR_DatabaseSession from its creation to its release, with a test connection in place
 * of a server. Each test registers a function under the schema type of the test connection; the
 * session calls it when it first needs a database, then links itself to the result. The registry
 * is shared by the whole process, so each test takes its entry out again at the end. The order
 * matters: connection first, then a database, then schemas.
 */
#include "schema/database_session.h"

#include <gtest/gtest.h>

#include <string>

#include "db/support/test_connectivity.h"
#include "foundation/assertion.h"
#include "generic_database_product.h"
#include "schema/schema_exceptions.h"
#include "schema/schema_factory.h"

namespace quelmo {
namespace {

// Runs the action and gives the message of the assertion it raised. The fallback text makes a
// missing assertion show up as an unequal string; other exceptions pass through and fail the test.
std::string AssertionOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EAssertionFailed& error) {
    return error.what();
  }
  return "no assertion";
}

TEST(DatabaseSessionTest, SchemasNeedAConnectionAndADatabase) {
  TTestConnection connection;
  const TXNR_DatasourceKind kind = XNR_ConnectionTypeToSchemaType(kTestConnectionType);
  // The registered function returns a null pointer, so the session has a connection but still gets
  // no database.
  RegisterSchemaType(kind, nullptr, [] { return std::shared_ptr<IXNR_Database>(); });
  const auto session = TXNR_DatabaseSession::Create(nullptr);
  EXPECT_EQ(AssertionOf([&] { session->GetSchemas(); }),
            "Cannot have a session without a connection.");
  session->SetConnection(&connection);
  EXPECT_EQ(AssertionOf([&] { session->GetSchemas(); }),
            "Make sure to assign a IXNR_Database to the session first.");
  // Nothing was made, so there is nothing to unload.
  session->ReleaseSchemas();
  TXNR_SchemaFactory::Instance().Unregister(kind);
}

// The listener fails while the session is being taken down. Reaching the end is the proof: an
// exception leaving a destructor would end the process. The listener is declared before the
// session and so outlives it.
TEST(DatabaseSessionTest, TheLastHolderFreesTheSessionPastAFailingListener) {
  TTestConnection connection;
  const TXNR_DatasourceKind kind = XNR_ConnectionTypeToSchemaType(kTestConnectionType);
  RegisterSchemaType(kind, nullptr, [] { return std::make_shared<test::TTestDatabase>(); });
  test::TFailingOnCleared failing;
  auto session = TXNR_DatabaseSession::Create(&connection);
  session->GetSchemas()->AddListener(&failing);
  session->ReleaseSchemas();
  session.reset();
  TXNR_SchemaFactory::Instance().Unregister(kind);
}

// A database whose first sessions fail to take, as when the server cannot be asked.
class TFailingSessionDatabase : public test::TTestDatabase {
 public:
  explicit TFailingSessionDatabase(int& failures_left) : failures_left_(failures_left) {}

 protected:
  // Fails as long as the counter is above zero and counts down each time; after that it behaves
  // like its base class.
  void AfterSetSession() override {
    if (failures_left_ > 0) {
      --failures_left_;
      throw EXNR("Lost connection to server during query");
    }
    TTestDatabase::AfterSetSession();
  }

 private:
  // Refers to the test's counter, because each attempt makes a new database and a count kept
  // inside it would start over.
  int& failures_left_;
};

TEST(DatabaseSessionTest, ADatabaseThatFailedToTakeTheSessionIsMadeAgainNextTime) {
  TTestConnection connection;
  const TXNR_DatasourceKind kind = XNR_ConnectionTypeToSchemaType(kTestConnectionType);
  int failures_left = 2;
  int made = 0;
  RegisterSchemaType(kind, nullptr, [&] {
    ++made;
    return std::make_shared<TFailingSessionDatabase>(failures_left);
  });
  const auto session = TXNR_DatabaseSession::Create(&connection);
  // With two failures set, the first two calls throw and the third succeeds, so three databases
  // are made. A database that did not take the session must not be kept, or the next call would
  // return it half linked.
  EXPECT_THROW(session->GetDatabase(), EXNR);
  EXPECT_THROW(session->GetDatabase(), EXNR);
  const std::shared_ptr<IXNR_Database> database = session->GetDatabase();
  ASSERT_NE(database, nullptr);
  EXPECT_EQ(made, 3);
  // Kept once it took the session, and linked back to it.
  EXPECT_EQ(session->GetDatabase(), database);
  EXPECT_EQ(made, 3);
  EXPECT_EQ(database->GetSession(), session);
  session->ReleaseSchemas();
  // The registered function refers to local variables of this test, so it has to leave the shared
  // registry before they go out of scope.
  TXNR_SchemaFactory::Instance().Unregister(kind);
}

}  // namespace
}  // namespace quelmo
