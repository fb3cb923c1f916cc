// Changing the generic schema's lists: removing with the cascades, reloading, synchronising
// with the server, renaming, adding and releasing; nothing is freed before Unload.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "generic_schema_product.h"
#include "schema/schema_exceptions.h"

namespace quelmo::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;
using T = TXNR_ObjectType;

// Index names are qualified by their relation, as in "t1.i1"; tables, triggers and constraints go
// by their plain name. A missing item is recorded as a failure and returned as null.
IXNR_BaseInterface* Listed(TXNR_InterfaceList* list, const std::string& unique_name) {
  IXNR_BaseInterface* item = list->FindByName(unique_name, false);
  EXPECT_NE(item, nullptr) << unique_name;
  return item;
}

class GenericSchemaMaintenanceTest : public GenericSchemaTest {
 protected:
  // Loads the lists up front, so that a cascade has listed parts to work on and tests can fetch
  // those parts before the change.
  void LoadAll() {
    schema->GetRelations();
    schema->GetIndices();
    schema->GetTriggers();
    schema->GetConstraints();
    schema->GetPrimaryKeys();
  }
  // Counts how often an object of this name was destroyed, not how often it is listed. A result of
  // 1 after Unload shows that an object held by several lists was freed exactly once.
  int Count(const std::string& name) {
    return static_cast<int>(std::count(destroyed.begin(), destroyed.end(), name));
  }
};

TEST_F(GenericSchemaMaintenanceTest, DeletingATableDiscardsItsPartsAndFreesNothing) {
  LoadAll();
  TXNR_InterfaceList* tables = schema->GetTables();
  IXNR_BaseInterface* t1 = Listed(tables, "t1");
  TEventLog list_listener;
  TEventLog parts;
  TEventLog table_listener;
  tables->AddListener(&list_listener);
  t1->AddObjectListener(&table_listener);
  // One log listens to three parts, so it also shows the order of the cascade: constraint, index,
  // trigger, with two notices for each part.
  Listed(schema->GetConstraints(), "c1")->AddObjectListener(&parts);
  Listed(schema->GetIndices(), "t1.i1")->AddObjectListener(&parts);
  Listed(schema->GetTriggers(), "tr1")->AddObjectListener(&parts);

  schema->DeleteItemByName(t1);

  EXPECT_THAT(list_listener.events, ElementsAre("1:t1"));
  EXPECT_THAT(parts.events, ElementsAre("1:c1", "0:c1", "1:i1", "0:i1", "1:tr1", "0:tr1"));
  // t1 was deleted by item, and the combined list of tables and views has to lose it along with
  // the table list.
  EXPECT_THAT(Names(schema->GetRelations()), ElementsAre("t2", "v1"));
  // fk1 refers to t1 but stays listed. The cascade takes the parts that belong to the table, not
  // the foreign keys that point at it.
  EXPECT_THAT(Names(schema->GetConstraints()), ElementsAre("fk1", "fk2"));
  EXPECT_EQ(schema->GetCheckConstraints()->Count(), 0);
  EXPECT_EQ(schema->GetPrimaryKeys()->Count(), 0);
  EXPECT_THAT(Names(schema->GetIndices()), ElementsAre("i2"));
  EXPECT_EQ(schema->GetTriggers()->Count(), 0);
  EXPECT_THAT(destroyed, IsEmpty());
  // The table's own listener hears nothing yet, because the object still lives; its notice arrives
  // at Unload.
  EXPECT_THAT(table_listener.events, IsEmpty());

  tables->RemoveListener(&list_listener);
  schema->Unload();
  EXPECT_THAT(table_listener.events, ElementsAre("0:t1"));
  // c1 was in both the general and the check constraint lists, and t1 in both tables and
  // relations, so a count of 1 rules out a double free.
  for (const char* name : {"t1", "c1", "i1", "tr1", "pk_t1"}) EXPECT_EQ(Count(name), 1) << name;
}

