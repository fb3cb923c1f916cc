#pragma once

// The MySQL database of a session: its one schema (the connection's database) and the
// version level of the connected server, which the schema's feature gates ask for.

#include <string>

#include "schema/generic_database.h"
#include "schema/mysql/mysql_interfaces.h"

namespace quelmo {

class TMySQLDatabase : public TXNR_Database, public virtual IMySQLDatabase {
 public:
  // Stores the text and the level it gives.
  void SetServerVersion(const std::string& version) override;
  TMySQLServerVersion GetServerVersionLevel() override { return level_; }
  // Events are not listed yet: no database-level kinds and no names.
  bool SupportsDatabaseObjectType(TXNR_ObjectType) override { return false; }
  TXNR_Owned<IXNR_BaseInterface> CreateDatabaseObject(TXNR_ObjectType type) override;
  void GetDatabaseObjectNames(TXNR_ObjectType, TXNR_StringList&) override {}

 protected:
  std::string ClassName() const override { return "TMySQLDatabase"; }
  // The server version of the session's connection.
  void AfterSetSession() override;
  // One schema for the connection's database, on the session's connection.
  void DoLoadSchemas() override;

 private:
  // Every gate is open until a session says otherwise.
  TMySQLServerVersion level_ = TMySQLServerVersion::V6;
};

}  // namespace quelmo
