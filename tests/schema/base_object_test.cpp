// The generic object classes: names and their forms, validation, copies, DDL options and
// object listeners.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "generic_schema_product.h"
#include "schema/database_object.h"
#include "schema/interface_list.h"
#include "schema/schema_exceptions.h"

namespace quelmo::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Derives straight from TXNR_BaseSimpleObject, the level at which adding a listener is refused.
class TSimple : public TXNR_BaseSimpleObject {
 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TSimple>();
  }
};

// Serves as the source of the wrong kind: it has a name to copy, but is no TItem.
class TPlain : public TXNR_BaseObject {
 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TPlain>();
  }
};

// Stands for objects that hang on a database: it finds its schema through the database it is given
// and puts the owner into its full name.
class TEventObject : public TXNR_DatabaseObject {
 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TEventObject>();
  }
};

// Gives an item as if it had just been read from a server. The name is set between BeginLoad and
// EndLoad, so the item counts as clean and remembers whether the name was in small letters; a name
// set outside loading would do neither.
TXNR_Owned<TItem> Named(const std::string& name) {
  auto item = XNR_MakeOwned<TItem>(TXNR_ObjectType::Procedure, nullptr);
  item->BeginLoad();
  item->SetName(name);
  item->EndLoad();
  return item;
}

// The flag needs both conditions. "orders" set while loading gives true, "Orders" fails for its
// capital, and "orders" set outside loading gives false. Digits and underscores do not count
// against a name, as "order_2" shows.
TEST(GenericObject, NameIsLowerCaseOnlyForLowerCaseNamesSetWhileLoading) {
  struct TCase {
    bool loading;
    const char* name;
    bool lower;
  };
  for (const TCase& c : {TCase{true, "orders", true}, TCase{true, "Orders", false},
                         TCase{true, "order_2", true}, TCase{false, "orders", false}}) {
    TItem item(TXNR_ObjectType::Procedure, nullptr);
    if (c.loading) item.BeginLoad();
    item.SetName(c.name);
    EXPECT_EQ(item.GetNameIsLowerCase(), c.lower) << c.name;
  }
  TXNR_Owned<TItem> item = Named("orders");
  // Setting the name it already has is no change: the state stays clean and the flag stays true.
  item->SetName("orders");
  EXPECT_TRUE(item->IsClean());
  // A real change outside loading marks the item modified and drops the flag, although "clients"
  // has no capital either.
  item->SetName("clients");
  EXPECT_TRUE(item->IsModified());
  EXPECT_FALSE(item->GetNameIsLowerCase());
}

TEST(GenericObject, ValidateReportsAMissingNameOnce) {
  TItem item(TXNR_ObjectType::Procedure, nullptr);
  // The first result is ignored on purpose. The second call must start from an empty list, or the
  // message would be there twice.
  item.Validate();
  const TXNR_ValidationMessages& messages = item.Validate();
  EXPECT_THAT(messages, ElementsAre(TXNR_ValidationMessage{"No name assigned to object.", 2}));
  item.SetName("p1");
  EXPECT_THAT(item.Validate(), IsEmpty());
}

// A clone is the same object in another copy: it keeps the object ID, the schema pointer, the tag
// and the names. Listeners belong to the source and are not carried over, so a change to the copy
// does not reach them.
TEST(GenericObject, CloneCopiesIdentityButNoListeners) {
  TGenericTestSchema schema;
  TXNR_Owned<TItem> source = Named("p1");
  source->SetOwnerName("db1");
  source->SetTag(42);
  source->SetSchema(&schema);
  source->SetFlagB(true);
  TEventLog listener;
  source->AddObjectListener(&listener);

  TXNR_Owned<IXNR_BaseInterface> copy = source->Clone();
  auto* item = dynamic_cast<TItem*>(copy.get());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetName(), "p1");
  EXPECT_EQ(item->GetOwnerName(), "db1");
  EXPECT_EQ(item->GetTag(), 42);
  EXPECT_EQ(item->GetObjectID(), source->GetObjectID());
  EXPECT_EQ(item->GetSchema(), &schema);
  EXPECT_TRUE(item->GetFlagA());
  EXPECT_TRUE(item->GetFlagB());
  EXPECT_TRUE(item->IsClean());
  EXPECT_TRUE(item->IsClone());
  EXPECT_EQ(item->ObjectListenerCount(), 0);
  // An object made on its own gets an ID of its own, so the equal IDs above come from the cloning.
  EXPECT_NE(Named("p2")->GetObjectID(), source->GetObjectID());
  // The listener is declared after the source and is destroyed before it, so it is taken off while
  // both still exist.
  source->RemoveObjectListener(&listener);
}

