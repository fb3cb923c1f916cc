/*
 * Registers the MySQL schema model and routine parser around each test, opens a schema over the
 * test's database on request, and undoes it all in reverse order.
 */
#include "debugger_schema_test.h"

#include "debugger/mysql/parser/parser_registration.h"
#include "schema/schema_factory.h"

namespace quelmo::test {

void DebuggerSchemaTest::SetUp() {
  DebuggerServerTest::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  RegisterMySQLSchemaType();
  RegisterMySQLRoutineParser();
}

void DebuggerSchemaTest::TearDown() {
  schema_.reset();
  UnregisterMySQLRoutineParser();
  TXNR_SchemaFactory::Instance().Unregister(kDatasourceKindMySQL);
  DebuggerServerTest::TearDown();
}

TMySQLSchema& DebuggerSchemaTest::OpenSchema() {
  // Otherwise the old model would still be alive while its replacement is built.
  schema_.reset();
  schema_ = std::make_unique<TSchemaOnServer>(server_, database_);
  return schema_->Schema();
}

}  // namespace quelmo::test
