#include "schema/database_session.h"

#include <gtest/gtest.h>

#include <string>

#include "db/support/test_connectivity.h"
#include "foundation/assertion.h"
#include "generic_database_product.h"
#include "schema/schema_factory.h"

namespace quelmo {
namespace {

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

}  // namespace
}  // namespace quelmo