// The kind of the source has to be checked before the first field is copied. A later check would
// leave the target with the name "other" or marked as modified.
TEST(GenericObject, AssignFromTheWrongKindChangesNothing) {
  TXNR_Owned<TItem> item = Named("p1");
  TPlain plain;
  plain.SetName("other");
  EXPECT_THROW(item->Assign(&plain), EIntfCastError);
  EXPECT_EQ(item->GetName(), "p1");
  EXPECT_TRUE(item->IsClean());
  TEventObject event;
  EXPECT_THROW(event.Assign(item.get()), EIntfCastError);
  EXPECT_EQ(event.GetName(), "");
}

// Bad options raise an assertion before the queued statements are touched. The value 0x00011 sets
// two flags that exclude each other; 0 asks for nothing at all.
TEST(GenericObject, ExtractDDLChecksItsOptions) {
  struct TCase {
    TXNR_DDLOptions options;
    const char* message;
  };
  TItem item(TXNR_ObjectType::Procedure, nullptr);
  item.AddDDL("DROP PROCEDURE p1", "Drop Procedure");
  for (const TCase& c :
       {TCase{0x00011, "Cannot have both CREATE and MODIFIED in ExtractDDL options."},
        TCase{0, "Options can not be empty in ExtractDDL."}}) {
    try {
      item.ExtractDDL(c.options);
      ADD_FAILURE() << "no assertion for " << c.options;
    } catch (const EAssertionFailed& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
    // The statement added above is still queued, so a refused call can be repeated with valid
    // options.
    EXPECT_EQ(item.GetDDLList().Count(), 1);
  }
  // The queued statement is a drop, and asking for the create text does not return it.
  EXPECT_TRUE(item.ExtractDDL(kDDLCreate | kDDLTerminator).IsEmpty());
}

TEST(GenericObject, ListenersHearNewestFirstAndOnce) {
  TXNR_Owned<TItem> item = Named("p1");
  std::vector<std::string> heard;
  struct TNamed : IXNR_ObjectListener {
    TNamed(std::string name, std::vector<std::string>* heard)
        : name(std::move(name)), heard(heard) {}
    std::string name;
    std::vector<std::string>* heard;
    void ObjectNotify(const IXNR_ObjectEvent& event) override {
      heard->push_back(name + std::to_string(static_cast<int>(event.GetKind())));
    }
  };
  TNamed a("A", &heard);
  TNamed b("B", &heard);
  item->AddObjectListener(&a);
  item->AddObjectListener(&b);
  // Adding a listener again returns 0 and makes no second entry, so "A" is heard once per event
  // below.
  EXPECT_EQ(item->AddObjectListener(&a), 0);
  item->NotifyChanged();
  // Each entry is the listener's name and the number of the event kind. B was added last and is
  // told first.
  EXPECT_THAT(heard, ElementsAre("B2", "A2"));
  heard.clear();
  item->NotifyRemoved();
  // One removal sends two events: kind 1 goes to all listeners before kind 0 goes to any.
  EXPECT_THAT(heard, ElementsAre("B1", "A1", "B0", "A0"));
  // The removal also empties the list. The listeners are declared after the item and are destroyed
  // first, so no pointer to them may stay behind.
  EXPECT_EQ(item->ObjectListenerCount(), 0);

  TSimple simple;
  try {
    simple.AddObjectListener(&a);
    FAIL() << "no error";
  } catch (const EXNR& error) {
    EXPECT_STREQ(error.what(), "Not supported for TXNR_BaseSimpleObject");
  }
}

// A backquote inside a name is doubled, so "a`b" becomes "`a``b`". An item without a schema puts
// its owner in front of the qualified name. With the test schema the owner is left out, and the
// qualified name equals the quoted one.
TEST(GenericObject, NameForms) {
  TXNR_Owned<TItem> item = Named("a`b");
  EXPECT_EQ(item->GetQuotedName(), "`a``b`");  // no schema: backquoted
  item->SetOwnerName("db1");
  EXPECT_EQ(item->GetQualifiedName(), "`db1`.`a``b`");

  TGenericTestSchema schema;
  TXNR_Owned<TItem> t1 = Named("t1");
  t1->SetSchema(&schema);
  t1->SetOwnerName("db1");
  EXPECT_EQ(t1->GetFullName(), "t1");
  EXPECT_EQ(t1->GetUniqueName(), "t1");
  EXPECT_EQ(t1->GetScopedName(), "t1");
  EXPECT_EQ(t1->GetQualifiedName(), t1->GetQuotedName());

  auto database = std::make_shared<TGenericDatabase>();
  // The event gets no schema of its own; GetSchema has to reach this one through the database.
  database->default_schema = &schema;
  TEventObject event;
  event.SetName("e1");
  event.SetOwnerName("db1");
  event.SetDatabase(database);
  EXPECT_EQ(event.GetSchema(), &schema);
  EXPECT_EQ(event.GetFullName(), "db1.e1");
  EXPECT_EQ(event.GetLookupName(), "db1.e1");
  EXPECT_EQ(event.GetQualifiedName(), "`e1`");  // quoted once

  try {
    t1->SaveToXMLFile("x.xml");
    FAIL() << "no error";
  } catch (const EXNR& error) {
    // The message ends with the name of the object's class.
    EXPECT_STREQ(error.what(), "SaveToXMLFile not supported for object TItem");
  }
}

TEST(GenericObject, FindInListByRelationAndFullName) {
  TGenericTestSchema schema;
  TXNR_InterfaceList list(TXNR_ObjectType::Index, TXNR_ListOwnership::Owning);
  TXNR_Owned<TTable> t1 = schema.MakeTable("t1");
  TXNR_Owned<TTable> t2 = schema.MakeTable("t2");
  // The list takes over the index, while the raw pointer is kept to tell the two entries named
  // "i1" apart by address.
  TIndex* on_t1 = schema.MakeIndex("i1", t1.get()).release();
  list.Add(TXNR_Owned<IXNR_BaseInterface>(on_t1));
  list.Add(TXNR_Owned<IXNR_BaseInterface>(schema.MakeIndex("i1", t2.get()).release()));

  TXNR_Owned<TIndex> wanted = schema.MakeIndex("i1", t1.get());
  // Both entries have the same name, so the relation name decides which one is returned.
  EXPECT_EQ(FindIndexInList(list, wanted.get()), on_t1);
  // The comparison respects case: "I1" does not match "i1".
  wanted->SetName("I1");
  EXPECT_EQ(FindIndexInList(list, wanted.get()), nullptr);
  // An index without a relation name cannot be looked up. That is treated as a mistake of the
  // caller and raises an assertion, not as a search that finds nothing.
  wanted->SetRelationName("");
  EXPECT_THROW(FindIndexInList(list, wanted.get()), EAssertionFailed);
  EXPECT_THROW(FindIndexInList(list, nullptr), EAssertionFailed);
}

}  // namespace
}  // namespace quelmo::test
