// Loading the generic schema's lists on first use, Unload, listeners across Unload, failures
// of the server mid-load, lookups and the metadata access.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "db/cursor.h"
#include "generic_schema_product.h"
#include "schema/schema_search_results.h"

namespace quelmo::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using T = TXNR_ObjectType;

// The getters share one relations load: GetViews fills all the relation lists, so the three
// relation getters after it must leave the "relations" counter at 1, and the repeated
// GetProcedures call must leave its own counter at 1 as well.
TEST_F(GenericSchemaTest, EachListLoadsOnceUntilUnload) {
  EXPECT_THAT(Names(schema->GetViews()), ElementsAre("v1"));
  // The views brought the other relation lists with them; the loader read its own lists.
  EXPECT_THAT(Names(schema->GetTables()), ElementsAre("t1", "t2"));
  EXPECT_THAT(Names(schema->GetTables2()), ElementsAre("sys1"));
  EXPECT_THAT(Names(schema->GetRelations()), ElementsAre("t1", "t2", "v1"));
  EXPECT_THAT(Names(schema->GetProcedures()), ElementsAre("p1", "p2"));
  schema->GetProcedures();
  EXPECT_EQ(schema->loads["relations"], 1);
  EXPECT_EQ(schema->loads["procedures"], 1);
  EXPECT_TRUE(destroyed.empty());

  schema->Unload();
  EXPECT_EQ(destroyed.size(), 6u);  // four relations and two procedures
  EXPECT_THAT(Names(schema->GetRelations()), ElementsAre("t1", "t2", "v1"));
  EXPECT_EQ(schema->loads["relations"], 2);
}

TEST_F(GenericSchemaTest, WithoutConnectionServerListsStayEmptyAndRoutinesLoad) {
  database->use_type = 1;
  for (auto getter : {&IXNR_Schema::GetRelations, &IXNR_Schema::GetIndices,
                      &IXNR_Schema::GetTriggers, &IXNR_Schema::GetConstraints}) {
    // Without a connection these getters give an empty list, neither null nor an error, so a
    // caller can walk the result without a check.
    TXNR_InterfaceList* list = (schema.get()->*getter)();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 0);
  }
  // The product's routine loader runs, and it needs the cursor: that one is refused.
  EXPECT_THROW(schema->GetProcedures(), EAssertionFailed);
  try {
    schema->Getq();
  } catch (const EAssertionFailed& error) {
    EXPECT_STREQ(error.what(),
                 "Cannot use Query (TXNR_Schema.Getq) if \"use type\" is not connected.");
  }
}

TEST_F(GenericSchemaTest, MetadataCursorNeedsDatabaseAndConnection) {
  TGenericTestSchema orphan;
  EXPECT_THROW(orphan.Getq(), EAssertionFailed);  // no database counts as not connected
  // Here the database is still set and only the connection is missing; either gap alone refuses
  // the cursor.
  schema->SetConnection(nullptr);
  EXPECT_THROW(schema->Getq(), EAssertionFailed);
}

TEST_F(GenericSchemaTest, ServerLostMidLoadDropsTheListAndTheNextUseLoads) {
  TEventLog listener;
  // Registered on the list itself, yet the events below show that it also hears the list loaded
  // after Unload. It is taken off at the end because this local goes before the fixture's schema
  // does.
  schema->GetProcedures()->AddListener(&listener);
  schema->Unload();
  listener.events.clear();
  connection->serverLog.clear();
  int rows = 0;
  // The first row passes. On the second the switch is set and the call fails, so the load breaks
  // off with p1 in the list and p2 not yet made.
  schema->on_row = [&] {
    if (++rows < 2) return;
    connection->failServerCalls = true;
    connection->ServerCall("FETCH");
  };
  try {
    schema->GetProcedures();
    FAIL() << "no error";
  } catch (const EDatabaseError& error) {
    EXPECT_EQ(error.ErrorNumber(), 2013);
  }
  // Kind 4 tells of a new list taking over its listeners, 0 of an added object and 3 of the list
  // going, so the listener sees the half load and its end.
  EXPECT_THAT(listener.events, ElementsAre("4:-", "0:p1", "3:-"));
  EXPECT_FALSE(schema->Getq().GetActive());
  EXPECT_THAT(connection->serverLog, ElementsAre(kProceduresSQL));
  // The half-read list went with the object it had read.
  EXPECT_THAT(destroyed, ElementsAre("p2", "p1", "p1"));

  schema->on_row = nullptr;
  connection->failServerCalls = false;
  EXPECT_THAT(Names(schema->GetProcedures()), ElementsAre("p1", "p2"));
  // Three loads: the first, the one that failed and the reload. The counter includes a load that
  // breaks off.
  EXPECT_EQ(schema->loads["procedures"], 3);
  schema->RemoveListListener(&listener);
}