TEST_F(GenericSchemaMaintenanceTest, ReloadKeepsTheListedObjectAndDiscardsAVanishedOne) {
  TXNR_InterfaceList* procedures = schema->GetProcedures();
  auto* p1 = dynamic_cast<TItem*>(Listed(procedures, "p1"));
  const TGUID id = p1->GetObjectID();
  TXNR_Owned<IXNR_BaseInterface> clone = p1->Clone();
  dynamic_cast<TItem*>(clone.get())->body = "edited";
  TEventLog listener;
  schema->AddListListener(&listener);

  // The clone is matched to p1 by name. The listed object takes over the edited body but keeps its
  // address and ID, and listeners hear the reload (5) before the change (2).
  schema->ReloadSchemaObject(clone.get());
  EXPECT_EQ(Listed(procedures, "p1"), p1);
  EXPECT_EQ(p1->GetObjectID(), id);
  EXPECT_EQ(p1->body, "edited");
  EXPECT_THAT(listener.events, ElementsAre("5:p1", "2:p1"));
  EXPECT_EQ(listener.last_other_item, clone.get());

  // p2 is now missing on the server. Reloading it must not throw; it is taken off the list as if
  // it had been deleted.
  SetRows(*connection, kProceduresSQL, {"name", "body"}, {{"p1", "body1"}});
  IXNR_BaseInterface* p2 = Listed(procedures, "p2");
  EXPECT_NO_THROW(schema->ReloadSchemaObject(p2));
  EXPECT_THAT(Names(procedures), ElementsAre("p1"));
  EXPECT_EQ(listener.events.back(), "1:p2");
  EXPECT_EQ(p2->GetName(), "p2");  // alive until Unload
  EXPECT_EQ(Count("p2"), 0);
  schema->ReleaseObject(p2);  // the list holds it already
  EXPECT_EQ(schema->ReleasedObjectCount(), 0);
  schema->RemoveListListener(&listener);
  schema->Unload();
  EXPECT_EQ(Count("p2"), 1);
}

struct TSyncCase {
  const char* what;
  std::vector<std::vector<std::string>> before;
  std::vector<std::vector<std::string>> after;
  // Such a table is in neither row set, so it can stay listed only because it is marked new.
  const char* unsaved;  // a new table added before synchronising, or nullptr
  std::vector<std::string> expected;
};

TEST_F(GenericSchemaMaintenanceTest, SynchronizeTablesWithTheServer) {
  const TSyncCase cases[] = {
      {"added", {{"t1", "TABLE"}}, {{"t1", "TABLE"}, {"t3", "TABLE"}}, nullptr, {"t1", "t3"}},
      {"dropped", {{"t1", "TABLE"}, {"t2", "TABLE"}}, {{"t1", "TABLE"}}, nullptr, {"t1"}},
      {"renamed in case", {{"t1", "TABLE"}}, {{"T1", "TABLE"}}, nullptr, {"T1"}},
      {"both spellings",
       {{"t1", "TABLE"}},
       {{"t1", "TABLE"}, {"T1", "TABLE"}},
       nullptr,
       {"t1", "T1"}},
      {"unsaved new kept", {{"t1", "TABLE"}}, {{"t1", "TABLE"}}, "t9", {"t1", "t9"}},
  };
  for (const TSyncCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case without lists, so the tables below are read from that case's own rows.
    schema->Unload();
    SetRows(*connection, kRelationsSQL, {"name", "kind"}, c.before);
    schema->GetTables();
    if (c.unsaved != nullptr) {
      TXNR_Owned<TTable> table = schema->MakeTable(c.unsaved);
      // Marked before it is added, since synchronising relies on the mark to tell an unsaved table
      // from a dropped one. In the last case the server knows t1 alone, yet t9 stays.
      table->MarkNew();
      schema->AddSchemaObject(std::move(table));
    }
    SetRows(*connection, kRelationsSQL, {"name", "kind"}, c.after);
    schema->SynchronizeObjects(T::Table);
    EXPECT_THAT(Names(schema->GetTables()), UnorderedElementsAreArray(c.expected));
    // The combined list of tables and views has to follow the table list. In the "renamed in case"
    // row both end with T1 and neither keeps t1.
    EXPECT_THAT(Names(schema->GetRelations()), UnorderedElementsAreArray(c.expected));
  }
}

