/*
 * Loads a database's schemas, object lists and strings on first request and keeps them for later
 * calls. A getter returns what is there, or else takes the single-thread guard and runs a loader,
 * which can read through the shared metadata cursor of the session's connection. When the loading
 * of a list fails, the unfinished list is dropped, so the next request starts afresh. The table of
 * slots ties each object type to its list and its loaders. A session must be set before the
 * metadata can be queried.
 */
#include "schema/generic_database.h"

#include <algorithm>
#include <utility>

#include "db/connection.h"
#include "db/cursor.h"
#include "db/name_value_list.h"
#include "db/transaction.h"
#include "schema/interface_list_functions.h"
#include "schema/schema_exceptions.h"
#include "schema/schema_relation_interfaces.h"

namespace quelmo {

namespace {

using Slot = TXNR_DatabaseListSlot;
using T = TXNR_ObjectType;

constexpr const char* kNotConnected =
    "Cannot use Query (TXNR_Database.Getq) if \"use type\" is not connected.";
constexpr const char* kOtherThread = "The database is in use by another thread.";

}  // namespace

// The kind lists by slot. A friend of the database, so it can name the loaders.
struct TXNR_DatabaseSlots {
  // A null loader leaves the list empty, and a null single_loader means that one object cannot be
  // loaded by name. With connected_only the loader runs only while use_type_ is 0.
  struct TInfo {
    TXNR_ObjectType type;
    void (TXNR_Database::*loader)();
    void (TXNR_Database::*single_loader)(const std::string&);
    bool connected_only;
  };

