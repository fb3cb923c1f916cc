/*
 * Checks how TXNR_InterfaceList reports its changes, who frees its objects, how its lookups keep
 * up with changes, and what happens when a listener frees the list or fails. Recording listeners
 * and a destroy log turn notifications and frees into ordered texts that are compared with exact
 * sequences. List events appear there by number: 0 added, 1 removed, 2 changed, 3 cleared or
 * freed, 4 listeners reassigned, 6 renamed. Object events have numbers of their own: 1 removed, 0
 * goodbye. A freed list still tells its listeners, so a listener must outlive the list or leave it
 * first.
 */
#include "schema/interface_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "schema/interface_list_functions.h"
#include "schema/schema_exceptions.h"
#include "schema_test_objects.h"

namespace quelmo {

namespace {

using test::TDestroyLog;
using test::TTestColumn;
using test::TTestDatabaseObject;
using test::TTestObject;
using test::TTestSchemaObject;

std::string KindText(TXNR_ListEventKind kind) {
  // The logs hold the enumerators' numeric values, so renumbering the enum changes the expected
  // texts.
  return std::to_string(static_cast<int>(kind));
}

// Records "tag:kind:item" for every list event it hears.
class TRecordingListener : public IXNR_ListListener {
 public:
  TRecordingListener(std::string tag, std::vector<std::string>* log) : tag_(tag), log_(log) {}
  void ListChanged(const IXNR_ListEvent& event) override {
    // An event without an item, such as the freeing of the list, leaves the last part blank:
    // "A:3:".
    log_->push_back(tag_ + ":" + KindText(event.GetKind()) + ":" +
                    (event.GetItem() ? event.GetItem()->GetName() : ""));
    // This stays the last step: the callback may delete this very listener, and after that no
    // member may be touched.
    if (on_event) on_event(event);
  }
  std::function<void(const IXNR_ListEvent&)> on_event;

