// The database's list changes: adding, modifying, deleting and synchronising objects, list
// events, listeners, and Unload.

#include <algorithm>
#include <utility>

#include "schema/first_failure.h"
#include "schema/generic_database.h"
#include "schema/interface_list_functions.h"
#include "schema/schema_exceptions.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {

namespace {

using Slot = TXNR_DatabaseListSlot;
using T = TXNR_ObjectType;

// Untyped and ServerUsers are absent, so AddDatabaseObject raises EXNR for an object of either
// kind before it touches a list.
constexpr std::initializer_list<Slot> kAddSlots = {Slot::Assemblies,      Slot::DatabaseTriggers,
                                                   Slot::DatabaseSchemas, Slot::Roles,
                                                   Slot::Groups,          Slot::Users,
                                                   Slot::LoginPolicies,   Slot::EncryptionKeys,
                                                   Slot::LogFiles,        Slot::ShadowFiles,
                                                   Slot::DataFiles,       Slot::Directories,
                                                   Slot::RemoteServers,   Slot::Jobs};
// Data files, log files, shadow files and directories can be added and deleted but not modified:
// ModifyDatabaseObject raises EXNR for them.
constexpr std::initializer_list<Slot> kModifySlots = {
    Slot::Assemblies,     Slot::DatabaseTriggers, Slot::DatabaseSchemas, Slot::Jobs,
    Slot::Roles,          Slot::Groups,           Slot::Users,           Slot::LoginPolicies,
    Slot::EncryptionKeys, Slot::RemoteServers};
// Holds the same fourteen slots as kAddSlots. SlotForObject tests mere membership, so the order
// within these three lists has no effect.
constexpr std::initializer_list<Slot> kDeleteSlots = {Slot::DatabaseTriggers, Slot::Assemblies,
                                                      Slot::Directories,      Slot::RemoteServers,
                                                      Slot::DatabaseSchemas,  Slot::Roles,
                                                      Slot::Groups,           Slot::Users,
                                                      Slot::LoginPolicies,    Slot::EncryptionKeys,
                                                      Slot::LogFiles,         Slot::ShadowFiles,
                                                      Slot::DataFiles,        Slot::Jobs};

// The order in which Unload frees the kind lists.
constexpr Slot kUnloadOrder[] = {
    Slot::Assemblies,    Slot::DatabaseTriggers, Slot::Jobs,           Slot::Untyped,
    Slot::DataFiles,     Slot::LogFiles,         Slot::ShadowFiles,    Slot::Directories,
    Slot::RemoteServers, Slot::DatabaseSchemas,  Slot::Roles,          Slot::Groups,
    Slot::Users,         Slot::LoginPolicies,    Slot::EncryptionKeys, Slot::ServerUsers};
// Compares just the count: a new slot breaks the build until it is added above, but an entry
// listed twice in place of another would pass, so each slot must appear once.
static_assert(std::size(kUnloadOrder) == static_cast<std::size_t>(Slot::Count));

}  // namespace

// Scans from the front and does not rely on the list being sorted. With duplicate lookup names the
// first one wins; nullptr means no match.
IXNR_BaseInterface* XNR_FindByLookupName(const TXNR_InterfaceList& list, const std::string& name) {
  for (int i = 0; i < list.Count(); ++i) {
    IXNR_BaseInterface* item = list.GetItem(i);
    if (XNR_ListLookupName(item) == name) return item;
  }
  return nullptr;
}

bool TXNR_Database::SlotForObject(IXNR_BaseInterface* object, std::initializer_list<Slot> allowed,
                                  Slot& slot) {
  Slot found{};
  // Asked before the object type, so an object with the job interface counts as a job whatever
  // type it reports.
  if (ObjectSupports<IXNR_Job>(object)) {
    found = Slot::Jobs;
  } else if (!SlotOfType(object->GetObjectType(), found)) {
    return false;
  }
  // A kind the caller does not handle is refused like an unknown one, and the caller's slot is
  // left as it was.
  if (std::find(allowed.begin(), allowed.end(), found) == allowed.end()) return false;
  slot = found;
  return true;
}

