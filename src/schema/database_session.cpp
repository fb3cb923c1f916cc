/*
 * Creates the database and the schema list of a connection on first demand and keeps them for
 * later calls. GetSchemas needs the database first, because it links the loaded schemas to it, and
 * LoadSchemas is the step a derived session replaces to fill the list. After ReleaseSchemas, the
 * next GetDatabase makes a new database.
 */
#include "schema/database_session.h"

#include "db/connection.h"
#include "foundation/assertion.h"
#include "schema/schema_factory.h"

namespace quelmo {

// The constructor is protected and so out of reach of std::make_shared. A shared_ptr must own the
// session before GetDatabase runs, because weak_from_this gives an empty link otherwise.
std::shared_ptr<TXNR_DatabaseSession> TXNR_DatabaseSession::Create(TXNR_Connection* connection) {
  return std::shared_ptr<TXNR_DatabaseSession>(new TXNR_DatabaseSession(connection));
}

// The list's own destructor tells its listeners and keeps their failures: a destructor cannot
// pass them on.
TXNR_DatabaseSession::~TXNR_DatabaseSession() = default;

std::shared_ptr<IXNR_Database> TXNR_DatabaseSession::GetDatabase() {
  if (database_) return database_;
  Assert(connection_ != nullptr, "Cannot have a session without a connection.");
  auto database = TXNR_SchemaFactory::Instance().CreateDatabase(
      XNR_ConnectionTypeToSchemaType(connection_->GetConnectionType()));
  // A null from the factory is passed on but not remembered, so the next call asks again.
  if (database) {
    database->SetSession(weak_from_this());
    database_ = std::move(database);
  }
  return database_;
}

TXNR_InterfaceList* TXNR_DatabaseSession::GetSchemas() {
  if (schemas_) return schemas_.get();
  Assert(connection_ != nullptr, "Cannot have a session without a connection.");
  const auto database = GetDatabase();
  Assert(database != nullptr, "Make sure to assign a IXNR_Database to the session first.");
  // Set before LoadSchemas runs, because an override reaches the list through SchemaList().
  schemas_ =
      std::make_unique<TXNR_InterfaceList>(TXNR_ObjectType::Schema, TXNR_ListOwnership::Owning);
  LoadSchemas();
  for (int i = 0; i < schemas_->Count(); ++i) {
    auto* schema = Supports<IXNR_Schema>(schemas_->GetItem(i));
    if (!schema) continue;
    // Only gaps are filled, so links that LoadSchemas has set itself are kept.
    if (!schema->GetOwnerObject()) schema->SetOwnerObject(this);
    if (!schema->GetDatabase()) schema->SetDatabase(database);
    if (!schema->GetConnection()) schema->SetConnection(connection_);
  }
  return schemas_.get();
}

bool TXNR_DatabaseSession::HasMultipleSchemas() {
  // Goes through GetSchemas, so the first call may create the database and load the list.
  return GetSchemas()->Count() > 1;
}

void TXNR_DatabaseSession::ReleaseSchemas() {
  if (schemas_) {
    for (int i = 0; i < schemas_->Count(); ++i) {
      IXNR_BaseInterface* item = schemas_->GetItem(i);
      // The removal is announced before the schema is unloaded.
      item->NotifyRemoved();
      if (auto* schema = Supports<IXNR_Schema>(item)) schema->Unload();
    }
  }
  if (database_) database_->Unload();
  database_.reset();
}

void TXNR_DatabaseSession::SessionHook(std::int32_t, const std::string&) {}

void TXNR_DatabaseSession::LoadSchemas() {}

}  // namespace quelmo