 private:
  std::string tag_;
  std::vector<std::string>* log_;
};

std::vector<std::string> Names(const TXNR_InterfaceList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.push_back(list.GetItem(i)->GetName());
  return names;
}

// Builds an owning list whose objects write their names to the log when they are destroyed. The
// log must therefore outlive the list and any object taken out of it.
std::unique_ptr<TXNR_InterfaceList> OwningList(const std::vector<std::string>& names,
                                               TDestroyLog* log) {
  auto list =
      std::make_unique<TXNR_InterfaceList>(TXNR_ObjectType::Unknown, TXNR_ListOwnership::Owning);
  for (const std::string& name : names) list->Add(XNR_MakeOwned<TTestObject>(name, log));
  return list;
}

TEST(InterfaceListEvents, EachChangeIsToldNewestListenerFirst) {
  std::vector<std::string> log;
  TRecordingListener first("A", &log);
  TRecordingListener second("B", &log);
  // Declared outside the block because a viewing list does not keep its items alive.
  TTestObject orders("orders");
  {
    TXNR_InterfaceList list(TXNR_ObjectType::Table, TXNR_ListOwnership::Viewing);
    list.AddListener(&first);
    list.AddListener(&second);
    list.AddListener(&first);  // once only
    EXPECT_EQ(list.Add(&orders), 0);
    list.NotifyChanged(&orders, nullptr);
    EXPECT_EQ(list.Remove(&orders), nullptr);  // a viewing list hands back no ownership
    EXPECT_EQ(list.Remove(&orders), nullptr);  // not there: no event
    // Reassigning adds to the present listeners and does not replace them. "B" is not in this
    // vector but still hears kinds 4 and 3, and "A", already listening, is not entered twice.
    const std::vector<IXNR_ListListener*> more = {&first};
    list.ReassignListListeners(&more);
  }
  // The closing pair of kind 3 comes from the list's destructor at the end of the block.
  const std::vector<std::string> expected = {
      "B:0:orders", "A:0:orders", "B:2:orders", "A:2:orders", "B:1:orders",
      "A:1:orders", "B:4:",       "A:4:",       "B:3:",       "A:3:"};
  EXPECT_EQ(log, expected);
}

TEST(InterfaceListEvents, EventCarriesListOtherItemAndText) {
  TXNR_InterfaceList list(TXNR_ObjectType::Table, TXNR_ListOwnership::Viewing);
  TTestObject a("a"), b("b");
  std::vector<std::string> log;
  TRecordingListener listener("L", &log);
  listener.on_event = [&](const IXNR_ListEvent& event) {
    EXPECT_EQ(event.GetList(), &list);
    EXPECT_EQ(event.GetOtherItem(), &b);
    EXPECT_EQ(event.GetText(), "old_name");
  };
  list.AddListener(&listener);
  // Sends the event directly; the list stays empty and neither object has to be in it.
  list.NotifyListeners(TXNR_ListEventKind::NameChanged, &a, "old_name", &b);
  EXPECT_EQ(log, std::vector<std::string>{"L:6:a"});
  // The list is declared first and so destroyed after the listener. Its destructor tells whoever
  // is still registered, so the listener has to leave here.
  list.RemoveListener(&listener);
}

TEST(InterfaceListEvents, ListenerRemovingItselfOrAnotherDuringANotification) {
  TXNR_InterfaceList list(TXNR_ObjectType::Table, TXNR_ListOwnership::Viewing);
  std::vector<std::string> log;
  TRecordingListener early("early", &log);  // added first, told last
  TRecordingListener late("late", &log);
  // A heap listener that leaves and frees itself on its first event.
  auto* leaving = new TRecordingListener("leaving", &log);
  // The delete comes last because the closure and its captures are part of the listener being
  // freed.
  leaving->on_event = [&list, leaving](const IXNR_ListEvent&) {
    list.RemoveListener(leaving);
    delete leaving;
  };
  // Told first as the newest, this listener takes early off before its turn, so early hears
  // nothing even of the change in progress.
  late.on_event = [&](const IXNR_ListEvent&) { list.RemoveListener(&early); };
  list.AddListener(&early);
  list.AddListener(leaving);
  list.AddListener(&late);

  TTestObject a("a"), b("b");
  list.Add(&a);  // late removes early before it is told; leaving goes
  list.Add(&b);
  EXPECT_EQ(log, (std::vector<std::string>{"late:0:a", "leaving:0:a", "late:0:b"}));
  list.RemoveListener(&late);
}

TEST(InterfaceListEvents, ReassignWithoutAListFailsItsAssertion) {
  TXNR_InterfaceList list(TXNR_ObjectType::Table, TXNR_ListOwnership::Viewing);
  try {
    list.ReassignListListeners(nullptr);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_STREQ(e.what(),
                 "Cannot call TXNR_InterfaceList.ReassignListListeners with a NIL parameter");
  }
}

TEST(InterfaceListOwnership, ViewingListNeverFreesWhatTheOwningListFrees) {
  TDestroyLog destroyed;
  std::unique_ptr<TXNR_InterfaceList> owner = OwningList({"a", "b", "c"}, &destroyed);
  auto view =
      std::make_unique<TXNR_InterfaceList>(TXNR_ObjectType::Unknown, TXNR_ListOwnership::Viewing);
  // The view receives pointers to the owner's objects; false means that items already present are
  // not skipped.
  view->AddList(*owner, false);
  // Moving c up reorders the view alone. The owner still has c at index 2, as the checks below
  // confirm.
  view->MoveUp(view->GetItem(2));
  EXPECT_EQ(Names(*view), (std::vector<std::string>{"a", "c", "b"}));
  EXPECT_EQ(view->GetObjectAt(1), owner->GetObjectAt(2));  // the same object

  // Takes the variable itself, frees the list and leaves the variable null, so a second call finds
  // nothing to free.
  FreeInterfaceList(view);
  EXPECT_EQ(view, nullptr);
  EXPECT_TRUE(destroyed.empty());
  EXPECT_EQ(Names(*owner), (std::vector<std::string>{"a", "b", "c"}));

  FreeInterfaceList(owner);
  EXPECT_EQ(owner, nullptr);
  EXPECT_EQ(destroyed, (TDestroyLog{"c", "b", "a"}));  // last to first

  FreeInterfaceList(owner);  // an empty variable: nothing happens
  EXPECT_EQ(owner, nullptr);
}

TEST(InterfaceListOwnership, EachKindOfListTakesOnlyItsKindOfItem) {
  TDestroyLog destroyed;
  TXNR_InterfaceList owner(TXNR_ObjectType::Unknown, TXNR_ListOwnership::Owning);
  TXNR_InterfaceList view(TXNR_ObjectType::Unknown, TXNR_ListOwnership::Viewing);
  TTestObject plain("plain");
  // A plain pointer brings no ownership, and an owning list would later free an object that
  // belongs to someone else, here a local.
  EXPECT_THROW(owner.Add(&plain), EAssertionFailed);
  EXPECT_THROW(owner.Put(0, &plain), EAssertionFailed);
  // The opposite mismatch: a viewing list would not free an object handed over to it.
  EXPECT_THROW(view.Add(XNR_MakeOwned<TTestObject>("handed", &destroyed)), EAssertionFailed);
  EXPECT_EQ(destroyed, TDestroyLog{"handed"});  // refused, so it was not lost
  EXPECT_THROW(view.AddDiscarded(XNR_MakeOwned<TTestObject>("kept", &destroyed)), EAssertionFailed);
  // Refused because of the kinds of the two lists, even though the view holds nothing at this
  // point.
  EXPECT_THROW(owner.AddList(view, false), EAssertionFailed);
  EXPECT_EQ(owner.Count(), 0);
  EXPECT_EQ(view.Count(), 0);
}

TEST(InterfaceListOwnership, RemoveHandsTheObjectBackAlive) {
  TDestroyLog destroyed;
  std::unique_ptr<TXNR_InterfaceList> list = OwningList({"a", "b"}, &destroyed);
  IXNR_BaseInterface* a = list->GetItem(0);
  // Removal from an owning list moves the ownership to the caller. Freeing the list afterwards
  // destroys only b, and a lives until the returned pointer is reset.
  TXNR_Owned<IXNR_BaseInterface> taken = list->Remove(a);
  ASSERT_EQ(taken.get(), a);
  EXPECT_EQ(Names(*list), std::vector<std::string>{"b"});
  FreeInterfaceList(list);
  EXPECT_EQ(destroyed, TDestroyLog{"b"});
  EXPECT_EQ(taken->GetName(), "a");
  taken.reset();
  EXPECT_EQ(destroyed, (TDestroyLog{"b", "a"}));
}

// Records the object events of one object; it checks the list is already empty when an
// object says goodbye, so nothing it finds there can be freed.
class TObjectRecorder : public IXNR_ObjectListener {
 public:
  explicit TObjectRecorder(const TXNR_InterfaceList* list = nullptr) : list_(list) {}
  void ObjectNotify(const IXNR_ObjectEvent& event) override {
    log.push_back(event.GetObject()->GetName() + ":" +
                  std::to_string(static_cast<int>(event.GetKind())));
    // The count is taken during the goodbye itself. Zero means that the list let go of all its
    // items before it began to free them.
    if (list_ != nullptr && event.GetKind() == TXNR_ObjectEventKind::Destroying) {
      list_count_at_destroy = list_->Count();
    }
  }
  std::vector<std::string> log;
  // A value that no count can have, so a goodbye that never came differs from one that found the
  // list empty.
  int list_count_at_destroy = -1;

