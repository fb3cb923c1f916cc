// Privilege states of a grantee, as the grant tables give them and as edits change them, and
// the statements they write; no server (the server round trip is in the server tests).

#include "schema/mysql/mysql_grants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mysql_object_samples.h"
#include "schema/schema_exceptions.h"

namespace quelmo {
namespace {

using P = TMySQLPrivilege;
using S = TMySQLPrivilegeState;
using T = TXNR_ObjectType;

// The owner is declared before the grantable because members are initialized in order of
// declaration and the grantable takes owner.get(). Swapping the two would read the owner before it
// exists.
struct TGrantableOn {
  explicit TGrantableOn(T type, const std::string& name = "t")
      : owner(XNR_MakeOwned<test::TSampleMySQLSchemaObject>(type)),
        grantable(nullptr, name, owner.get()) {}
  TXNR_Owned<test::TSampleMySQLSchemaObject> owner;
  TMySQLGrantableImpl grantable;
};

// A fresh grantee without grants on each call, so no state leaks from one case to the next.
TMySQLGranteeImpl Bob() {
  return TMySQLGranteeImpl(nullptr, {"bob", "%", false}, 7, false);
}

// Each privilege has a current state, which edits change, and a saved one, which stands for what
// the server holds. Only Apply moves the saved state; Cancel brings the current one back to it.
TEST(MySQLGrantsTest, EditsMoveEachPrivilegeThroughItsStates) {
  enum Op { Grant, GrantWithOption, Revoke, Toggle, ToggleWithOption, Cancel, Apply };
  struct TCase {
    const char* held;  // the grant table's list for select
    std::vector<Op> ops;
    S current;
    S saved;
  };
  // Edits are measured against the saved state: with "Select" held, Revoke then Grant ends in
  // Granted, not GrantPending. A toggle with the grant option raises a pending plain grant, while
  // a plain toggle takes back a pending grant of either sort.
  const std::vector<TCase> cases = {
      {"", {Grant}, S::GrantPending, S::NotGranted},
      {"", {GrantWithOption}, S::GrantWithGrantOptionPending, S::NotGranted},
      {"Select", {Grant}, S::Granted, S::Granted},
      {"Select", {Revoke, Grant}, S::Granted, S::Granted},
      {"Select", {Revoke}, S::RevokePending, S::Granted},
      {"Select,Grant", {Revoke}, S::RevokePending, S::GrantedWithGrantOption},
      {"", {Grant, Revoke}, S::NotGranted, S::NotGranted},
      {"", {Toggle}, S::GrantPending, S::NotGranted},
      {"", {Toggle, Toggle}, S::NotGranted, S::NotGranted},
      {"", {ToggleWithOption, Toggle}, S::NotGranted, S::NotGranted},
      {"", {Toggle, ToggleWithOption}, S::GrantWithGrantOptionPending, S::NotGranted},
      {"Select", {Toggle}, S::RevokePending, S::Granted},
      {"Select", {Toggle, Toggle}, S::Granted, S::Granted},
      {"Select,Grant", {Toggle, Toggle}, S::GrantedWithGrantOption, S::GrantedWithGrantOption},
      {"Select", {Revoke, Cancel}, S::Granted, S::Granted},
      {"", {Grant, Apply}, S::Granted, S::Granted},
      {"", {GrantWithOption, Apply}, S::GrantedWithGrantOption, S::GrantedWithGrantOption},
      {"Select", {Revoke, Apply}, S::NotGranted, S::NotGranted},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.held) + " after " + std::to_string(c.ops.size()) + " edits");
    TGrantableOn on(T::Table);
    TMySQLGranteeImpl grantee = Bob();
    // Text from the grant tables sets the current and saved states alike, so nothing is pending
    // yet. "Grant" in the list is no privilege of its own; it turns the others into
    // GrantedWithGrantOption.
    grantee.AddGrantsFromText(on.grantable, c.held);
    const TMySQLPrivileges select = PrivilegeBit(P::Select);
    for (Op op : c.ops) {
      switch (op) {
        case Grant:
          grantee.GrantPrivileges(on.grantable, select, false);
          break;
        case GrantWithOption:
          grantee.GrantPrivileges(on.grantable, select, true);
          break;
        case Revoke:
          grantee.RevokePrivileges(on.grantable, select);
          break;
        case Toggle:
          grantee.TogglePrivileges(on.grantable, select, false);
          break;
        case ToggleWithOption:
          grantee.TogglePrivileges(on.grantable, select, true);
          break;
        case Cancel:
          grantee.CancelChanges(on.grantable, select);
          break;
        case Apply:
          grantee.ApplyChanges(on.grantable, select);
          break;
      }
    }
    EXPECT_EQ(grantee.GetPrivilegeState(on.grantable, P::Select), c.current);
    // The entry is found by name and type, "t" being the default name of TGrantableOn; slot 0 of
    // saved belongs to P::Select.
    EXPECT_EQ(grantee.FindOrAddPrivileges("t", T::Table).saved[0], c.saved);
    // Pending means edited since the last Cancel or Apply, not that the states differ: Grant then
    // Revoke on nothing held ends in NotGranted and still counts as pending, as does granting what
    // is already held.
    EXPECT_EQ(grantee.HasPendingChanges(), c.ops.back() != Cancel && c.ops.back() != Apply);
  }
}