TEST_F(GenericSchemaTest, RelationErrorKeepsNumberAndSqlState) {
  connection->failServerCalls = true;
  try {
    schema->GetTables();
    FAIL() << "no error";
  } catch (const EDatabaseError& error) {
    // The schema puts its own text on the error, hence the substring match, while the server's
    // number and state pass through unchanged.
    EXPECT_THAT(error.what(),
                HasSubstr("Error while fetching metadata information for tables and/or views."));
    EXPECT_EQ(error.ErrorNumber(), 2013);
    EXPECT_EQ(error.SqlState(), "HY000");
  }
  connection->failServerCalls = false;
  // The failure must not leave an empty list behind that counts as loaded; this call reads the
  // relations afresh.
  EXPECT_THAT(Names(schema->GetTables()), ElementsAre("t1", "t2"));
}

TEST_F(GenericSchemaTest, ListenersSurviveUnload) {
  TEventLog list_listener;
  TEventLog schema_listener;
  schema->GetProcedures()->AddListener(&list_listener);
  // A second loaded list, so that the schema-wide listener hears two lists being cleared.
  schema->GetFunctions();
  schema->AddListListener(&schema_listener);

  schema->Unload();
  EXPECT_THAT(list_listener.events, ElementsAre("3:-"));
  EXPECT_EQ(std::count(schema_listener.events.begin(), schema_listener.events.end(), "3:-"), 2);

  schema->GetProcedures();
  EXPECT_THAT(list_listener.events, ElementsAre("3:-", "4:-", "0:p1", "0:p2"));

  // Removal through the schema also reaches a listener that was added to the list directly, so p3
  // leaves its log at four events.
  schema->RemoveListListener(&list_listener);
  schema->GetProcedures()->Add(schema->MakeRoutine(T::Procedure, "p3", ""));
  EXPECT_EQ(list_listener.events.size(), 4u);
  EXPECT_THAT(schema_listener.events.back(), "0:p3");
  schema->RemoveListListener(&schema_listener);
}

TEST_F(GenericSchemaTest, AListenerFailingOnClearedStopsNoListFromGoing) {
  TFailingOnCleared failing;
  schema->GetTables();
  schema->GetProcedures();
  schema->AddListListener(&failing);
  // The listener's exception reaches the caller, but only after all the objects are gone.
  EXPECT_THROW(schema->Unload(), EAssertionFailed);
  EXPECT_EQ(destroyed.size(), 6u);  // four relations and two procedures
  // The reload gives the schema two new objects to free, 6 + 2 = 8. Its destructor meets the same
  // failing listener and has to keep the exception inside.
  schema->GetProcedures();
  schema.reset();  // its owner frees it while the listener still fails
  EXPECT_EQ(destroyed.size(), 8u);
}

