// The generic database over the in-memory test product: schemas and the default schema, lists
// made on first use and after Unload, forwarded list events, changes to listed objects, and
// what the database leaves behind when it or its connection goes.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "generic_database_product.h"
#include "schema/interface_list_functions.h"

namespace quelmo::test {
namespace {

std::vector<std::string> SchemaNames(TXNR_InterfaceList* list) {
  return Names(list);
}

// Records list events as "who:kind:name" in one shared log, to show the order of delivery.
class TNamedListener : public IXNR_ListListener {
 public:
  TNamedListener(std::string who, std::vector<std::string>& log)
      : who_(std::move(who)), log_(log) {}
  void ListChanged(const IXNR_ListEvent& event) override {
    // An event about the whole list has no item and is logged with "-". Adding j3 gives "a:0:j3"
    // for listener a, while an unload gives "a:3:-".
    log_.push_back(who_ + ":" + std::to_string(static_cast<int>(event.GetKind())) + ":" +
                   (event.GetItem() ? event.GetItem()->GetName() : "-"));
  }

 private:
  std::string who_;
  std::vector<std::string>& log_;
};

TEST_F(GenericDatabaseTest, SchemasLoadOnceAndTheDefaultSchemaStaysTheFirst) {
  TXNR_InterfaceList* schemas = database->GetSchemas();
  EXPECT_EQ(database->GetSchemas(), schemas);
  EXPECT_EQ(database->loads["schemas"], 1);
  EXPECT_EQ(SchemaNames(schemas), (std::vector<std::string>{"s1", "mysql"}));
  IXNR_Schema* first = Supports<IXNR_Schema>(schemas->GetItem(0));
  EXPECT_EQ(database->GetDefaultSchema(), first);
  // The swap puts mysql at index 0. The same pointer must still come back, so the default is
  // remembered and not looked up again by position.
  schemas->Exchange(0, 1);
  EXPECT_EQ(database->GetDefaultSchema(), first);
  // The schemas reach the database through their weak link.
  EXPECT_EQ(first->GetDatabase().get(), static_cast<IXNR_Database*>(database.get()));
}

TEST_F(GenericDatabaseTest, APreferredDefaultSchemaWins) {
  // Index 1 is mysql, which is second in the list and a system schema, so the preference has to
  // override both the order and the system flag. It is set before the default is first asked for.
  database->preferred_schema = 1;
  EXPECT_EQ(database->GetDefaultSchema()->GetName(), "mysql");
}

TEST_F(GenericDatabaseTest, AFailedSchemaLoadLeavesNoListAndTheNextCallLoads) {
  database->fail_schema_loads = 1;
  EXPECT_THROW(database->GetSchemas(), EXNR);
  // Asking for the default schema triggers the second load. The failed attempt was counted too,
  // which gives 2 below.
  EXPECT_EQ(database->GetDefaultSchema()->GetName(), "s1");
  EXPECT_EQ(database->loads["schemas"], 2);
}

TEST_F(GenericDatabaseTest, AllSchemaObjectsComeFromTheSchemasThatAreNotSystemSchemas) {
  const std::unique_ptr<TXNR_InterfaceList> procedures =
      database->GetAllSchemaObjects(TXNR_ObjectType::Procedure);
  IXNR_Schema* s1 = database->GetDefaultSchema();
  ASSERT_EQ(procedures->Count(), s1->GetProcedures()->Count());
  for (int i = 0; i < procedures->Count(); ++i) {
    // Pointers are compared, not names: the combined list has to refer to the schema's own
    // procedures and not to clones.
    EXPECT_EQ(procedures->GetItem(i), s1->GetProcedures()->GetItem(i));
  }
  // The combined list is freed at the end of this test while s1 still holds the same procedures;
  // an owning list would free them a second time.
  EXPECT_FALSE(procedures->IsOwning());
}

TEST_F(GenericDatabaseTest, ConstraintsOfOneKind) {
  // The key is assembled by hand with its schema, its relation and the relation's name, then
  // marked new, since it does not come from the server's rows.
  auto* s1 = dynamic_cast<TDatabaseTestSchema*>(database->GetDefaultSchema());
  auto key = XNR_MakeOwned<TPrimaryKey>(nullptr);
  key->SetName("pk_new");
  key->SetSchema(s1);
  key->SetRelation(Supports<IXNR_Relation>(s1->GetTables()->FindByName("t1", false)));
  key->SetRelationName("t1");
  key->MarkNew();
  s1->AddSchemaObject(TXNR_Owned<IXNR_SchemaObject>(key.release()));
  const struct {
    TXNR_ConstraintKind kind;
    std::vector<std::string> names;
  } kCases[] = {
      {TXNR_ConstraintKind::PrimaryKey, {"pk_new"}},
      {TXNR_ConstraintKind::ForeignKey, {"fk1", "fk2"}},
      {TXNR_ConstraintKind::Unique, {}},
  };
  for (const auto& c : kCases) {
    // The returned list is a temporary that lives until the end of this statement. That is long
    // enough, because Names hands back strings and not items. Sorting makes the comparison
    // independent of the order in which constraints are collected.
    std::vector<std::string> names = Names(database->GetAllConstraintsOfKind(c.kind).get());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names) << static_cast<int>(c.kind);
  }
}

// The texts are compared character by character, spelling included, so rewording a message in the
// database class breaks this test. Table belongs to schemas and ServerRole has no list here, yet
// both end in the same message.
TEST_F(GenericDatabaseTest, BadKindsRaiseTheirMessagesAndChangeNothing) {
  const struct {
    const char* message;
    std::function<void()> call;
  } kCases[] = {
      {"Unhandled object type in TXNR_Database.GetObjectList.",
       [&] { database->GetObjectList(TXNR_ObjectType::ServerRole); }},
      {"Unhandled object type in TXNR_Database.GetObjectList.",
       [&] { database->GetObjectList(TXNR_ObjectType::Table); }},
      {"Item j9 not found in list",
       [&] {
         // This job belongs to the database but was never added to its list, so the lookup by name
         // fails.
         auto job = database->MakeJob("j9");
         database->ModifyDatabaseObject(job.get());
       }},
      {"Unhandeld object type in TXNR_Database.LoadDatabaseObject (1)",
       [&] { database->LoadDatabaseObject("r", TXNR_ObjectType::Role); }},
      {"Unhandeld object type in TXNR_Database.LoadDatabaseObject (1)",
       [&] { database->LoadDatabaseObject("f", TXNR_ObjectType::LogFile); }},
      {"Assertion failure",
       [&] { database->LoadDatabaseObject("u", TXNR_ObjectType::ServerUser); }},
      {"Unhandled object type in DeleteItemByName.",
       [&] {
         TTestObject table("t1", nullptr, TXNR_ObjectType::Table);
         database->DeleteItemByName(&table);
       }},
  };
  for (const auto& c : kCases) {
    try {
      c.call();
      // ADD_FAILURE records the failure without throwing, so the handler below is not entered and
      // the remaining cases still run.
      ADD_FAILURE() << "no exception for: " << c.message;
    } catch (const std::exception& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  // None of the refused calls may have added or removed a job.
  EXPECT_EQ(Names(Jobs()), (std::vector<std::string>{"j1", "j2"}));
}

TEST_F(GenericDatabaseTest, StringsAreNotSupportedAndAFailingGranteeFillerLeavesNothing) {
  EXPECT_THROW(database->GetStrings(), EXNR);
  EXPECT_TRUE(database->GetStringList2().empty());
  // The filler adds g1 and g2 and then throws, so the base is left with a filled list that it must
  // not keep.
  database->fail_grantee_fills = 1;
  EXPECT_THROW(database->GetGrantees(), EXNR);
  // The copies of the failed fill are gone with their list.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"g1", "g2"}));
  EXPECT_EQ(Names(database->GetGrantees()), (std::vector<std::string>{"g1", "g2"}));
  database->ClearGrantees();
  // Two grantees from the failed fill and two from the cleared list make four.
  EXPECT_EQ(destroyed.size(), 4u);
  EXPECT_EQ(database->GetServerUsers()->Count(), 0);
}

TEST_F(GenericDatabaseTest, TheJobsListLoadsOnceAndItsListenerSurvivesUnload) {
  EXPECT_EQ(Names(Jobs()), (std::vector<std::string>{"j1", "j2"}));  // sorted
  Jobs();
  EXPECT_EQ(database->loads["jobs"], 1);
  TEventLog log;
  Jobs()->AddListener(&log);
  database->Unload();
  // The jobs are freed as j2, j1, although the list shows them sorted as j1, j2.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"j2", "j1"}));
  EXPECT_EQ(Names(Jobs()), (std::vector<std::string>{"j1", "j2"}));
  EXPECT_EQ(database->loads["jobs"], 2);
  // Kept through Unload, given back first, then told of the reload.
  EXPECT_EQ(log.events, (std::vector<std::string>{"3:-", "4:-", "0:j2", "0:j1"}));
  // The log is a local variable, while the database lives until TearDown. A listener left
  // registered would be called after its log is gone.
  database->RemoveListListener(&log);
}

TEST_F(GenericDatabaseTest, DatabaseListenersHearForwardedEventsInOrderOfRegistration) {
  std::vector<std::string> heard;
  TNamedListener a("a", heard);
  TNamedListener b("b", heard);
  database->AddListListener(&a);
  database->AddListListener(&b);
  TXNR_InterfaceList* jobs = Jobs();  // the load itself is not forwarded
  IXNR_BaseInterface* j1 = jobs->GetItem(0);
  database->AddDatabaseObject(database->MakeJob("j3"));
  database->ModifyDatabaseObject(j1);
  // This rename notice is passed on as kind 6. The two that follow, ObjectReloaded and
  // ListenersReassigned, are not passed on: the expected log has eight entries, four kinds for two
  // listeners, and neither of these is among them.
  jobs->NotifyListeners(TXNR_ListEventKind::NameChanged, j1, "old", nullptr);
  jobs->NotifyListeners(TXNR_ListEventKind::ObjectReloaded, j1, "", nullptr);
  jobs->NotifyListeners(TXNR_ListEventKind::ListenersReassigned, nullptr, "", nullptr);
  database->DeleteItemByName(j1);
  EXPECT_EQ(heard, (std::vector<std::string>{"a:0:j3", "b:0:j3", "a:2:j1", "b:2:j1", "a:6:j1",
                                             "b:6:j1", "a:1:j1", "b:1:j1"}));
  heard.clear();
  // With b gone before the unload, a alone hears "3:-".
  database->RemoveListListener(&b);
  database->Unload();
  EXPECT_EQ(heard, (std::vector<std::string>{"a:3:-"}));
  heard.clear();
  // Here b is attached to the jobs list itself and not to the database. RemoveListListener has to
  // find it there as well, otherwise adding j4 would also log "b:0:j4".
  Jobs()->AddListener(&b);
  database->RemoveListListener(&b);
  database->AddDatabaseObject(database->MakeJob("j4"));
  EXPECT_EQ(heard, (std::vector<std::string>{"a:0:j4"}));
  database->RemoveListListener(&a);
}

TEST_F(GenericDatabaseTest, MetadataReadsNeverStartOrEndATransaction) {
  Jobs();
  database->SynchronizeDatabaseObjects(TXNR_ObjectType::Job);
  database->GetDefaultSchema()->GetProcedures();
  // Without this check an empty log would let the loop below pass without testing anything.
  ASSERT_FALSE(connection->serverLog.empty());
  for (const std::string& call : connection->serverLog) {
    // A result of 0 from rfind with position 0 means the call starts with that word, so three
    // results other than 0 mean it is no transaction command.
    EXPECT_TRUE(call.rfind("START", 0) != 0 && call.rfind("COMMIT", 0) != 0 &&
                call.rfind("ROLLBACK", 0) != 0)
        << call;
  }
}

TEST_F(GenericDatabaseTest, ModifyingWithTheListedObjectKeepsItsOwnList) {
  auto* j1 = dynamic_cast<TJob*>(Jobs()->GetItem(0));
  TEventLog log;
  Jobs()->AddListener(&log);
  // Source and listed object are the same job. TJob::Assign clears the steps before copying, so
  // the steps survive only if the database does not assign the job to itself. The change notice
  // still has to be sent.
  database->ModifyDatabaseObject(j1);
  EXPECT_EQ(j1->steps, (std::vector<std::string>{"step of j1"}));
  EXPECT_EQ(log.events, (std::vector<std::string>{"2:j1"}));
  database->RemoveListListener(&log);
}

TEST_F(GenericDatabaseTest, ModifyingWithACloneUpdatesTheListedObject) {
  auto* j1 = dynamic_cast<TJob*>(Jobs()->GetItem(0));
  const TGUID id = j1->GetObjectID();
  TXNR_Owned<IXNR_BaseInterface> copy = j1->Clone();
  dynamic_cast<TJob*>(copy.get())->steps = {"changed"};
  TEventLog log;
  Jobs()->AddListener(&log);
  // The clone is found by its name j1. Its steps move into the listed job, which keeps its address
  // and its object ID, so pointers held elsewhere stay valid.
  database->ModifyDatabaseObject(copy.get());
  EXPECT_EQ(Jobs()->GetItem(0), j1);
  EXPECT_EQ(j1->GetObjectID(), id);
  EXPECT_EQ(j1->steps, (std::vector<std::string>{"changed"}));
  // The notice carries the clone as its other item, so a listener can tell where the new content
  // came from.
  EXPECT_EQ(log.last_other_item, copy.get());
  database->RemoveListListener(&log);
}

TEST_F(GenericDatabaseTest, ADeletedObjectStaysAliveUntilUnload) {
  IXNR_BaseInterface* j1 = Jobs()->GetItem(0);
  TEventLog log;
  Jobs()->AddListener(&log);
  database->DeleteItemByName(j1);
  EXPECT_EQ(log.events, (std::vector<std::string>{"1:j1"}));
  EXPECT_EQ(Names(Jobs()), (std::vector<std::string>{"j2"}));
  EXPECT_TRUE(destroyed.empty());
  // The list drops j1 from its visible items but goes on owning it, which is why the raw pointer
  // can still be used below. Unload is what frees it.
  EXPECT_TRUE(Jobs()->HoldsDiscarded(j1));
  EXPECT_EQ(j1->GetName(), "j1");
  database->RemoveListListener(&log);
  database->Unload();
  EXPECT_EQ(destroyed, (std::vector<std::string>{"j2", "j1"}));
}

TEST_F(GenericDatabaseTest, SynchronizingFollowsTheServersNames) {
  const struct {
    const char* what;
    std::vector<std::string> server;
    std::vector<std::string> listed_after;
    std::vector<std::string> discarded;
  } kCases[] = {
      {"added on the server", {"j1", "j2", "j3"}, {"j1", "j2", "j3"}, {}},
      {"dropped on the server", {"j1"}, {"j1"}, {"j2"}},
      {"renamed only in case", {"J1", "j2"}, {"j2", "J1"}, {"j1"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    database->Unload();
    // Cleared after Unload, because Unload itself logs the jobs of the previous case. What the log
    // holds at the end of a case then comes from synchronising.
    destroyed.clear();
    SetRows(*connection, kJobsSQL, {"name"}, {{"j1"}, {"j2"}});
    Jobs();
    std::vector<std::vector<std::string>> rows;
    for (const std::string& name : c.server) rows.push_back({name});
    SetRows(*connection, kJobsSQL, {"name"}, rows);
    database->SynchronizeDatabaseObjects(TXNR_ObjectType::Job);
    EXPECT_EQ(Names(Jobs()), c.listed_after);
    EXPECT_EQ(Jobs()->DiscardedCount(), static_cast<int>(c.discarded.size()));
    EXPECT_TRUE(destroyed.empty());
  }
}

TEST_F(GenericDatabaseTest, SynchronizingKeepsANewObject) {
  Jobs();
  // The object comes back marked new and without a name. The server's rows hold j1 and j2 alone,
  // so the new mark is what protects j_new from being treated as dropped.
  auto created = database->CreateDatabaseObject(TXNR_ObjectType::Job);
  created->SetName("j_new");
  database->AddDatabaseObject(XNR_OwnedAs<IXNR_DatabaseObject>(created));
  database->SynchronizeDatabaseObjects(TXNR_ObjectType::Job);
  EXPECT_EQ(Names(Jobs()), (std::vector<std::string>{"j1", "j2", "j_new"}));
}

TEST_F(GenericDatabaseTest, TheLastReferenceFreesSchemasAndObjectsAfterTellingThem) {
  // Starts as true, so a false at the end can only have been written by a schema's destructor.
  bool schema_saw_database = true;
  database->saw_database_at_end = &schema_saw_database;
  database->GetDefaultSchema()->GetProcedures();
  TEventLog log;
  Jobs()->GetItem(0)->AddObjectListener(&log);
  const std::weak_ptr<TTestDatabase> watch = database;
  // The session holds the other reference.
  database.reset();
  // This drops the last strong reference. The weak link from the schemas has expired by the time
  // the base frees them, so they no longer reach a database.
  session.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(log.events, (std::vector<std::string>{"0:j1"}));
  EXPECT_FALSE(schema_saw_database);
}

TEST_F(GenericDatabaseTest, AConnectionFreedFirstLeavesMetadataReadsRefused) {
  Jobs();
  connection.reset();
  // The session keeps a raw pointer to the connection just freed, so it has to be cleared before
  // anything reads metadata again.
  session->SetConnection(nullptr);
  try {
    database->SynchronizeDatabaseObjects(TXNR_ObjectType::Job);
    ADD_FAILURE() << "no exception";
  } catch (const EAssertionFailed& error) {
    EXPECT_STREQ(error.what(),
                 "Cannot use Query (TXNR_Database.Getq) if \"use type\" is not connected.");
  }
  // Unloading works without a connection; the reload that follows is what gets refused.
  database->Unload();
  EXPECT_THROW(Jobs(), EAssertionFailed);
  // A new connection gets a new cursor and transaction.
  connection = NewConnection();
  SetRows(*connection, kJobsSQL, {"name"}, {{"j1"}});
  session->SetConnection(connection.get());
  EXPECT_EQ(Names(Jobs()), (std::vector<std::string>{"j1"}));
}

TEST_F(GenericDatabaseTest, AnotherThreadInsideTheDatabaseFailsAnAssertion) {
  std::string other_thread_error;
  database->on_jobs_load = [&] {
    std::thread other([&] {
      // The exception has to be caught inside the thread, since one that leaves a thread function
      // ends the program.
      try {
        database->GetRoles();
      } catch (const EAssertionFailed& error) {
        other_thread_error = error.what();
      }
    });
    // Joining inside the hook keeps the main thread within the jobs load while the other thread
    // calls in. It also makes the message ready to read without a lock.
    other.join();
  };
  Jobs();
  EXPECT_EQ(other_thread_error, "The database is in use by another thread.");
  // Once the load is over, the same call succeeds, so the refusal depended on the overlap and not
  // on roles.
  EXPECT_NE(database->GetRoles(), nullptr);
}

TEST_F(GenericDatabaseTest, TheSessionIsSetBeforeItsHookRuns) {
  EXPECT_EQ(database->GetSession(), session);
  // The hook reads the version through the session's connection, so an empty text here would mean
  // that it ran before the session was set.
  EXPECT_EQ(database->version_at_session, "1.0-test");
  EXPECT_EQ(database->GetServerVersion(), "1.0-test");
  // A version set by hand replaces the reported one and is kept as the whole text, with its prefix
  // and suffix.
  database->SetServerVersion("5.5.5-10.11.19-MariaDB");
  EXPECT_EQ(database->GetServerVersion(), "5.5.5-10.11.19-MariaDB");
}

}  // namespace
}  // namespace quelmo::test