 private:
  const TXNR_InterfaceList* list_;
};

TEST(InterfaceListOwnership, DiscardedObjectsLiveUntilTheListIsFreed) {
  TDestroyLog destroyed;
  std::unique_ptr<TXNR_InterfaceList> list = OwningList({"a", "b", "c"}, &destroyed);
  TObjectRecorder b_listener;
  list->GetItem(1)->AddObjectListener(&b_listener);
  TObjectRecorder a_listener(list.get());
  list->GetItem(0)->AddObjectListener(&a_listener);

  // The object leaves the items and says goodbye to its listeners, but stays allocated among the
  // discarded ones. The goodbye event is therefore no sign that the memory is already gone.
  list->DiscardByName("b");
  EXPECT_EQ(b_listener.log, (std::vector<std::string>{"b:1", "b:0"}));  // removed, then gone
  EXPECT_EQ(Names(*list), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(list->DiscardedCount(), 1);
  EXPECT_TRUE(destroyed.empty());

  list->AddDiscarded(XNR_MakeOwned<TTestObject>("d", &destroyed));
  list->DiscardByName("missing");  // nothing happens
  FreeInterfaceList(list);
  EXPECT_EQ(destroyed, (TDestroyLog{"c", "a", "b", "d"}));  // items last to first, then discarded
  // Freeing the whole list sends each item's goodbye without a "removed" event before it.
  EXPECT_EQ(a_listener.log, std::vector<std::string>{"a:0"});
  EXPECT_EQ(a_listener.list_count_at_destroy, 0);
}

TEST(InterfaceListOwnership, ViewingListDiscardsWithoutKeeping) {
  TDestroyLog destroyed;
  TTestObject a("a", &destroyed);
  TObjectRecorder listener;
  a.AddObjectListener(&listener);
  {
    TXNR_InterfaceList view(TXNR_ObjectType::Unknown, TXNR_ListOwnership::Viewing);
    view.Add(&a);
    // The object's listener hears the same two events as with an owning list, although the object
    // lives on and nothing is kept for later.
    view.DiscardByName("a");
    EXPECT_EQ(view.Count(), 0);
    EXPECT_EQ(view.DiscardedCount(), 0);
  }
  EXPECT_TRUE(destroyed.empty());
  EXPECT_EQ(listener.log, (std::vector<std::string>{"a:1", "a:0"}));
}

TEST(InterfaceListOwnership, ClearFreesOnlyInAnOwningList) {
  TDestroyLog destroyed;
  std::unique_ptr<TXNR_InterfaceList> owner = OwningList({"a", "b"}, &destroyed);
  TXNR_InterfaceList view(TXNR_ObjectType::Unknown, TXNR_ListOwnership::Viewing);
  view.AddList(*owner, false);
  // The view is emptied first, since its pointers would dangle once the owner frees the objects.
  view.Clear();
  EXPECT_TRUE(destroyed.empty());
  owner->Clear();
  EXPECT_EQ(destroyed, (TDestroyLog{"b", "a"}));
  EXPECT_FALSE(owner->HasItems());
}

// A listener may free the list while it is told of a change: the listeners not yet told hear
// nothing more of it, and the operation touches the freed list no further.
TEST(InterfaceListLifetime, AListenerMayFreeTheListItIsToldAbout) {
  struct Row {
    const char* what;
    TXNR_ListOwnership ownership;
    TXNR_ListEventKind freeing_event;
    std::function<void(TXNR_InterfaceList& list, TXNR_InterfaceList& source)> operation;
    std::vector<std::string> told;
    TDestroyLog destroyed;
  };
  // The freed order is "b", "a" in the first two rows for different reasons. After Remove, a is
  // held by the returned pointer and goes when the lambda ends. After DiscardByName it is among
  // the discarded objects, which are freed after the items. AddList stops at its first item, so b
  // is never announced, and its viewing list frees nothing.
  const Row rows[] = {
      {"Remove",
       TXNR_ListOwnership::Owning,
       TXNR_ListEventKind::Removed,
       [](TXNR_InterfaceList& list, TXNR_InterfaceList&) {
         TXNR_Owned<IXNR_BaseInterface> taken = list.Remove(list.GetItem(0));
         EXPECT_EQ(taken->GetName(), "a");  // handed back alive
       },
       {"new:1:a", "new:3:", "old:3:"},
       {"b", "a"}},
      {"DiscardByName",
       TXNR_ListOwnership::Owning,
       TXNR_ListEventKind::Removed,
       [](TXNR_InterfaceList& list, TXNR_InterfaceList&) { list.DiscardByName("a"); },
       {"new:1:a", "new:3:", "old:3:"},
       {"b", "a"}},
      {"AddList",
       TXNR_ListOwnership::Viewing,
       TXNR_ListEventKind::Added,
       [](TXNR_InterfaceList& list, TXNR_InterfaceList& source) { list.AddList(source, true); },
       {"new:0:a", "new:3:", "old:3:"},
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TDestroyLog destroyed;
    std::unique_ptr<TXNR_InterfaceList> source = OwningList({"a", "b"}, &destroyed);
    std::unique_ptr<TXNR_InterfaceList> holder;
    if (row.ownership == TXNR_ListOwnership::Owning) {
      // The list under test takes over a and b, and source gets an empty list so that it can still
      // be passed by reference.
      holder = std::move(source);
      source = OwningList({}, nullptr);
    } else {
      holder = std::make_unique<TXNR_InterfaceList>(TXNR_ObjectType::Unknown, row.ownership);
    }
    // Kept separately because holder becomes null in the middle of the operation.
    TXNR_InterfaceList* list = holder.get();
    std::vector<std::string> log;
    TRecordingListener older("old", &log);
    TRecordingListener newer("new", &log);
    newer.on_event = [&](const IXNR_ListEvent& event) {
      // Freeing sends its own event from inside this one, giving "new:3:" and then "old:3:". That
      // nested event is not the freeing kind, so nothing is freed twice. The older listener never
      // hears the change that started it.
      if (event.GetKind() == row.freeing_event) FreeInterfaceList(holder);
    };
    list->AddListener(&older);
    list->AddListener(&newer);
    row.operation(*list, *source);
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(log, row.told);
    EXPECT_EQ(destroyed, row.destroyed);
  }
}

// Fails an assertion, as a faulty listener would, when it hears the event it watches for.
class TAssertingListener : public IXNR_ListListener, public IXNR_ObjectListener {
 public:
  void ListChanged(const IXNR_ListEvent& event) override {
    // Assert throws EAssertionFailed when its condition is false, so only the watched event fails
    // and the others pass unnoticed.
    Assert(event.GetKind() != TXNR_ListEventKind::Cleared, "list listener");
  }
  void ObjectNotify(const IXNR_ObjectEvent& event) override {
    Assert(event.GetKind() != TXNR_ObjectEventKind::Destroying, "object listener");
  }
};

// A failure while a list is freed reaches the caller as the exception it is, after every
// other listener has heard and every object has been freed; a destructor keeps it to itself.
TEST(InterfaceListLifetime, AFailingListenerStopsNeitherTheOthersNorTheFreeing) {
  TAssertingListener asserting;
  std::vector<std::string> log;
  TRecordingListener older("old", &log);
  TDestroyLog destroyed;
  std::unique_ptr<TXNR_InterfaceList> list = OwningList({"a", "b", "c"}, &destroyed);
  list->DiscardByName("c");
  list->AddDiscarded(XNR_MakeOwned<TTestObject>("d", &destroyed));
  list->AddListener(&older);
  // Added last and so told first: the older listener can hear kind 3 only if the list goes on
  // after this failure.
  list->AddListener(&asserting);
  // After c was discarded, index 1 is b. Its goodbye fails as well, which makes this the second
  // failure; the caller still gets the first.
  list->GetItem(1)->AddObjectListener(&asserting);
  try {
    FreeInterfaceList(list);
    FAIL() << "no exception";
  } catch (const EAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "list listener");  // the first failure
  }
  // The variable is null although the call raised, so the caller cannot reach the freed list
  // through it.
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(log, std::vector<std::string>{"old:3:"});
  EXPECT_EQ(destroyed, (TDestroyLog{"b", "a", "c", "d"}));

  destroyed.clear();
  list = OwningList({"a", "b"}, &destroyed);
  // Clear frees from last to first, so b goes without trouble and a fails. Both must be destroyed
  // before the exception leaves.
  list->GetItem(0)->AddObjectListener(&asserting);
  EXPECT_THROW(list->Clear(), EAssertionFailed);
  EXPECT_EQ(destroyed, (TDestroyLog{"b", "a"}));

  log.clear();
  {
    // Destroyed at the end of the block with the failing listener still registered. An exception
    // leaving the destructor would end the program.
    TXNR_InterfaceList scoped(TXNR_ObjectType::Unknown, TXNR_ListOwnership::Owning);
    scoped.Add(XNR_MakeOwned<TTestObject>("e", &destroyed));
    scoped.AddListener(&older);
    scoped.AddListener(&asserting);
  }
  EXPECT_EQ(log, std::vector<std::string>{"old:3:"});
  EXPECT_EQ(destroyed, (TDestroyLog{"b", "a", "e"}));
}

// An owning pointer frees in code that must not throw: the failure stays inside.
TEST(InterfaceListLifetime, AnOwningPointerFreesPastAFailingListener) {
  TAssertingListener asserting;
  TDestroyLog destroyed;
  TXNR_Owned<TTestObject> object = XNR_MakeOwned<TTestObject>("x", &destroyed);
  object->AddObjectListener(&asserting);
  object.reset();
  EXPECT_EQ(destroyed, TDestroyLog{"x"});
}

TEST(InterfaceListLookup, FindByNameExactOrWithoutRegardToCase) {
  TTestObject orders("Orders");
  // The first name is the plain one, the second the unique one by which the list looks up schema
  // objects. Searching for "idx" therefore finds nothing, even without regard to case.
  TTestSchemaObject index("idx", "orders.idx");
  TTestObject owned("lines");
  owned.SetOwnerName("sales");
  TXNR_InterfaceList list(TXNR_ObjectType::Unknown, TXNR_ListOwnership::Viewing);
  list.Add(&orders);
  list.Add(&index);
  list.Add(&owned);
  struct Row {
    const char* name;
    bool case_insensitive;
    IXNR_BaseInterface* expected;
  };
  const Row rows[] = {
      {"Orders", false, &orders}, {"orders", false, nullptr},    {"orders", true, &orders},
      {"ORDERS", true, &orders},  {"orders.idx", false, &index},  // schema objects: unique name
      {"idx", true, nullptr},     {"lines", false, &owned},      {"", true, nullptr},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(list.FindByName(row.name, row.case_insensitive), row.expected)
        << row.name << " " << row.case_insensitive;
  }
  EXPECT_EQ(list.FindByNameAndOwner("lines", "sales", false), &owned);
  EXPECT_EQ(list.FindByNameAndOwner("lines", "Sales", true), nullptr);  // owner always exact
  EXPECT_EQ(list.FindByNameAndOwner("LINES", "", true), &owned);
  // A viewing list returns null whether or not it removed something, so the count and the index
  // tell the result. "orders" does not match "Orders" here, and all three items stay.
  EXPECT_EQ(list.RemoveByName("orders"), nullptr);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.RemoveByPlainName("lines"), nullptr);
  EXPECT_EQ(list.IndexOf(&owned), -1);
}

TEST(InterfaceListLookup, AddUniqueAndAddListCompareTheListNames) {
  TTestSchemaObject index1("idx", "t1.idx");
  TTestSchemaObject index2("idx", "t2.idx");
  TTestSchemaObject index1_again("other", "t1.idx");
  TTestObject plain("p");
  TTestObject plain_other_owner("p");
  plain_other_owner.SetOwnerName("x");
  TTestObject plain_twin("p");

  TXNR_InterfaceList list(TXNR_ObjectType::Unknown, TXNR_ListOwnership::Viewing);
  // AddUnique returns the new index, or -1 when a twin is listed. Schema objects are twins by
  // unique name, so index1_again is refused despite its different plain name. Plain objects are
  // twins only if name and owner both agree, so the "p" with another owner gets index 3.
  EXPECT_EQ(list.AddUnique(&index1), 0);
  EXPECT_EQ(list.AddUnique(&index2), 1);
  EXPECT_EQ(list.AddUnique(&index1_again), -1);
  EXPECT_EQ(list.AddUnique(&plain), 2);
  EXPECT_EQ(list.AddUnique(&plain_other_owner), 3);
  EXPECT_EQ(list.AddUnique(&plain_twin), -1);

  TTestDatabaseObject job1("ev", "db1.ev");
  TTestDatabaseObject job2("ev", "db2.ev");
  TTestDatabaseObject job1_twin("other", "db1.ev");
  TXNR_InterfaceList source(TXNR_ObjectType::Job, TXNR_ListOwnership::Viewing);
  source.Add(&job1);
  source.Add(&job2);
  // Add makes no check for twins, so the source itself holds "db1.ev" twice.
  source.Add(&job1_twin);
  TXNR_InterfaceList target(TXNR_ObjectType::Job, TXNR_ListOwnership::Viewing);
  // With true the second "db1.ev" is skipped, leaving 2 items; with false all three are added
  // again, 2 + 3 = 5.
  target.AddList(source, true);
  EXPECT_EQ(target.Count(), 2);
  target.AddList(source, false);
  EXPECT_EQ(target.Count(), 5);
}

// A test object that counts how often a list reads its name.
class TCountedObject : public TTestObject {
 public:
  TCountedObject(std::string name, int* reads) : TTestObject(std::move(name)), reads_(reads) {}
  std::string GetName() const override {
    // All the objects share one counter. Reaching it through a pointer lets a const method
    // increase it.
    ++*reads_;
    return TTestObject::GetName();
  }