TEST_F(GenericSchemaMaintenanceTest, SynchronizeIndexesMatchesServerKeysToListedNames) {
  TXNR_InterfaceList* indices = schema->GetIndices();
  IXNR_BaseInterface* i1 = Listed(indices, "t1.i1");
  // The server gives relation and name as two columns, while the list looks items up as "t1.i1".
  // If the two forms did not match, i1 would be dropped and made anew, and the pointer check below
  // would fail.
  SetRows(*connection, kIndicesSQL, {"relation", "name"}, {{"t1", "i1"}, {"t2", "i3"}});
  schema->SynchronizeObjects(T::Index);
  EXPECT_EQ(Listed(indices, "t1.i1"), i1);
  EXPECT_THAT(Names(indices), UnorderedElementsAreArray({"i1", "i3"}));
  // The new index reached its table, the dropped one left it.
  auto* t2 = Supports<IXNR_Relation>(Listed(schema->GetTables(), "t2"));
  EXPECT_THAT(Names(t2->GetIndices()), ElementsAre("i3"));
}

TEST_F(GenericSchemaMaintenanceTest, SynchronizeTriggersRunsEachKindOnce) {
  schema->GetIndices();
  schema->GetTriggers();
  // Triggers depend on tables, views and indexes, so these are synchronised too. One name read per
  // kind shows that no kind is run again when several others need it.
  schema->SynchronizeObjects(T::Trigger);
  for (T type : {T::Table, T::View, T::Index, T::Trigger}) {
    EXPECT_EQ(schema->name_reads[type], 1) << static_cast<int>(type);
  }
}

TEST_F(GenericSchemaMaintenanceTest, RenamingATableCarriesItsReferences) {
  LoadAll();
  // Puts the key into a second list, so the rename meets the same object on two paths.
  schema->GetConstraints()->Add(Listed(schema->GetPrimaryKeys(), "pk_t1"));
  IXNR_BaseInterface* t1 = Listed(schema->GetTables(), "t1");
  // Gives the table a state that the rename has to preserve: the flag must still be set
  // afterwards.
  t1->MarkModified();
  TEventLog listener;
  schema->GetTables()->AddListener(&listener);

  schema->RenameObject(t1, "t9");

  EXPECT_EQ(t1->GetName(), "t9");
  EXPECT_TRUE(t1->IsModified());
  // The event is sent after the change: the item already has its new name t9, and the old name t1
  // travels as the event's text.
  EXPECT_THAT(listener.events, ElementsAre("6:t9"));
  EXPECT_EQ(listener.last_text, "t1");
  // Tries constraint, then index, and takes anything else to be a trigger, so it must be given no
  // other kind of item.
  auto relation_name = [](IXNR_BaseInterface* item) {
    return Supports<IXNR_Constraint>(item) ? Supports<IXNR_Constraint>(item)->GetRelationName()
           : Supports<IXNR_Index>(item)    ? Supports<IXNR_Index>(item)->GetRelationName()
                                           : Supports<IXNR_Trigger>(item)->GetRelationName();
  };
  EXPECT_EQ(relation_name(Listed(schema->GetConstraints(), "c1")), "t9");
  EXPECT_EQ(relation_name(Listed(schema->GetPrimaryKeys(), "pk_t1")), "t9");
  // The index is found under its new qualified name: renaming t1 to t9 turns "t1.i1" into "t9.i1".
  EXPECT_EQ(relation_name(Listed(schema->GetIndices(), "t9.i1")), "t9");
  EXPECT_EQ(relation_name(Listed(schema->GetTriggers(), "tr1")), "t9");
  auto referenced = [this](const char* name) {
    return Supports<IXNR_ForeignKeyConstraint>(Listed(schema->GetForeignKeys(), name))
        ->GetReferencedRelationName();
  };
  EXPECT_EQ(referenced("fk1"), "t9");
  EXPECT_EQ(referenced("fk2"), "t1");  // a table of another schema
  schema->GetTables()->RemoveListener(&listener);

  TXNR_Owned<TItem> routine = schema->MakeRoutine(T::Procedure, "p9", "");
  routine->MarkNew();
  IXNR_SchemaObject* added = schema->AddSchemaObject(std::move(routine));
  schema->RenameObject(added, "p10");
  // A rename must not turn an unsaved object into a saved one.
  EXPECT_TRUE(added->IsNew());
}

