/*
 * Fills a generic database's lists from rows a test sets beforehand, counting loader calls and
 * raising failures on demand so that tests can see when and how often the base class loads. Job
 * names are read through one helper that opens and closes the metadata cursor; the loaders turn
 * them into jobs. Registration has to come before a session is first asked for its database,
 * because the session obtains it from the factory.
 */
#include "generic_database_product.h"

#include "db/cursor.h"
#include "schema/schema_factory.h"

namespace quelmo::test {

TXNR_Owned<IXNR_BaseInterface> TJob::Clone() {
  TXNR_Owned<IXNR_BaseInterface> copy = TXNR_DatabaseObject::Clone();
  dynamic_cast<TJob*>(copy.get())->steps = steps;
  return copy;
}

void TJob::Assign(IXNR_BaseInterface* source) {
  // With source equal to this, the copy below would take a list that is already empty, so a
  // self-assignment shows up as lost steps.
  steps.clear();
  TXNR_DatabaseObject::Assign(source);
  if (auto* job = dynamic_cast<TJob*>(source)) steps = job->steps;
}

TDatabaseTestSchema::~TDatabaseTestSchema() {
  if (saw_database_at_end != nullptr) *saw_database_at_end = GetDatabase() != nullptr;
}

TXNR_Owned<TJob> TTestDatabase::MakeJob(const std::string& name, bool is_new) {
  // The log pointer is copied into the job here, so destroyed has to be set before the first load.
  auto job = XNR_MakeOwned<TJob>(destroyed);
  job->BeginLoad();
  job->SetName(name);
  job->SetDatabase(SelfLink());
  job->steps = {"step of " + name};
  job->EndLoad();
  if (is_new) job->MarkNew();
  return job;
}

TXNR_Owned<IXNR_BaseInterface> TTestDatabase::CreateDatabaseObject(TXNR_ObjectType type) {
  if (type != TXNR_ObjectType::Job) throw EXNR("Object type not handled.");
  return MakeJob("", true);
}

void TTestDatabase::AfterSetSession() {
  if (TXNR_Connection* connection = SessionConnection()) {
    version_at_session = connection->GetServerVersion();
    SetServerVersion(version_at_session);
  }
}

IXNR_Schema* TTestDatabase::GetPreferredDefaultSchema() {
  if (preferred_schema < 0) return nullptr;
  return Supports<IXNR_Schema>(GetSchemas()->GetItem(preferred_schema));
}

void TTestDatabase::DoLoadSchemas() {
  ++loads["schemas"];
  // Thrown before any schema is added, and counted down first: with 1, the first load fails and
  // the second succeeds.
  if (fail_schema_loads > 0) {
    --fail_schema_loads;
    throw EXNR("The schemas cannot be read.");
  }
  for (const char* name : {"s1", "mysql"}) {
    auto schema = XNR_MakeOwned<TDatabaseTestSchema>(destroyed);
    schema->BeginLoad();
    schema->SetName(name);
    schema->system = std::string(name) == "mysql";
    schema->saw_database_at_end = saw_database_at_end;
    schema->SetDatabase(SelfLink());
    schema->EndLoad();
    schema->SetConnection(SessionConnection());
    GetSchemas()->Add(TXNR_Owned<IXNR_BaseInterface>(schema.release()));
  }
}

// The callback runs while the cursor is open, so it must not start another metadata read.
void TTestDatabase::ReadJobNames(const std::function<void(const std::string&)>& row) {
  TXNR_Cursor& cursor = Getq();
  cursor.SetSQLText(jobs_sql);
  cursor.Open();
  while (!cursor.GetEof()) {
    row(cursor.FieldAsStringByName("name"));
    cursor.Next();
  }
  CloseMetadataQuery();
}

void TTestDatabase::DoLoadJobs() {
  ++loads["jobs"];
  if (on_jobs_load) on_jobs_load();
  ReadJobNames([this](const std::string& name) { GetJobs()->Add(MakeJob(name)); });
}

void TTestDatabase::DoLoadJob(const std::string& name) {
  ++loads["job:" + name];
  ReadJobNames([&](const std::string& read) {
    // Case matters: with rows j2 and j1, "j1" adds one job and "J1" adds none.
    if (read == name) GetJobs()->Add(MakeJob(name));
  });
}

void TTestDatabase::GetDatabaseObjectNames(TXNR_ObjectType type, TXNR_StringList& names) {
  if (type != TXNR_ObjectType::Job) return;
  ReadJobNames([&names](const std::string& name) { names.push_back(name); });
}

void TTestDatabase::DoGetGrantees() {
  // Both grantees go in before the failure, so a failed fill leaves a partly filled list for the
  // base to drop.
  for (const char* name : {"g1", "g2"}) AddGrantee(MakeJob(name));
  if (fail_grantee_fills > 0) {
    --fail_grantee_fills;
    throw EXNR("The grantees cannot be read.");
  }
}

std::shared_ptr<IXNR_Database> TTestSession::GetDatabase() {
  if (!database_) {
    // Stored before SetSession, so a GetDatabase call from the session hook gets this same object.
    // The weak pointer needs a session owned by a shared_ptr and avoids an ownership cycle.
    database_ = CreateDatabaseForKind(kind_);
    database_->SetSession(weak_from_this());
  }
  return database_;
}

void RegisterTestDatabaseProduct() {
  RegisterSchemaType(
      kTestDatabaseKind, [] { return XNR_MakeOwned<TDatabaseTestSchema>(); },
      [] { return std::make_shared<TTestDatabase>(); });
}

void GenericDatabaseTest::SetUp() {
  TestProductFixture::SetUp();
  RegisterTestDatabaseProduct();
  connection = NewConnection();
  SetSchemaProductRows(*connection);
  SetRows(*connection, kJobsSQL, {"name"}, {{"j2"}, {"j1"}});
  session = std::make_shared<TTestSession>(connection.get(), kTestDatabaseKind);
  database = std::dynamic_pointer_cast<TTestDatabase>(session->GetDatabase());
  ASSERT_NE(database, nullptr);
  database->destroyed = &destroyed;
}

void GenericDatabaseTest::TearDown() {
  // The session holds the other reference to the database and a raw connection pointer, so the
  // connection goes last.
  database.reset();
  session.reset();
  connection.reset();
  TXNR_SchemaFactory::Instance().Unregister(kTestDatabaseKind);
  TestProductFixture::TearDown();
}

}  // namespace quelmo::test
