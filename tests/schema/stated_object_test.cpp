/*
 * Drives stated objects through their state transitions and compares the outcome with tables. A
 * row holds one operation and a column one start state; for each cell a fresh object is brought
 * into the start state, the operation runs, and the resulting state must match. Smaller tests then
 * check what the tables leave out: the was-new flag, the modified flag with its OnChange callback,
 * cloning, and IDs.
 */
#include "schema/stated_object.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <regex>

#include "schema/schema_exceptions.h"
#include "schema_test_objects.h"

namespace quelmo {

namespace {

using test::TTestObject;
using S = TXNR_ObjectState;

// Brings a fresh object into each state through the public operations only.
void EnterState(TStatedInterfaceObject& object, S state) {
  switch (state) {
    case S::Initial:
      break;
    case S::New:
      object.MarkNew();
      break;
    case S::Modified:
      object.MarkModified();
      break;
    case S::Clean:
      object.EndLoad();
      break;
    case S::Loading:
      object.BeginLoad();
      break;
    case S::Deleted:
      object.MarkDeleted();
      break;
    case S::Copying:
      object.BeginCopy();
      break;
  }
  // Confirms the start state before the operation under test runs. A fatal assertion returns from
  // this helper only, so the calling test records the failure and goes on.
  ASSERT_EQ(object.GetState(), state);
}

// The position here is the column in Operation::after, so reordering shifts the meaning of the
// rows. A new state also needs the array size and the loop bound of 7 raised.
constexpr S kAllStates[] = {S::Initial, S::New,     S::Modified, S::Clean,
                            S::Loading, S::Deleted, S::Copying};

struct Operation {
  const char* name;
  std::function<void(TStatedInterfaceObject&)> run;
  // The state after the operation from each state in kAllStates order; nullopt: the
  // operation fails its assertion and the state stays.
  std::optional<S> after[7];
};

TEST(StatedInterfaceObject, StateMachine) {
  const std::optional<S> none;
  // To read a cell, count along kAllStates: in the MarkModified row, index 1 (New) stays New and
  // index 4 (Loading) stays Loading, while index 6 (Copying) becomes Modified. BeginCopy is
  // accepted from indexes 0 and 3 only, Initial and Clean.
  const Operation operations[] = {
      {"MarkNew",
       [](auto& o) { o.MarkNew(); },
       {S::New, S::New, S::New, S::New, S::New, S::New, S::New}},
      {"ResetToNew",
       [](auto& o) { o.ResetToNew(); },
       {S::New, S::New, S::New, S::New, S::New, S::New, S::New}},
      {"BeginLoad",
       [](auto& o) { o.BeginLoad(); },
       {S::Loading, S::Loading, S::Loading, S::Loading, S::Loading, S::Loading, S::Loading}},
      {"EndLoad",
       [](auto& o) { o.EndLoad(); },
       {S::Clean, S::Clean, S::Clean, S::Clean, S::Clean, S::Clean, S::Clean}},
      {"BeginCopy",
       [](auto& o) { o.BeginCopy(); },
       {S::Copying, none, none, S::Copying, none, none, none}},
      {"EndCopy",
       [](auto& o) { o.EndCopy(); },
       {S::Clean, S::Clean, S::Clean, S::Clean, S::Clean, S::Clean, S::Clean}},
      {"MarkModified",
       [](auto& o) { o.MarkModified(); },
       {S::Modified, S::New, S::Modified, S::Modified, S::Loading, S::Deleted, S::Modified}},
      {"MarkDeleted",
       [](auto& o) { o.MarkDeleted(); },
       {S::Deleted, S::Deleted, S::Deleted, S::Deleted, S::Deleted, S::Deleted, S::Deleted}},
  };
  for (const Operation& operation : operations) {
    for (int from = 0; from < 7; ++from) {
      // The cells share the same assertion lines, so the trace tells which row and column failed.
      SCOPED_TRACE(std::string(operation.name) + " from state " + std::to_string(from));
      TTestObject object("o");
      EnterState(object, kAllStates[from]);
      const std::optional<S> expected = operation.after[from];
      if (expected) {
        operation.run(object);
        EXPECT_EQ(object.GetState(), *expected);
      } else {
        try {
          operation.run(object);
          // Reached only when the operation returned without throwing; an exception of an
          // unrelated type passes the handler below and fails the test through the framework.
          ADD_FAILURE() << "no assertion";
        } catch (const EAssertionFailed& e) {
          EXPECT_STREQ(e.what(), "Cannot start copying an object unless it's state is \"clean\".");
        }
        EXPECT_EQ(object.GetState(), kAllStates[from]);
      }
    }
  }
}

TEST(StatedInterfaceObject, StateTestsAnswerTheirStateOnly) {
  for (S state : kAllStates) {
    TTestObject object("o");
    EnterState(object, state);
    EXPECT_EQ(object.IsNew(), state == S::New);
    EXPECT_EQ(object.IsModified(), state == S::Modified);
    EXPECT_EQ(object.IsClean(), state == S::Clean);
    EXPECT_EQ(object.IsLoading(), state == S::Loading);
    EXPECT_EQ(object.IsDeleted(), state == S::Deleted);
    EXPECT_EQ(object.IsCopying(), state == S::Copying);
  }
}

// The first EndLoad starts from New and leaves the flag true; the second starts from Clean and
// leaves it false. MarkNew alone does not bring the flag back, so it cannot be read as "is new
// now".
TEST(StatedInterfaceObject, EndLoadTwiceOnANewObjectTogglesWasNew) {
  TTestObject object("o");
  object.MarkNew();
  object.EndLoad();
  EXPECT_TRUE(object.GetWasNew());
  object.EndLoad();
  EXPECT_FALSE(object.GetWasNew());
  object.MarkNew();
  EXPECT_FALSE(object.GetWasNew());
}

TEST(StatedInterfaceObject, MarkModifiedFiresOnChangeOnlyWhenItTakesEffect) {
  TTestObject object("o");
  int changes = 0;
  object.OnChange = [&](TStatedInterfaceObject* sender) {
    EXPECT_EQ(sender, &object);
    ++changes;
  };
  object.MarkNew();
  object.MarkModified();  // new: ignored
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(object.GetModifiedFlag());
  // EndLoad takes the object out of New, so the next MarkModified takes effect: one callback and
  // the flag set.
  object.EndLoad();
  object.MarkModified();
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(object.GetModifiedFlag());
  object.EndLoad();  // the flag survives the state
  EXPECT_TRUE(object.IsClean());
  EXPECT_TRUE(object.GetModifiedFlag());
}

TEST(StatedInterfaceObject, CopyOfACleanObjectEndsClean) {
  TTestObject source("orders");
  source.EndLoad();
  source.SetTag(42);
  TXNR_Owned<IXNR_BaseInterface> copy = source.Clone();
  EXPECT_TRUE(copy->IsClean());
  EXPECT_TRUE(copy->IsClone());
  // The copy is a separate instance with the source's object ID, so equal IDs do not prove the
  // same object.
  EXPECT_EQ(copy->GetObjectID(), source.GetObjectID());
  EXPECT_NE(copy->GetObject(), source.GetObject());
  copy->MarkNew();
  EXPECT_FALSE(copy->IsClone());
}

// The plain stated object has no loading or copying; its EndLoad is MarkClean.
TEST(StatedObject, StateMachine) {
  struct Row {
    const char* name;
    std::function<void(TStatedObject&)> run;
    S after[4];  // from each of from_states
  };
  const S from_states[] = {S::Initial, S::New, S::Clean, S::Deleted};
  // Initial needs no call, as a fresh object starts there.
  auto enter = [](TStatedObject& o, S state) {
    if (state == S::New) o.MarkNew();
    if (state == S::Clean) o.MarkClean();
    if (state == S::Deleted) o.MarkDeleted();
  };
  const Row rows[] = {
      {"MarkNew", [](auto& o) { o.MarkNew(); }, {S::New, S::New, S::New, S::New}},
      {"MarkClean", [](auto& o) { o.MarkClean(); }, {S::Clean, S::Clean, S::Clean, S::Clean}},
      {"EndLoad", [](auto& o) { o.EndLoad(); }, {S::Clean, S::Clean, S::Clean, S::Clean}},
      {"MarkModified",
       [](auto& o) { o.MarkModified(); },
       {S::Modified, S::New, S::Modified, S::Deleted}},
      {"MarkDeleted",
       [](auto& o) { o.MarkDeleted(); },
       {S::Deleted, S::Deleted, S::Deleted, S::Deleted}},
  };
  for (const Row& row : rows) {
    for (int i = 0; i < 4; ++i) {
      TStatedObject object;
      enter(object, from_states[i]);
      ASSERT_EQ(object.GetState(), from_states[i]);
      row.run(object);
      EXPECT_EQ(object.GetState(), row.after[i]) << row.name << " from " << i;
      // Even New followed by MarkClean or EndLoad leaves the flag false, unlike EndLoad on the
      // interface object above.
      EXPECT_FALSE(object.GetWasNew());
    }
  }
}

TEST(StatedObject, EnsureIDGivesOneStableRandomGUID) {
  TStatedObject object;
  EXPECT_TRUE(object.GetID().IsEmpty());
  object.EnsureID();
  const std::string id = object.GetIDAsString();
  // Braces around upper-case hex groups of 8, 4, 4, 4 and 12 digits: 38 characters in all.
  EXPECT_TRUE(std::regex_match(id, std::regex("\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}")));
  object.EnsureID();
  EXPECT_EQ(object.GetIDAsString(), id);

  TStatedObject other;
  other.SetIDFromString(id);
  EXPECT_EQ(other.GetID(), object.GetID());
  // Text that is not a GUID throws, and the ID set before must survive the failed call.
  EXPECT_THROW(other.SetIDFromString("not a guid"), EGUIDConvertError);
  EXPECT_EQ(other.GetIDAsString(), id);
}

}  // namespace

}  // namespace quelmo