TEST_F(GenericSchemaMaintenanceTest, AddingALoadedNameLeavesOneObject) {
  // The list is not loaded yet: the load reads p1 from the server, the new one stays aside.
  TXNR_Owned<TItem> twin = schema->MakeRoutine(T::Procedure, "p1", "mine");
  twin->MarkNew();
  TItem* mine = twin.get();
  // Adding makes the list load first, and the server's p1 then takes the name. The caller gets
  // that loaded object back and has to go on with it, not with the one it passed in; the latter is
  // held among the released objects.
  IXNR_SchemaObject* listed = schema->AddSchemaObject(std::move(twin));
  EXPECT_NE(listed, static_cast<IXNR_SchemaObject*>(mine));
  EXPECT_THAT(Names(schema->GetProcedures()), ElementsAre("p1", "p2"));
  EXPECT_EQ(schema->ReleasedObjectCount(), 1);

  auto* t2 = Supports<IXNR_Relation>(Listed(schema->GetTables(), "t2"));
  schema->GetIndices();
  // Besides the schema's list, the index has to reach its table's own list, where i2 already
  // stands.
  schema->AddSchemaObject(schema->MakeIndex("i9", t2));
  EXPECT_THAT(Names(t2->GetIndices()), ElementsAre("i2", "i9"));

  auto orphan = XNR_MakeOwned<TIndex>(&destroyed);
  orphan->SetName("i0");
  try {
    schema->AddSchemaObject(std::move(orphan));
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& error) {
    EXPECT_STREQ(error.what(), "Cannot add Index without a relation assigned.");
  }
  // An index without a relation would have the qualified name ".i0". Looking it up shows that the
  // refused index did not get into the list before the assertion.
  EXPECT_EQ(schema->GetIndices()->FindByName(".i0", false), nullptr);
}

TEST_F(GenericSchemaMaintenanceTest, ReleasedObjectIsHeldOnce) {
  IXNR_BaseInterface* p1 = Listed(schema->GetProcedures(), "p1");
  TEventLog listener;
  p1->AddObjectListener(&listener);
  schema->ReleaseObject(p1);
  // The second call must change nothing: one pair of notices, one held object and, after Unload,
  // one destruction.
  schema->ReleaseObject(p1);
  EXPECT_THAT(Names(schema->GetProcedures()), ElementsAre("p2"));
  EXPECT_THAT(listener.events, ElementsAre("1:p1", "0:p1"));
  EXPECT_EQ(schema->ReleasedObjectCount(), 1);
  schema->Unload();
  EXPECT_EQ(Count("p1"), 1);
}

TEST_F(GenericSchemaMaintenanceTest, DiscardedPrimaryKeyLeavesTheListsAndLivesOn) {
  TXNR_InterfaceList* keys = schema->GetPrimaryKeys();
  schema->GetConstraints()->Add(Listed(keys, "pk_t1"));
  // Discarding from the key list has to remove the key from the constraints as well, otherwise
  // that list would point at an object freed by Unload.
  keys->DiscardByName("pk_t1");
  EXPECT_EQ(keys->Count(), 0);
  EXPECT_THAT(Names(schema->GetConstraints()), Not(Contains("pk_t1")));
  EXPECT_EQ(Count("pk_t1"), 0);
  schema->Unload();
  EXPECT_EQ(Count("pk_t1"), 1);
}