IXNR_DatabaseObject* TXNR_Database::AddDatabaseObject(TXNR_Owned<IXNR_DatabaseObject> object) {
  Assert(object != nullptr);
  auto use = UseGuard();
  IXNR_DatabaseObject* added = object.get();
  Slot slot{};
  // Checked first, so an object of no list changes nothing.
  if (!SlotForObject(added, kAddSlots, slot)) {
    throw EXNR("Unhandled object type in AddDatabaseObject.");
  }
  // Both conditions must hold: an object that needs a name, or one that already exists on the
  // server, is listed without the hook.
  if (!added->IsNameRequired() && added->IsNew()) DoAddUnnamedObject(added);
  // KindList runs before the argument is evaluated, so a loader that throws does so while the
  // parameter still owns the object. Only then does release pass ownership on to the list, which
  // keeps the returned raw pointer valid.
  KindList(slot)->Add(TXNR_Owned<IXNR_BaseInterface>(object.release()));
  return added;
}

void TXNR_Database::ModifyDatabaseObject(IXNR_BaseInterface* changed_object) {
  Assert(changed_object != nullptr);
  auto use = UseGuard();
  Slot slot{};
  if (!SlotForObject(changed_object, kModifySlots, slot)) {
    throw EXNR("Unhandled object type in ModifyDatabaseObject.");
  }
  TXNR_InterfaceList* list = KindList(slot);
  // The changed object's own lookup name is the key, so an object that already carries a new name
  // does not find its old entry.
  IXNR_BaseInterface* found = XNR_FindByLookupName(*list, XNR_ListLookupName(changed_object));
  if (found == nullptr) throw EXNR("Item " + changed_object->GetName() + " not found in list");
  // An object assigned from itself could lose what its Assign clears before copying.
  if (found->GetObject() != changed_object->GetObject()) found->Assign(changed_object);
  if (auto* database_object = Supports<IXNR_DatabaseObject>(found)) {
    database_object->DatabaseObjectHook();
  }
  // Sent last, so listeners see the attributes already copied and the hook already run.
  list->NotifyChanged(found, changed_object);
}

void TXNR_Database::DeleteItemByName(IXNR_BaseInterface* object) {
  Assert(object != nullptr);
  auto use = UseGuard();
  Slot slot{};
  // Users need the database object interface as well as the right type; the other kinds are
  // accepted by their slot alone.
  if (!SlotForObject(object, kDeleteSlots, slot) ||
      (slot == Slot::Users && !ObjectSupports<IXNR_DatabaseObject>(object))) {
    throw EXNR("Unhandled object type in DeleteItemByName.");
  }
  // A list that does not exist holds nothing to remove.
  TXNR_InterfaceList* list = ExistingList(slot);
  if (list == nullptr) return;
  // Listeners may run while the item is taken out; an Unload started from one would free the list
  // in use here, and this guard makes it fail its assertion instead.
  TWalkGuard walk(walk_depth_);
  IXNR_BaseInterface* found = XNR_FindByLookupName(*list, XNR_ListLookupName(object));
  if (found == nullptr) return;
  // Remove hands back the ownership. Keeping the object among the discarded ones means raw
  // pointers still held elsewhere do not dangle.
  TXNR_Owned<IXNR_BaseInterface> removed = list->Remove(found);
  if (removed) list->AddDiscarded(std::move(removed));
}

void TXNR_Database::ObjectChanged(IXNR_BaseInterface* object) {
  Assert(object != nullptr);
  if (auto* database_object = Supports<IXNR_DatabaseObject>(object)) {
    database_object->NotifyChanged();
  } else if (auto* schema_object = Supports<IXNR_SchemaObject>(object)) {
    schema_object->NotifyChanged();
  }
}

// GetObjectList loads the list if needed and raises for a kind it does not know, whereas a name
// that is not listed is silently ignored.
void TXNR_Database::ObjectChangedByName(const std::string& name, TXNR_ObjectType type) {
  if (IXNR_BaseInterface* object = XNR_FindByLookupName(*GetObjectList(type), name)) {
    ObjectChanged(object);
  }
}

void TXNR_Database::DiscardItem(TXNR_InterfaceList& list, IXNR_BaseInterface* item) {
  // Told first, while the item is still in the list and alive.
  item->NotifyRemoved();
  TXNR_Owned<IXNR_BaseInterface> removed = list.Remove(item);
  if (removed) list.AddDiscarded(std::move(removed));
}

