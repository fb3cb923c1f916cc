#pragma once

// The MySQL database of a session: its one schema (the connection's database), the version of
// the connected server, which the schema's feature gates ask for, and the server's storage
// engines. Every read goes through the passive metadata transaction: the debugging transaction
// on the same connection is never committed, rolled back or started by it.

#include <optional>
#include <string>
#include <vector>

#include "schema/generic_database.h"
#include "schema/mysql/mysql_interfaces.h"
#include "schema/mysql/mysql_metadata_rows.h"

namespace quelmo {

class TMySQLDatabase : public TXNR_Database, public virtual IMySQLDatabase {
 public:
  // Stores the text; the level becomes that of the level text ("4" to "6"). Any other text
  // fails an assertion and keeps the level.
  void SetServerVersion(const std::string& version) override;
  TMySQLServerVersion GetServerVersionLevel() override { return level_; }
  const std::vector<TMySQLStorageEngine>& GetStorageEngines() override;
  const TMySQLStorageEngine* GetDefaultStorageEngine() override;
  bool IsMariaDB() override { return is_mariadb_; }
  int GetServerVersionNumber() override { return version_number_; }

  // Events are the one database-level kind: those of the connection's database.
  bool SupportsDatabaseObjectType(TXNR_ObjectType type) override {
    return type == TXNR_ObjectType::Job;
  }
  TXNR_Owned<IXNR_BaseInterface> CreateDatabaseObject(TXNR_ObjectType type) override;
  void GetDatabaseObjectNames(TXNR_ObjectType type, TXNR_StringList& names) override;

 protected:
  std::string ClassName() const override { return "TMySQLDatabase"; }
  // The level, kind and number of the connected server; then the connected database's
  // default character set as this database's name.
  void AfterSetSession() override;
  // One schema for the connection's database, on the session's connection.
  void DoLoadSchemas() override;
  // The events of the schema, in one statement; their texts are read when first needed.
  void DoLoadJobs() override { LoadEvents({}); }
  void DoLoadJob(const std::string& name) override { LoadEvents(name); }
  // No product here provides server users to copy.
  void DoGetGrantees() override {}

 private:
  std::vector<TMySQLStorageEngine> ReadStorageEngines();
  // All events, or the one named so (exact).
  void LoadEvents(const std::string& name);
  // Runs the statement on the metadata cursor and reads all its rows.
  TMetadataRows Rows(const std::string& sql);

  // Every gate is open until a session says otherwise.
  TMySQLServerVersion level_ = TMySQLServerVersion::V6;
  bool is_mariadb_ = false;
  int version_number_ = 0;
  std::optional<std::vector<TMySQLStorageEngine>> engines_;
};

// The creators the schema factory holds for MySQL.
TXNR_Owned<IXNR_Schema> CreateMySQLSchema();
std::shared_ptr<IXNR_Database> CreateMySQLDatabase();

// The version number of a server version text ("10.11.19-MariaDB" gives 101119); 0 when the
// text does not start with a version.
int ServerVersionNumber(std::string_view version_text);

}  // namespace quelmo
