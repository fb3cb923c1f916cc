#include "schema/mysql/mysql_database.h"

#include "db/connection.h"
#include "schema/schema_exceptions.h"
#include "schema/schema_factory.h"

namespace quelmo {

void TMySQLDatabase::SetServerVersion(const std::string& version) {
  TXNR_Database::SetServerVersion(version);
  level_ = ServerVersionLevel(version);
}

TXNR_Owned<IXNR_BaseInterface> TMySQLDatabase::CreateDatabaseObject(TXNR_ObjectType type) {
  throw EXNR(ClassName() + ".CreateDatabaseObject not implemented for object type " +
             std::to_string(static_cast<int>(type)) + ".");
}

void TMySQLDatabase::AfterSetSession() {
  TXNR_Connection* connection = SessionConnection();
  if (connection != nullptr && connection->GetConnected()) {
    SetServerVersion(connection->GetServerVersion());
  }
}

void TMySQLDatabase::DoLoadSchemas() {
  TXNR_Connection* connection = SessionConnection();
  if (connection == nullptr) return;
  TXNR_Owned<IXNR_Schema> schema = CreateSchemaForKind(kDatasourceKindMySQL);
  schema->SetDatabase(SelfLink());
  schema->SetConnection(connection);
  GetSchemas()->Add(TXNR_Owned<IXNR_BaseInterface>(schema.release()));
}

}  // namespace quelmo