// With A, B and a new C listed and the server naming A and D, C stays because it is new, B is
// discarded, A is kept and D is loaded.
void TXNR_Database::SynchronizeDatabaseObjects(TXNR_ObjectType type) {
  auto use = UseGuard();
  TXNR_InterfaceList* list = GetObjectList(type);
  TWalkGuard walk(walk_depth_);
  TXNR_StringList names;
  GetDatabaseObjectNames(type, names);
  // The binary search below needs this order.
  std::sort(names.begin(), names.end());
  // Names compare exactly: a name the server spells in another case is another object. An
  // object not yet created on the server is no object the server dropped.
  for (int i = list->Count() - 1; i >= 0; --i) {
    // Discarding can run listeners that remove further items. If five items shrink to two while i
    // is 4, the indexes 3 and 2 are skipped and the walk goes on at 1.
    if (i >= list->Count()) continue;
    IXNR_BaseInterface* item = list->GetItem(i);
    if (item->IsNew()) continue;
    if (!std::binary_search(names.begin(), names.end(), XNR_ListLookupName(item))) {
      DiscardItem(*list, item);
    }
  }
  // Each name is looked up again just before its load, so a name the server reports twice is not
  // loaded again once the first load has listed it.
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (XNR_FindByLookupName(*list, *name) == nullptr) LoadDatabaseObject(*name, type);
  }
}

// --- Listeners and events --------------------------------------------------------------------

void TXNR_Database::AddListListener(IXNR_ListListener* listener) {
  Assert(listener != nullptr);
  database_list_listeners_.Add(listener);
}

void TXNR_Database::RemoveListListener(IXNR_ListListener* listener) {
  database_list_listeners_.Remove(listener);
  for (TSlotState& state : slots_) {
    // A listener left here would be attached again when the list is next created, perhaps after it
    // has been destroyed.
    std::erase(state.saved_listeners, listener);
    if (state.list) state.list->RemoveListener(listener);
  }
}

void TXNR_Database::ListChanged(const IXNR_ListEvent& event) {
  switch (event.GetKind()) {
    case TXNR_ListEventKind::Added:
    case TXNR_ListEventKind::Removed:
    case TXNR_ListEventKind::Changed:
    case TXNR_ListEventKind::NameChanged:
      ForwardDatabaseListEvent(event);
      break;
    // Rebuilt with the list alone, so no listener receives an item that may be going.
    case TXNR_ListEventKind::Cleared:
      ForwardDatabaseListEvent(
          TXNR_ListEvent(TXNR_ListEventKind::Cleared, nullptr, nullptr, event.GetList(), ""));
      break;
    default:
      break;
  }
}

void TXNR_Database::ForwardDatabaseListEvent(const IXNR_ListEvent& event) {
  const TXNR_ListEvent forwarded(event.GetKind(), event.GetItem(), event.GetOtherItem(),
                                 event.GetList(), event.GetText());
  database_list_listeners_.Notify(
      [&forwarded](IXNR_ListListener& listener) { listener.ListChanged(forwarded); });
}

// --- Unload ----------------------------------------------------------------------------------

void TXNR_Database::FreeSlot(Slot slot) {
  TSlotState& state = slots_[static_cast<std::size_t>(slot)];
  if (!state.list) return;
  // The database leaves first, so it tells its own listeners once, before the objects go.
  state.list->RemoveListener(this);
  // Copied after the database has left, so it is not among its own saved listeners, and before the
  // list that holds them is freed.
  CopyListListeners(*state.list, state.saved_listeners);
  // A failing listener stops no list from going.
  TFirstFailure failures;
  // Sent while the list still exists, so a listener can compare or read the pointer it is given.
  failures.Attempt([this, &state] {
    ForwardDatabaseListEvent(
        TXNR_ListEvent(TXNR_ListEventKind::Cleared, nullptr, nullptr, state.list.get(), ""));
  });
  failures.Attempt([&state] { FreeInterfaceList(state.list); });
  failures.Rethrow();
}

void TXNR_Database::Unload() {
  auto use = UseGuard();
  Assert(walk_depth_.Idle(), "Cannot unload the database while it walks or loads its lists.");
  // A listener told of a freed list must not start another Unload.
  TWalkGuard walk(walk_depth_);
  TFirstFailure failures;
  failures.Attempt([this] { ClearGrantees(); });
  failures.Attempt([this] { FreeInterfaceList(extra_list_a_); });
  failures.Attempt([this] { FreeInterfaceList(extra_list_b_); });
  default_schema_ = nullptr;
  // Each slot has its own attempt: a failure in one list still lets the later ones go.
  for (Slot slot : kUnloadOrder) failures.Attempt([this, slot] { FreeSlot(slot); });
  // The session frees its connection after unloading the database; they are made again.
  metadata_.Free();
  // Comes after the metadata access is freed, so the caller hears of a failure only when the
  // unload has run to its end.
  failures.Rethrow();
}

}  // namespace quelmo