TEST_F(GenericSchemaTest, SecondConnectionTakesTheMetadata) {
  schema->GetProcedures();
  std::unique_ptr<TTestConnection> second = NewConnection();
  // The second connection serves f2, so finding that name tells which connection answered.
  SetRows(*second, kFunctionsSQL, {"name", "body"}, {{"f2", ""}});
  schema->SetConnection(second.get());
  connection->serverLog.clear();
  connection.reset();  // the first connection goes; the schema no longer hears it
  EXPECT_THAT(Names(schema->GetFunctions()), ElementsAre("f2"));
  EXPECT_THAT(second->serverLog, ElementsAre(kFunctionsSQL));
  // The connection in use going away leaves the schema without one.
  second.reset();
  EXPECT_EQ(schema->GetConnection(), nullptr);
  // Without this Unload the functions already read would still be served. A new load needs the
  // cursor, and that is refused without a connection.
  schema->Unload();
  EXPECT_THROW(schema->GetFunctions(), EAssertionFailed);
}

TEST_F(GenericSchemaTest, FindsByNameWithoutRegardToCase) {
  EXPECT_EQ(schema->FindObject(T::Procedure, "P2")->GetName(), "p2");
  EXPECT_EQ(schema->FindObject(T::Procedure, "p9"), nullptr);
  EXPECT_EQ(schema
                ->FindConstraint(ConstraintKindBit(TXNR_ConstraintKind::ForeignKey) |
                                     ConstraintKindBit(TXNR_ConstraintKind::Check),
                                 "C1")
                ->GetName(),
            "c1");
  // The text search walks the lists of the product's kinds.
  EXPECT_GE(schema->Search("t2", 0, ObjectTypeBit(T::Table))->ObjectCount(), 1);
  // A kind that the schema keeps no list for fails an assertion; null is the answer for a name
  // that is not found in an existing list.
  try {
    schema->FindObject(T::ComputedField, "x");
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& error) {
    EXPECT_STREQ(error.what(), "TXNR_Schema.GetObjectList: result = nil, aType = 14");
  }
}

TEST_F(GenericSchemaTest, UnloadWhileLoadingOrFromAnotherThreadFails) {
  bool refused = false;
  // The callback runs in the middle of a load. It catches the refusal itself, because an exception
  // leaving it would break off that load.
  schema->on_row = [&] {
    try {
      schema->Unload();
    } catch (const EAssertionFailed&) {
      refused = true;
    }
  };
  schema->GetProcedures();
  EXPECT_TRUE(refused);

  bool other_thread_refused = false;
  schema->on_row = [&] {
    // An exception leaving a thread function ends the program, so it is caught inside. Joining
    // before the callback returns keeps the load in progress throughout and makes the flag's new
    // value visible to this thread.
    std::thread other([&] {
      try {
        schema->GetTriggers();
      } catch (const EAssertionFailed&) {
        other_thread_refused = true;
      }
    });
    other.join();
  };
  // The procedures are loaded by now and would not run the callback again, so another list is
  // used.
  schema->GetFunctions();
  EXPECT_TRUE(other_thread_refused);
}

TEST_F(GenericSchemaTest, UnloadFreesPartsBeforeTheirRelations) {
  auto* t1 = Supports<TRelation>(schema->GetTables()->FindByName("t1", false));
  schema->GetIndices();
  schema->GetTriggers();
  schema->GetConstraints();
  schema->GetPrimaryKeys();
  t1->ListenToSchema();
  ASSERT_EQ(t1->GetIndices()->Count(), 1);
  TEventLog table_listener;
  t1->AddObjectListener(&table_listener);

  schema->Unload();
  // A name missing from the log gets the log's size as its position, which lies after t1, so a
  // part that was not freed fails the check too.
  const auto position = [this](const std::string& name) {
    return std::find(destroyed.begin(), destroyed.end(), name) - destroyed.begin();
  };
  for (const char* part : {"i1", "tr1", "c1", "fk1", "pk_t1"})
    EXPECT_LT(position(part), position("t1"));
  // Object event 0 is the goodbye, and the listener hears nothing else: the parts going first
  // cause no event of the table.
  EXPECT_THAT(table_listener.events, ElementsAre("0:t1"));
  // The table left the schema's listeners when it went: a new event reaches nobody freed.
  schema->GetProcedures()->Add(schema->MakeRoutine(T::Procedure, "p3", ""));
}

}  // namespace
}  // namespace quelmo::test