TEST_F(GenericSchemaMaintenanceTest, SingleObjectLoadsAndChangesNeedTheirList) {
  // Emptied so that the check below sees calls made by the single load alone.
  connection->serverLog.clear();
  // As long as the procedure list is not loaded, a single load returns null without asking the
  // server.
  EXPECT_EQ(schema->LoadSchemaObject("p1", T::Procedure), nullptr);
  EXPECT_THAT(connection->serverLog, IsEmpty());
  try {
    schema->LoadSchemaObject("c1", T::Constraint);
    FAIL() << "no error";
  } catch (const EXNR& error) {
    EXPECT_STREQ(error.what(),
                 "Unhandeld object type in TXNR_Schema.LoadSchemaObject (1), type 12");
  }
  schema->GetProcedures();
  // p3 replaces the earlier rows, so the returned object can only come from this new read.
  SetRows(*connection, kProceduresSQL, {"name", "body"}, {{"p3", "body3"}});
  IXNR_BaseInterface* p3 = schema->LoadSchemaObject("p3", T::Procedure);
  ASSERT_NE(p3, nullptr);
  EXPECT_EQ(Listed(schema->GetProcedures(), "p3"), p3);

  TXNR_Owned<IXNR_BaseInterface> stranger = p3->Clone();
  // Under its new name the clone matches no listed procedure. Changes are matched by name, so it
  // is refused although its content came from p3.
  stranger->SetName("zz");
  try {
    schema->ModifySchemaObject(stranger.get());
    FAIL() << "no error";
  } catch (const EXNR& error) {
    EXPECT_STREQ(error.what(), "Item zz not found in list");
  }
}

}  // namespace
}  // namespace quelmo::test

namespace quelmo::test {
namespace {

TEST_F(GenericSchemaTest, LoadFilterDecidesWhatLoadsOneByOne) {
  schema->GetProcedures();
  SetRows(*connection, kProceduresSQL, {"name", "body"},
          {{"p1", ""}, {"p2", ""}, {"p3", ""}, {"skip_me", ""}});
  std::vector<std::string> asked;
  // Set after the first load, so p1 and p2 are already listed and the filter has its say on the
  // names loaded from here on.
  schema->SetLoadFilter([&asked](IXNR_Schema*, TXNR_ObjectType, const std::string& name) {
    asked.push_back(name);
    return name.rfind("skip", 0) != 0;
  });
  EXPECT_EQ(schema->LoadSchemaObject("skip_me", TXNR_ObjectType::Procedure), nullptr);
  // The server now offers p3 and skip_me beyond what is listed. p3 passes the filter and is added;
  // skip_me is refused again.
  schema->SynchronizeObjects(TXNR_ObjectType::Procedure);
  EXPECT_THAT(Names(schema->GetProcedures()), ::testing::ElementsAre("p1", "p2", "p3"));
  EXPECT_THAT(asked, ::testing::Contains("skip_me"));
}

TEST_F(GenericSchemaTest, ChangeNoticesAndTriggerCascade) {
  IXNR_BaseInterface* p1 = schema->GetProcedures()->FindByName("p1", false);
  TEventLog listener;
  p1->AddObjectListener(&listener);
  // The caller gives a name and a type, and the notice still has to reach listeners registered on
  // the object itself.
  schema->ObjectChangedByName("p1", TXNR_ObjectType::Procedure);
  EXPECT_THAT(listener.events, ::testing::ElementsAre("2:p1"));
  p1->RemoveObjectListener(&listener);

  auto* t2 = Supports<IXNR_Relation>(schema->GetTables()->FindByName("t2", false));
  schema->GetTriggers();
  auto trigger = XNR_MakeOwned<TTrigger>(&destroyed);
  trigger->SetName("tr2");
  // A table name alone does not link the trigger to a table, so adding it must be refused and
  // leave the list as it was.
  trigger->SetRelationName("t2");
  try {
    schema->AddSchemaObject(TXNR_Owned<IXNR_SchemaObject>(trigger.release()));
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& error) {
    EXPECT_STREQ(error.what(), "Cannot add Trigger without a table assigned.");
  }
  EXPECT_EQ(schema->GetTriggers()->FindByName("tr2", false), nullptr);

  auto linked = XNR_MakeOwned<TTrigger>(&destroyed);
  linked->SetName("tr2");
  // With the table itself assigned, the trigger is accepted and also appears in t2's own list.
  linked->SetRelation(t2);
  linked->SetRelationName("t2");
  schema->AddSchemaObject(TXNR_Owned<IXNR_SchemaObject>(linked.release()));
  EXPECT_THAT(Names(t2->GetTriggers()), ::testing::ElementsAre("tr2"));
}

}  // namespace
}  // namespace quelmo::test