 private:
  int* reads_;
};

TEST(InterfaceListLookup, TenThousandItemsAreFoundWithoutVisitingTheOthers) {
  int reads = 0;
  std::vector<std::unique_ptr<TCountedObject>> objects;
  TXNR_InterfaceList list(TXNR_ObjectType::Unknown, TXNR_ListOwnership::Viewing);
  for (int i = 0; i < 10000; ++i) {
    objects.push_back(std::make_unique<TCountedObject>("Item" + std::to_string(i), &reads));
    list.Add(objects.back().get());
  }
  ASSERT_EQ(list.FindByName("Item0", false), objects[0].get());  // the index is built here
  // Building the index reads the names of the items, so the count starts anew after it.
  reads = 0;
  int lookups = 0;
  for (int i = 0; i < 10000; i += 7) {
    const std::string name = "Item" + std::to_string(i);
    EXPECT_EQ(list.FindByName(name, false), objects[i].get());
    EXPECT_EQ(list.FindByName("ITEM" + std::to_string(i), true), objects[i].get());
    EXPECT_EQ(list.FindByName("ITEM" + std::to_string(i), false), nullptr);
    EXPECT_EQ(list.FindByName(name + "x", true), nullptr);
    EXPECT_TRUE(list.Contains(objects[i].get()));
    // The loop runs 1,429 times, for i from 0 to 9,996 in steps of 7, which allows 5,716 name
    // reads in all. The Contains call is not counted, so any names it read would have to fit in
    // the same allowance.
    lookups += 4;
  }
  // A search that walked the list would read 5,000 names a lookup.
  EXPECT_LE(reads, lookups);
  // Has the name of a listed item but is another object: Contains and IndexOf go by identity,
  // AddUnique by name and owner.
  TCountedObject stranger("Item1", &reads);
  EXPECT_FALSE(list.Contains(&stranger));
  EXPECT_EQ(list.IndexOf(&stranger), -1);
  EXPECT_EQ(list.AddUnique(&stranger), -1);  // a twin by name and owner
}

// The first item of the name as a walk over the list finds it.
IXNR_BaseInterface* FirstNamed(const TXNR_InterfaceList& list, const std::string& name,
                               bool case_insensitive) {
  for (int i = 0; i < list.Count(); ++i) {
    IXNR_BaseInterface* item = list.GetItem(i);
    // This plain walk is the reference for the index: among several matches the lowest position
    // wins.
    if (XNR_SameName(XNR_ListUniqueName(item), name, case_insensitive)) return item;
  }
  return nullptr;
}

TEST(InterfaceListLookup, TheIndexFollowsEveryChangeOfTheList) {
  TTestObject a("a"), b("B"), b_twin("b"), c("c"), d("d");
  TTestSchemaObject index("x", "t.x");
  TXNR_InterfaceList list(TXNR_ObjectType::Unknown, TXNR_ListOwnership::Viewing);
  // Old and new names, other spellings and names not listed are all looked up, so an entry left
  // over from an earlier state shows up too.
  const std::vector<std::string> names = {"a",   "A",   "b", "B",       "c",       "C", "d",
                                          "t.x", "T.X", "x", "renamed", "RENAMED", "z"};
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // The steps build on each other in this order, and the lookups after each one mean that the next
  // change meets an index already in use. Take the renaming of a to "b": an exact search for "b"
  // must move from b_twin at index 2 to a at index 0, while "B" still finds the object at index 1.
  const Step steps[] = {
      {"appended",
       [&] {
         for (IXNR_BaseInterface* item :
              std::initializer_list<IXNR_BaseInterface*>{&a, &b, &b_twin, &c, &index})
           list.Add(item);
       }},
      {"renamed while listed", [&] { c.SetName("renamed"); }},
      {"renamed to a listed name in another case", [&] { a.SetName("b"); }},
      {"moved", [&] { list.MoveUp(&b_twin); }},
      {"removed", [&] { (void)list.Remove(&b_twin); }},
      {"listed twice", [&] { list.Add(&b); }},
      {"one of two places removed", [&] { (void)list.Remove(&b); }},
      {"replaced", [&] { list.Put(0, &d); }},
      {"sorted", [&] { SortInterfaceList(&list); }},
      {"renamed back", [&] { c.SetName("c"); }},
      {"emptied", [&] { list.Clear(); }},
      {"filled again", [&] { list.Add(&c); }},
  };
  for (const Step& step : steps) {
    step.change();
    for (const std::string& name : names) {
      for (const bool case_insensitive : {false, true}) {
        EXPECT_EQ(list.FindByName(name, case_insensitive), FirstNamed(list, name, case_insensitive))
            << step.what << ": " << name << " " << case_insensitive;
      }
    }
    // Compares Contains with a walk by identity. After one of the two places of b is removed, b
    // must still count as listed.
    for (TTestObject* object : {&a, &b, &b_twin, &c, &d}) {
      bool listed = false;
      for (int i = 0; i < list.Count(); ++i) listed = listed || list.GetItem(i) == object;
      EXPECT_EQ(list.Contains(object), listed) << step.what << ": " << object->GetName();
    }
  }
}

TEST(InterfaceListOrder, MoveUpAndMoveDownStopAtTheEnds) {
  TDestroyLog destroyed;
  std::unique_ptr<TXNR_InterfaceList> list = OwningList({"a", "b", "c"}, &destroyed);
  // Moving the first item up or the last one down does nothing and raises no error.
  list->MoveUp(list->GetItem(0));
  list->MoveDown(list->GetItem(2));
  EXPECT_EQ(Names(*list), (std::vector<std::string>{"a", "b", "c"}));
  list->MoveDown(list->GetItem(0));
  EXPECT_EQ(Names(*list), (std::vector<std::string>{"b", "a", "c"}));
  list->MoveUp(list->GetItem(2));
  EXPECT_EQ(Names(*list), (std::vector<std::string>{"b", "c", "a"}));

  TTestObject stranger("stranger");
  try {
    list->MoveUp(&stranger);
    FAIL();
  } catch (const EXNR& e) {
    EXPECT_STREQ(e.what(), "Item \"stranger\" not found in list.");
  }
  EXPECT_THROW(list->MoveDown(&stranger), EXNR);
  try {
    // With three items the last index is 2, so 3 is the first one out of bounds.
    list->GetItem(3);
    FAIL();
  } catch (const EXNR& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (3)");
  }
}

TEST(InterfaceListItems, EndLoadAllAndPrimaryKeyColumns) {
  TTestColumn id("id", 1), name("name", 2);
  TTestObject not_a_column("x");
  TXNR_InterfaceList list(TXNR_ObjectType::Column, TXNR_ListOwnership::Viewing);
  // An item that is no column must not disturb the primary key search, which has to pass over it.
  list.Add(&not_a_column);
  list.Add(&id);
  list.Add(&name);
  id.BeginLoad();
  // Reaches every item, including those for which no load was begun; they simply stay clean.
  list.EndLoadAll();
  EXPECT_TRUE(id.IsClean());
  EXPECT_TRUE(not_a_column.IsClean());
  EXPECT_FALSE(list.HasPrimaryKeyColumn());
  // The key column is the last item, so the search has to go through the whole list.
  name.SetInPrimaryKey(true);
  EXPECT_TRUE(list.HasPrimaryKeyColumn());
}

TEST(InterfaceSupport, SupportsAndIdentityGoThroughTheObject) {
  TTestColumn column("id", 1);
  IXNR_BaseInterface* base = &column;
  IXNR_Column* as_column = Supports<IXNR_Column>(base);
  ASSERT_NE(as_column, nullptr);
  EXPECT_TRUE(ObjectSupports<IXNR_Column>(base));
  EXPECT_FALSE(ObjectSupports<IXNR_SchemaObject>(base));
  EXPECT_EQ(as_column->GetObject(), base->GetObject());
  TXNR_InterfaceList list(TXNR_ObjectType::Column, TXNR_ListOwnership::Viewing);
  // Added through one interface and looked up through another. The two pointers may hold different
  // addresses for the same object, so the list has to compare the objects' identity.
  list.Add(as_column);
  EXPECT_EQ(list.IndexOf(base), 0);
}

TEST(InterfaceSupport, OwnershipMovesBetweenInterfacesOfTheSameObject) {
  TDestroyLog destroyed;
  TXNR_Owned<IXNR_BaseInterface> created =
      XNR_MakeOwned<TTestSchemaObject>("idx", "t.idx", &destroyed);
  // A conversion that fails gives null and leaves the ownership where it was; only a successful
  // one empties the source.
  TXNR_Owned<IXNR_Column> not_a_column = XNR_OwnedAs<IXNR_Column>(created);
  EXPECT_EQ(not_a_column, nullptr);
  ASSERT_NE(created, nullptr);  // still owned here
  TXNR_Owned<IXNR_SchemaObject> schema_object = XNR_OwnedAs<IXNR_SchemaObject>(created);
  EXPECT_EQ(created, nullptr);
  EXPECT_EQ(schema_object->GetUniqueName(), "t.idx");
  // Freeing through the second interface destroys the whole object, and the single log entry shows
  // that it happens once.
  schema_object.reset();
  EXPECT_EQ(destroyed, TDestroyLog{"idx"});
}

}  // namespace

}  // namespace quelmo