TEST(MySQLGrantsTest, UnknownWordsOfTheGrantTablesAreSkippedOneByOne) {
  TGrantableOn on(T::Table);
  TMySQLGranteeImpl grantee = Bob();
  EXPECT_NO_THROW(grantee.AddGrantsFromText(
      on.grantable, "Select,Create View,Show view,Trigger,Delete versioning rows,Grant"));
  // The grant option stands last in the list, after the unknown words, so it counts only if each
  // of those is skipped without ending the loop.
  EXPECT_EQ(grantee.GetPrivilegeState(on.grantable, P::Select), S::GrantedWithGrantOption);
  // Words match as a whole: "Create View" must not be taken for Create.
  EXPECT_EQ(grantee.GetPrivilegeState(on.grantable, P::Create), S::NotGranted);
  TGrantableOn routine(T::Procedure, "p");
  grantee.AddGrantsFromText(routine.grantable, "Execute,Alter Routine");
  EXPECT_EQ(grantee.GetPrivilegeState(routine.grantable, P::Execute), S::Granted);
  // The same word that AddGrantsFromText passes over throws when parsed directly, so a caller with
  // text from the grant tables has to handle it.
  EXPECT_THROW(ParsePrivilegeName("ALTER ROUTINE"), EXNR);
  EXPECT_EQ(SplitPrivilegeList("  "), std::vector<std::string>{});
  // Entries are split at commas and put in upper case but not trimmed, so the blank after a comma
  // stays in " INSERT".
  EXPECT_EQ(SplitPrivilegeList("Select, Insert"), (std::vector<std::string>{"SELECT", " INSERT"}));
}

TEST(MySQLGrantsTest, StatementsWritePendingChangesOrEverythingHeld) {
  TGrantableOn on(T::Table);
  TMySQLGranteeImpl grantee = Bob();
  grantee.AddGrantsFromText(on.grantable, "Select,Insert,Grant");
  // 1 asks for everything held and 0 for pending changes only; straight after loading, the second
  // list is empty.
  EXPECT_EQ(grantee.GetStatements(1),
            std::vector<std::string>{"GRANT SELECT, INSERT ON t TO `bob`@`%` WITH GRANT OPTION;"});
  EXPECT_TRUE(grantee.GetStatements(0).empty());
  grantee.RevokePrivileges(on.grantable, PrivilegeBit(P::Select));
  EXPECT_EQ(grantee.GetStatements(0),
            std::vector<std::string>{"REVOKE SELECT ON t FROM `bob`@`%`;"});
  // The pending revoke comes first, and SELECT is gone from the GRANT that follows; otherwise
  // running both in order would give it back.
  EXPECT_EQ(grantee.GetStatements(1),
            (std::vector<std::string>{"REVOKE SELECT ON t FROM `bob`@`%`;",
                                      "GRANT INSERT ON t TO `bob`@`%` WITH GRANT OPTION;"}));
  // A name that matches no object gives no statements, and neither does an argument other than 0
  // or 1.
  EXPECT_TRUE(grantee.GetStatementsFor(1, "other").empty());
  EXPECT_TRUE(grantee.GetStatements(2).empty());
  // Apply only moves the states, as if the statements had been run; after it the revoke is no
  // longer pending.
  grantee.ApplyChanges(on.grantable, PrivilegeBit(P::Select));
  EXPECT_TRUE(grantee.GetStatements(0).empty());
}

TEST(MySQLGrantsTest, GranteeNamesKeepUserAndHostApart) {
  struct TCase {
    TMySQLGranteeName name;
    std::string display;
    std::string quoted;
  };
  // Display joins the parts with a plain "@", so "a@b@localhost" does not tell where the user
  // ends; Quoted does. A backtick inside a part is doubled, so the host h` becomes `h```: the
  // opening one, two for its own and the closing one. With the last field true the host is left
  // out.
  const std::vector<TCase> cases = {
      {{"bob", "%", false}, "bob@%", "`bob`@`%`"},
      {{"a@b", "localhost", false}, "a@b@localhost", "`a@b`@`localhost`"},
      {{"o'neil", "127.0.0.1", false}, "o'neil@127.0.0.1", "`o'neil`@`127.0.0.1`"},
      {{"x`y", "h`", false}, "x`y@h`", "`x``y`@`h```"},
      {{"auditor", "", true}, "auditor", "`auditor`"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(c.name.Display(), c.display);
    EXPECT_EQ(c.name.Quoted(), c.quoted);
  }
}

TEST(MySQLGrantsTest, EachObjectKindSupportsItsOwnPrivileges) {
  struct TCase {
    T type;
    P privilege;
    bool supported;
  };
  const std::vector<TCase> cases = {
      {T::Table, P::Index, true},        {T::View, P::Index, false},
      {T::Procedure, P::Index, false},   {T::Table, P::Select, true},
      {T::View, P::Alter, true},         {T::Table, P::Execute, false},
      {T::Table, P::GrantOption, false}, {T::View, P::Usage, false},
      {T::Function, P::Execute, true},   {T::ExternalFunction, P::Execute, true},
      {T::Procedure, P::Select, false},
  };
  for (const TCase& c : cases) {
    // Packs both values into one number for the trace: type 3 with privilege 5 would show as 305.
    SCOPED_TRACE(static_cast<int>(c.type) * 100 + static_cast<int>(c.privilege));
    EXPECT_EQ(TGrantableOn(c.type).grantable.SupportsPrivilege(c.privilege), c.supported);
  }
  // A kind of object that takes no privileges throws instead of answering false, so callers must
  // ask only about the kinds listed above.
  EXPECT_THROW(TGrantableOn(T::Trigger).grantable.SupportsPrivilege(P::Select), EXNR);
}

}  // namespace
}  // namespace quelmo