  static const TInfo& Info(Slot slot) {
    using D = TXNR_Database;
    static const TInfo kInfo[] = {
        {T::Role, &D::DoLoadRoles, nullptr, false},
        {T::Group, &D::DoLoadGroups, nullptr, false},
        {T::User, &D::DoLoadUsers, nullptr, false},
        // Without a server provider nothing fills it.
        {T::ServerUser, nullptr, nullptr, false},
        {T::LoginPolicy, &D::DoLoadLoginPolicies, &D::DoLoadLoginPolicy, false},
        {T::EncryptionKey, &D::DoLoadEncryptionKeys, &D::DoLoadEncryptionKey, true},
        {T::DatabaseTrigger, &D::DoLoadDatabaseTriggers, &D::DoLoadDatabaseTrigger, false},
        {T::DatabaseAssembly, &D::DoLoadAssemblies, &D::DoLoadAssembly, false},
        {T::DatabaseSchema, &D::DoLoadDatabaseSchemas, &D::DoLoadDatabaseSchema, false},
        {T::Job, &D::DoLoadJobs, &D::DoLoadJob, false},
        {T::DataFile, &D::DoLoadDataFiles, nullptr, false},
        {T::LogFile, &D::DoLoadLogFiles, nullptr, false},
        {T::ShadowFile, &D::DoLoadShadowFiles, nullptr, false},
        {T::Directory, &D::DoLoadDirectories, &D::DoLoadDirectory, false},
        {T::RemoteServer, &D::DoLoadRemoteServers, &D::DoLoadRemoteServer, false},
        {T::Unknown, &D::DoLoadUntypedObjects, nullptr, false},
    };
    // Rows are found by the slot's number, so they must stand in the order of the enumeration.
    // This check catches a missing or extra row, not two that are swapped.
    static_assert(std::size(kInfo) == static_cast<std::size_t>(Slot::Count));
    return kInfo[static_cast<std::size_t>(slot)];
  }
};

TXNR_Database::TXNR_Database() = default;

TXNR_Database::~TXNR_Database() {
  // The weak links have expired already: schemas and objects freed here see no database.
  try {
    Unload();
  } catch (...) {
    // Whatever Unload could not free goes below.
  }
  for (TSlotState& state : slots_) {
    if (!state.list) continue;
    // Done before the list is freed, because its destructor tells its listeners and would call
    // back into a database that is being destroyed.
    state.list->RemoveListener(this);
    state.list.reset();
  }
  try {
    ClearGrantees();
  } catch (...) {
    // A destructor cannot pass it on.
  }
  extra_list_a_.reset();
  extra_list_b_.reset();
  schemas_.reset();
  metadata_.Free();
}

// The caller must keep the guard in a named local; as an unnamed temporary it would end with the
// statement and not cover the load.
TSingleThreadUse::TGuard TXNR_Database::UseGuard() {
  return TSingleThreadUse::TGuard(use_, kOtherThread);
}

void TXNR_Database::SetSession(std::weak_ptr<IXNR_DatabaseSession> session) {
  session_ = std::move(session);
  AfterSetSession();
}

// --- Metadata access -------------------------------------------------------------------------

TXNR_Connection* TXNR_Database::SessionConnection() {
  // The shared pointer ends with this call, so the raw connection handed out does not keep the
  // session alive. An expired session gives null.
  std::shared_ptr<IXNR_DatabaseSession> session = session_.lock();
  return session ? session->GetConnection() : nullptr;
}

TXNR_Cursor& TXNR_Database::Getq() {
  TXNR_Connection* connection = SessionConnection();
  Assert(use_type_ == 0 && connection != nullptr, kNotConnected);
  return metadata_.Cursor(*connection, ClassName() + ".DatabaseCursor");
}

TXNR_Transaction& TXNR_Database::GetMetadataTransaction() {
  TXNR_Connection* connection = SessionConnection();
  // Asks for a connection only, whereas Getq also insists that use_type_ is 0.
  Assert(connection != nullptr, kNotConnected);
  return metadata_.Transaction(*connection);
}

void TXNR_Database::CloseMetadataQuery() {
  metadata_.CloseQuery();
}

// --- Schemas ---------------------------------------------------------------------------------

TXNR_InterfaceList* TXNR_Database::GetSchemas() {
  if (schemas_) return schemas_.get();
  auto use = UseGuard();
  TWalkGuard walk(walk_depth_);
  // The member is set before the load, so a request for the schemas made while DoLoadSchemas runs
  // gets the list as filled so far instead of starting a second load.
  schemas_ = std::make_unique<TXNR_InterfaceList>(T::Schema, TXNR_ListOwnership::Owning);
  try {
    DoLoadSchemas();
  } catch (...) {
    metadata_.CloseCursorQuietly();
    // The default schema points into the list freed on the next line, so it must not outlive it.
    default_schema_ = nullptr;
    schemas_.reset();
    throw;
  }
  return schemas_.get();
}

IXNR_Schema* TXNR_Database::GetDefaultSchema() {
  TXNR_InterfaceList* schemas = GetSchemas();
  Assert(schemas != nullptr && schemas->Count() > 0);
  // The product's preferred schema wins, else the first in the list is taken. The choice is kept,
  // so later calls do not ask again unless it came out null.
  if (default_schema_ == nullptr) default_schema_ = GetPreferredDefaultSchema();
  if (default_schema_ == nullptr) default_schema_ = Supports<IXNR_Schema>(schemas->GetItem(0));
  return default_schema_;
}

std::unique_ptr<TXNR_InterfaceList> TXNR_Database::GetAllSchemaObjects(TXNR_ObjectType type) {
  // The caller owns this list but not its items, which still belong to their schemas; it must not
  // be used once those are unloaded. System schemas are left out.
  auto all = std::make_unique<TXNR_InterfaceList>(type, TXNR_ListOwnership::Viewing);
  TXNR_InterfaceList* schemas = GetSchemas();
  for (int i = 0; i < schemas->Count(); ++i) {
    auto* schema = Supports<IXNR_Schema>(schemas->GetItem(i));
    if (schema == nullptr || schema->IsSystemSchema()) continue;
    if (TXNR_InterfaceList* objects = schema->GetObjectList(type)) all->AddList(*objects, false);
  }
  return all;
}

std::unique_ptr<TXNR_InterfaceList> TXNR_Database::GetAllConstraintsOfKind(
    TXNR_ConstraintKind kind) {
  // This list only views the constraints, so freeing it on return leaves the chosen ones intact.
  const std::unique_ptr<TXNR_InterfaceList> constraints = GetAllSchemaObjects(T::Constraint);
  auto chosen = std::make_unique<TXNR_InterfaceList>(T::Constraint, TXNR_ListOwnership::Viewing);
  for (int i = 0; i < constraints->Count(); ++i) {
    IXNR_BaseInterface* item = constraints->GetItem(i);
    auto* constraint = Supports<IXNR_Constraint>(item);
    if (constraint != nullptr && constraint->GetConstraintKind() == kind) chosen->Add(item);
  }
  return chosen;
}

namespace {

IXNR_SchemaOptions& OptionsOf(IXNR_Schema* schema) {
  IXNR_SchemaOptions* options = schema->GetSchemaOptions();
  Assert(options != nullptr);
  return *options;
}

}  // namespace

// Like the three methods after it, this may load the schemas, since it goes through
// GetDefaultSchema; a schema without options fails the assertion in OptionsOf.
bool TXNR_Database::DefaultSchemaTestTypeOption(int code) {
  return OptionsOf(GetDefaultSchema()).TestTypeOption(code);
}

bool TXNR_Database::DefaultSchemaTestTypePairOption(int code_a, int code_b) {
  return OptionsOf(GetDefaultSchema()).TestTypePairOption(code_a, code_b);
}

std::uint32_t TXNR_Database::DefaultSchemaOptionMask() {
  return OptionsOf(GetDefaultSchema()).GetOptionMask();
}

std::uint32_t TXNR_Database::DefaultSchemaOptionValue() {
  return OptionsOf(GetDefaultSchema()).GetOptionValue();
}

// --- Kind lists ------------------------------------------------------------------------------

TXNR_InterfaceList* TXNR_Database::ExistingList(Slot slot) const {
  // Never loads: null means that the list has not been requested yet or has been dropped.
  return slots_[static_cast<std::size_t>(slot)].list.get();
}

TXNR_InterfaceList* TXNR_Database::KindList(Slot slot) {
  if (TXNR_InterfaceList* list = ExistingList(slot)) return list;
  auto use = UseGuard();
  TWalkGuard walk(walk_depth_);
  const TXNR_DatabaseSlots::TInfo& info = TXNR_DatabaseSlots::Info(slot);
  TSlotState& state = slots_[static_cast<std::size_t>(slot)];
  state.list = std::make_unique<TXNR_InterfaceList>(info.type, TXNR_ListOwnership::Owning);
  try {
    state.list->ReassignListListeners(&state.saved_listeners);
    // A skipped loader is no failure: the list stays empty and is kept. One made while use_type_
    // was not 0 is thus still empty when use_type_ becomes 0, until it is dropped.
    if (info.loader != nullptr && (!info.connected_only || use_type_ == 0)) {
      (this->*info.loader)();
    }
    SortInterfaceList(state.list.get());
    // Joined only after loading and sorting, so the database is not told of the items its own load
    // puts in.
    state.list->AddListener(this);
  } catch (...) {
    metadata_.CloseCursorQuietly();
    // The list's destructor tells its listeners and keeps their failures to itself, so the
    // load's own error is the one passed on.
    state.list.reset();
    throw;
  }
  return state.list.get();
}

bool TXNR_Database::SlotOfType(TXNR_ObjectType type, Slot& slot) {
  // Stops before Untyped, so Unknown is never matched although the table has a row for it. Job,
  // for example, matches at i = 9 and gives Slot::Jobs. When nothing matches, slot is left as it
  // was.
  for (std::size_t i = 0; i < static_cast<std::size_t>(Slot::Untyped); ++i) {
    if (TXNR_DatabaseSlots::Info(static_cast<Slot>(i)).type == type) {
      slot = static_cast<Slot>(i);
      return true;
    }
  }
  return false;
}

TXNR_InterfaceList* TXNR_Database::GetObjectList(TXNR_ObjectType type) {
  Slot slot{};
  if (!SlotOfType(type, slot)) {
    throw EXNR("Unhandled object type in TXNR_Database.GetObjectList.");
  }
  return KindList(slot);
}

// This getter and those down to GetUntypedList may run a query on their first call; after that
// they return the same list until it is dropped.
TXNR_InterfaceList* TXNR_Database::GetRoles() {
  return KindList(Slot::Roles);
}
TXNR_InterfaceList* TXNR_Database::GetGroups() {
  return KindList(Slot::Groups);
}
TXNR_InterfaceList* TXNR_Database::GetUsers() {
  return KindList(Slot::Users);
}
TXNR_InterfaceList* TXNR_Database::GetServerUsers() {
  return KindList(Slot::ServerUsers);
}
TXNR_InterfaceList* TXNR_Database::GetLoginPolicies() {
  return KindList(Slot::LoginPolicies);
}
TXNR_InterfaceList* TXNR_Database::GetEncryptionKeys() {
  return KindList(Slot::EncryptionKeys);
}
TXNR_InterfaceList* TXNR_Database::GetDatabaseTriggers() {
  return KindList(Slot::DatabaseTriggers);
}
TXNR_InterfaceList* TXNR_Database::GetAssemblies() {
  return KindList(Slot::Assemblies);
}
TXNR_InterfaceList* TXNR_Database::GetDatabaseSchemas() {
  return KindList(Slot::DatabaseSchemas);
}
TXNR_InterfaceList* TXNR_Database::GetJobs() {
  return KindList(Slot::Jobs);
}
TXNR_InterfaceList* TXNR_Database::GetDataFiles() {
  return KindList(Slot::DataFiles);
}
TXNR_InterfaceList* TXNR_Database::GetLogFiles() {
  return KindList(Slot::LogFiles);
}
TXNR_InterfaceList* TXNR_Database::GetShadowFiles() {
  return KindList(Slot::ShadowFiles);
}
TXNR_InterfaceList* TXNR_Database::GetDirectories() {
  return KindList(Slot::Directories);
}
TXNR_InterfaceList* TXNR_Database::GetRemoteServers() {
  return KindList(Slot::RemoteServers);
}
TXNR_InterfaceList* TXNR_Database::GetUntypedList() {
  return KindList(Slot::Untyped);
}

// Sorts again what is already loaded and loads nothing, as it asks ExistingList. Server users,
// data, log and shadow files and the untyped list are not among the slots and keep their order.
void TXNR_Database::SortLists() {
  auto use = UseGuard();
  TWalkGuard walk(walk_depth_);
  for (Slot slot : {Slot::Assemblies, Slot::DatabaseTriggers, Slot::Jobs, Slot::Directories,
                    Slot::RemoteServers, Slot::DatabaseSchemas, Slot::Roles, Slot::Groups,
                    Slot::Users, Slot::LoginPolicies, Slot::EncryptionKeys}) {
    SortInterfaceList(ExistingList(slot));
  }
}

void TXNR_Database::LoadDatabaseObject(const std::string& name, TXNR_ObjectType type) {
  const int kind = static_cast<int>(type);
  Assert((kind >= 43 && kind <= 45) || (kind >= 48 && kind <= 58));
  // After the range check this turns away 43 to 45 and 54 to 56, so only 48 to 53, 57 and 58 go on
  // to a loader.
  if (kind <= 45 || (kind >= 54 && kind <= 56)) {
    throw EXNR("Unhandeld object type in TXNR_Database.LoadDatabaseObject (1)");
  }
  Slot slot{};
  Assert(SlotOfType(type, slot));
  // A list not loaded yet needs no single object: its first request runs the full loader.
  if (ExistingList(slot) == nullptr) return;
  const auto single_loader = TXNR_DatabaseSlots::Info(slot).single_loader;
  if (single_loader == nullptr) {
    throw EXNR("Unhandeld object type in TXNR_Database.LoadDatabaseObject (2)");
  }
  auto use = UseGuard();
  TWalkGuard walk(walk_depth_);
  try {
    (this->*single_loader)(name);
  } catch (...) {
    // Unlike a failed full load, this keeps the list, with whatever the loader had done to it by
    // then.
    metadata_.CloseCursorQuietly();
    throw;
  }
}

// --- Strings and the filled lists ------------------------------------------------------------

void TXNR_Database::DoFillStrings(TXNR_StringList&) {
  throw EXNR(ClassName() + " has no database strings (DoFillStrings is not supported).");
}

const TXNR_StringList& TXNR_Database::FilledStrings(
    std::unique_ptr<TXNR_StringList>& strings, bool sorted,
    void (TXNR_Database::*filler)(TXNR_StringList&)) {
  if (strings) return *strings;
  auto use = UseGuard();
  // Filled aside and moved into the member only when complete, so a filler that fails leaves the
  // member null and the next call tries again.
  auto filled = std::make_unique<TXNR_StringList>();
  (this->*filler)(*filled);
  if (sorted) {
    std::sort(filled->begin(), filled->end(),
              [](const std::string& a, const std::string& b) { return XNR_CompareText(a, b) < 0; });
  }
  strings = std::move(filled);
  return *strings;
}

const TXNR_StringList& TXNR_Database::GetStrings() {
  return FilledStrings(strings_, true, &TXNR_Database::DoFillStrings);
}

// Keeps the order in which the filler adds the strings, whereas GetStrings sorts them.
const TXNR_StringList& TXNR_Database::GetStringList2() {
  return FilledStrings(string_list2_, false, &TXNR_Database::DoFillStringList2);
}

TXNR_InterfaceList* TXNR_Database::FilledList(std::unique_ptr<TXNR_InterfaceList>& list,
                                              TXNR_ObjectType type, TXNR_ListOwnership ownership,
                                              void (TXNR_Database::*filler)()) {
  if (list) return list.get();
  auto use = UseGuard();
  TWalkGuard walk(walk_depth_);
  // Set before the filler runs, because fillers take no argument and reach the list through its
  // member, as AddGrantee does with grantees_.
  list = std::make_unique<TXNR_InterfaceList>(type, ownership);
  try {
    (this->*filler)();
  } catch (...) {
    metadata_.CloseCursorQuietly();
    list.reset();
    throw;
  }
  return list.get();
}

TXNR_InterfaceList* TXNR_Database::GetGrantees() {
  try {
    return FilledList(grantees_, T::Unknown, TXNR_ListOwnership::Viewing,
                      &TXNR_Database::DoGetGrantees);
  } catch (...) {
    // The copies gathered before the failure belong to no list.
    grantee_objects_.clear();
    throw;
  }
}

void TXNR_Database::AddGrantee(TXNR_Owned<IXNR_BaseInterface> copy) {
  Assert(copy != nullptr);
  Assert(grantees_ != nullptr, "Grantees are added while the grantee list is filled.");
  IXNR_BaseInterface* grantee = copy.get();
  // The copy is stored before it is listed, so it has an owner even if Add fails; the pointer was
  // taken first because the move empties copy.
  grantee_objects_.push_back(std::move(copy));
  grantees_->Add(grantee);
}

TXNR_InterfaceList* TXNR_Database::GetExtraListA() {
  return FilledList(extra_list_a_, T::Unknown, TXNR_ListOwnership::Owning,
                    &TXNR_Database::DoFillExtraListA);
}

TXNR_InterfaceList* TXNR_Database::GetExtraListB() {
  return FilledList(extra_list_b_, T::Unknown, TXNR_ListOwnership::Owning,
                    &TXNR_Database::DoFillExtraListB);
}

void TXNR_Database::ClearGrantees() {
  // The list views the copies, so it goes before them. The exchange empties the member first, so
  // code that runs while the copies are freed finds no half-destroyed entries there.
  FreeInterfaceList(grantees_);
  std::vector<TXNR_Owned<IXNR_BaseInterface>> copies = std::exchange(grantee_objects_, {});
  copies.clear();
}

}  // namespace quelmo
