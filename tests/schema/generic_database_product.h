#pragma once

// An in-memory product on the generic database: jobs (database-level objects) read through
// the database's metadata cursor from the in-memory connectivity, two schemas of the generic
// schema's test product (the second a system schema), and a small session that holds the
// connection and makes the database through the schema factory.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "generic_schema_product.h"
#include "schema/database_object.h"
#include "schema/generic_database.h"
#include "schema/schema_exceptions.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo::test {

// The datasource kind the test product registers with the schema factory.
inline constexpr TXNR_DatasourceKind kTestDatabaseKind = 3;
// Rows: name.
inline constexpr const char* kJobsSQL = "SELECT jobs";

// A job with steps of its own. Its Assign empties its steps before copying the source's, as a
// product's Assign may; its destruction is logged.
class TJob : public TXNR_DatabaseObject, public virtual IXNR_Job {
 public:
  explicit TJob(TDestroyLog* log = nullptr) : log_(log) {}
  ~TJob() override {
    if (log_ != nullptr) log_->push_back(GetName());
  }
  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::Job; }
  TXNR_Owned<IXNR_BaseInterface> Clone() override;
  void Assign(IXNR_BaseInterface* source) override;

  std::vector<std::string> steps;

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TJob>(log_);
  }

 private:
  TDestroyLog* log_;
};

// A schema of the generic test product that may be a system schema; it notes whether its
// database was still reachable when it was freed.
class TDatabaseTestSchema : public TGenericTestSchema {
 public:
  using TGenericTestSchema::TGenericTestSchema;
  ~TDatabaseTestSchema() override;
  bool IsSystemSchema() override { return system; }

  bool system = false;
  // Set at destruction: whether GetDatabase still answered a database.
  bool* saw_database_at_end = nullptr;
};

class TTestDatabase : public TXNR_Database {
 public:
  // Calls per loader: "schemas", "jobs", "job:<name>".
  std::map<std::string, int> loads;
  // Where the database's schemas, jobs and grantees log their destruction; it must outlive the
  // database (the base frees them after this class's members are gone).
  TDestroyLog* destroyed = nullptr;
  // Failures the next call of that filler raises, counted down.
  int fail_schema_loads = 0;
  int fail_grantee_fills = 0;
  // Index of the schema GetPreferredDefaultSchema answers; -1 for none.
  int preferred_schema = -1;
  // Runs while the jobs loader is inside the database.
  std::function<void()> on_jobs_load;
  // The statement the jobs are read with (rows: name).
  std::string jobs_sql = kJobsSQL;
  // What AfterSetSession saw of the session's connection.
  std::string version_at_session;
  bool* saw_database_at_end = nullptr;

  bool SupportsDatabaseObjectType(TXNR_ObjectType type) override {
    return type == TXNR_ObjectType::Job;
  }
  TXNR_Owned<IXNR_BaseInterface> CreateDatabaseObject(TXNR_ObjectType type) override;
  void GetDatabaseObjectNames(TXNR_ObjectType type, TXNR_StringList& names) override;

  // A new job of this database, as the loaders make it (clean), or new.
  TXNR_Owned<TJob> MakeJob(const std::string& name, bool is_new = false);

  using TXNR_Database::CloseMetadataQuery;
  using TXNR_Database::Getq;

 protected:
  void AfterSetSession() override;
  IXNR_Schema* GetPreferredDefaultSchema() override;
  void DoLoadSchemas() override;
  void DoLoadJobs() override;
  void DoLoadJob(const std::string& name) override;
  void DoGetGrantees() override;

 private:
  void ReadJobNames(const std::function<void(const std::string&)>& row);
};

// A session holding a connection (not owned) that makes its database through the schema
// factory on first use and sets itself as the database's session.
class TTestSession : public IXNR_DatabaseSession,
                     public std::enable_shared_from_this<TTestSession> {
 public:
  TTestSession(TXNR_Connection* connection, TXNR_DatasourceKind kind)
      : connection_(connection), kind_(kind) {}

  TXNR_Connection* GetConnection() override { return connection_; }
  void SetConnection(TXNR_Connection* connection) override { connection_ = connection; }
  TXNR_InterfaceList* GetSchemas() override { return GetDatabase()->GetSchemas(); }
  std::shared_ptr<IXNR_Database> GetDatabase() override;
  bool HasMultipleSchemas() override { return false; }
  void ReleaseSchemas() override {}

 private:
  TXNR_Connection* connection_;
  TXNR_DatasourceKind kind_;
  std::shared_ptr<IXNR_Database> database_;
};

// Registers the test schema and database with the schema factory for kTestDatabaseKind.
void RegisterTestDatabaseProduct();

// A database of the test product on the in-memory connectivity, reached through a session,
// with rows for the schema product's lists and jobs j1 and j2.
class GenericDatabaseTest : public TestProductFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  TXNR_InterfaceList* Jobs() { return database->GetJobs(); }

  TDestroyLog destroyed;
  std::unique_ptr<TTestConnection> connection;
  std::shared_ptr<TTestSession> session;
  std::shared_ptr<TTestDatabase> database;
};

}  // namespace quelmo::test
