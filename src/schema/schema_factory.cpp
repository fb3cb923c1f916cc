/*
 * Keeps two parallel arrays of creator functions, indexed by datasource kind, and calls the
 * matching one on request. The free functions at the end forward to the single shared instance. A
 * kind must be registered before an object of it is created.
 */
#include "schema/schema_factory.h"

#include "foundation/assertion.h"
#include "schema/schema_container_interfaces.h"

namespace quelmo {

namespace {

// The kind serves directly as the array index, so each access to the two arrays goes through this
// check.
std::size_t SlotOf(TXNR_DatasourceKind kind) {
  Assert(kind < kDatasourceKindCount);
  return kind;
}

}  // namespace

TXNR_SchemaFactory& TXNR_SchemaFactory::Instance() {
  // Holds only creator functions, so nothing needs an orderly shutdown.
  static TXNR_SchemaFactory factory;
  return factory;
}

TXNR_DatasourceKind TXNR_SchemaFactory::Register(TXNR_DatasourceKind kind,
                                                 TSchemaCreator schema_creator,
                                                 TDatabaseCreator database_creator) {
  // The slot is checked before either store, so a bad kind leaves both arrays as they were.
  const std::size_t slot = SlotOf(kind);
  schema_creators_[slot] = std::move(schema_creator);
  database_creators_[slot] = std::move(database_creator);
  return kind;
}

void TXNR_SchemaFactory::Unregister(TXNR_DatasourceKind kind) {
  // Empty functions test as false, so afterwards HasDatabase answers false and both create calls
  // fail their assertion.
  Register(kind, {}, {});
}

TXNR_Owned<IXNR_Schema> TXNR_SchemaFactory::CreateSchema(TXNR_DatasourceKind kind) const {
  const auto& creator = schema_creators_[SlotOf(kind)];
  // Calling an empty std::function would throw std::bad_function_call; the assertion stops an
  // unregistered kind before that.
  Assert(static_cast<bool>(creator));
  return creator();
}

std::shared_ptr<IXNR_Database> TXNR_SchemaFactory::CreateDatabase(TXNR_DatasourceKind kind) const {
  const auto& creator = database_creators_[SlotOf(kind)];
  Assert(static_cast<bool>(creator));
  return creator();
}

bool TXNR_SchemaFactory::HasDatabase(TXNR_DatasourceKind kind) const {
  // Lets a caller ask first, as CreateDatabase asserts when the slot is empty.
  return static_cast<bool>(database_creators_[SlotOf(kind)]);
}

TXNR_DatasourceKind RegisterSchemaType(TXNR_DatasourceKind kind,
                                       TXNR_SchemaFactory::TSchemaCreator schema_creator,
                                       TXNR_SchemaFactory::TDatabaseCreator database_creator) {
  return TXNR_SchemaFactory::Instance().Register(kind, std::move(schema_creator),
                                                 std::move(database_creator));
}

TXNR_Owned<IXNR_Schema> CreateSchemaForKind(TXNR_DatasourceKind kind) {
  return TXNR_SchemaFactory::Instance().CreateSchema(kind);
}

std::shared_ptr<IXNR_Database> CreateDatabaseForKind(TXNR_DatasourceKind kind) {
  return TXNR_SchemaFactory::Instance().CreateDatabase(kind);
}

}  // namespace quelmo
