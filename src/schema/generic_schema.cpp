/*
 * Keeps a schema's objects in one list per slot, creates each list on first use and takes them
 * down again in a fixed order. A getter goes through KindList, which returns an existing list or
 * runs a loader: one for the relation group, one for the constraint group, or the slot's own from
 * the table. A load that fails removes its lists, so the next call tries again. Loaders read
 * through one metadata cursor on the schema's connection, which is dropped when that connection
 * changes or is destroyed. Walk guards make Unload fail while lists are being loaded or sorted.
 */
#include "schema/generic_schema.h"

#include <algorithm>
#include <utility>

#include "db/connectivity_factory.h"
#include "db/cursor.h"
#include "db/db_errors.h"
#include "db/transaction.h"
#include "schema/db_search.h"
#include "schema/first_failure.h"
#include "schema/interface_list_functions.h"
#include "schema/relation_caches.h"
#include "schema/schema_exceptions.h"
#include "schema/schema_relation_interfaces.h"
#include "schema/schema_search_results.h"

namespace quelmo {

namespace {

using Slot = TXNR_SchemaListSlot;

constexpr const char* kNotConnected =
    "Cannot use Query (TXNR_Schema.Getq) if \"use type\" is not connected.";
constexpr const char* kRelationsPrefix =
    "Error while fetching metadata information for tables and/or views. \n\rError: \n\r";

// One row of the slot table. A list that is not owning views objects held by other lists. For a
// connected-only slot the loader is skipped without a connection, which leaves an empty list; the
// sorted and listened flags take effect in FinishSlot, after the load.
struct TSlotInfo {
  TXNR_ObjectType type;
  bool owning;
  bool connected_only;
  bool sorted;
  bool listened;
  // Whether the slot keeps its listeners while the list does not exist.
  bool saves_listeners;
  // Null for the slots of the relation and constraint groups. LoadSlot calls it unchecked, so a
  // slot without a loader must belong to one of the two group tests below.
  void (TXNR_Schema::*loader)();
};

using T = TXNR_ObjectType;

std::size_t Index(Slot slot) {
  return static_cast<std::size_t>(slot);
}

// Must name the same slots as kGroup in LoadRelationLists. A slot named here but not there would
// make KindList return nullptr, and one named there but not here would reach LoadSlot without a
// loader.
bool InRelationGroup(Slot slot) {
  return slot == Slot::Relations || slot == Slot::Tables || slot == Slot::Views ||
         slot == Slot::MaterializedViews || slot == Slot::SystemTables;
}

// Primary keys stay outside: they have their own loader and are loaded apart from the other
// constraints.
bool InConstraintGroup(Slot slot) {
  return slot == Slot::Constraints || slot == Slot::CheckConstraints ||
         slot == Slot::UniqueConstraints || slot == Slot::ForeignKeys;
}

// Raises the current exception again with the prefix before its message; number and SQLSTATE
// of a database error stay.
[[noreturn]] void RethrowWithPrefix(const std::string& prefix) {
  // Works only inside a catch block, since a bare throw with no current exception ends the
  // program. The first matching handler wins, so the broad ones stand last. Another standard
  // exception comes out as EXNR, and one not derived from std::exception passes through unchanged.
  try {
    throw;
  } catch (const EDatabaseError& error) {
    throw EDatabaseError(prefix + error.what(), error.ErrorNumber(), error.SqlState());
  } catch (const EAssertionFailed& error) {
    throw EAssertionFailed(prefix + error.what());
  } catch (const EAttributeException& error) {
    throw EAttributeException(prefix + error.what());
  } catch (const EXNR& error) {
    throw EXNR(prefix + error.what());
  } catch (const std::exception& error) {
    throw EXNR(prefix + error.what());
  }
}

}  // namespace

// The table of the kind lists, by slot. A friend of the schema, so it can name the loaders;
// the relation and constraint groups have none of their own (LoadRelationLists,
// LoadConstraintLists).
struct TXNR_SchemaSlots {
  static const TSlotInfo& Info(Slot slot) {
    // Rows are found by position, so they must follow the order of the slot enum exactly.
    static const TSlotInfo kInfo[] = {
        // type, owning, connected only, sorted, listened, saves listeners, loader
        {T::Alias, true, false, true, true, true, &TXNR_Schema::DoLoadAliases},
        {T::Relation, false, true, true, true, true, nullptr},
        {T::Table, true, true, true, true, true, nullptr},
        {T::View, true, true, true, true, true, nullptr},
        {T::MaterializedView, true, true, true, true, true, nullptr},
        {T::Table, true, true, true, false, false, nullptr},
        {T::Index, true, true, false, true, true, &TXNR_Schema::DoLoadIndices},
        {T::Index, true, false, true, false, false, &TXNR_Schema::DoLoadIndices2},
        {T::Domain, true, true, true, true, true, &TXNR_Schema::DoLoadDomains},
        {T::Trigger, true, true, true, true, true, &TXNR_Schema::DoLoadTriggers},
        {T::Procedure, true, false, true, true, true, &TXNR_Schema::DoLoadProcedures},
        {T::Function, true, false, true, true, true, &TXNR_Schema::DoLoadFunctions},
        {T::Sequence, true, true, true, true, true, &TXNR_Schema::DoLoadSequences},
        {T::Constraint, false, true, false, true, true, nullptr},
        {T::Constraint, true, true, false, true, true, nullptr},
        {T::Constraint, true, true, false, true, true, nullptr},
        {T::Constraint, true, true, false, true, true, nullptr},
        {T::Constraint, true, true, false, true, false, &TXNR_Schema::DoLoadPrimaryKeys},
        {T::Exception, true, false, true, true, true, &TXNR_Schema::DoLoadExceptions},
        {T::ExternalFunction, true, false, true, true, true, &TXNR_Schema::DoLoadExternalFunctions},
        {T::BLOBFilter, true, false, true, true, true, &TXNR_Schema::DoLoadBLOBFilters},
        {T::Module, true, false, true, true, true, &TXNR_Schema::DoLoadModules},
        {T::Default, true, true, true, true, true, &TXNR_Schema::DoLoadDefaults},
        {T::Rule, true, true, true, true, true, &TXNR_Schema::DoLoadRules},
        {T::Type, true, true, true, true, true, &TXNR_Schema::DoLoadTypes},
        {T::CollectionType, true, false, true, true, true, &TXNR_Schema::DoLoadCollectionTypes},
        {T::Library, true, false, true, true, true, &TXNR_Schema::DoLoadLibraries},
        {T::JavaSource, true, false, true, true, true, &TXNR_Schema::DoLoadJavaSources},
        {T::XMLSchemaCollection, true, true, true, true, true,
         &TXNR_Schema::DoLoadXMLSchemaCollections},
        {T::DataFile, true, false, false, false, false, &TXNR_Schema::DoLoadDataFiles},
        {T::Unknown, false, false, false, false, false, &TXNR_Schema::DoLoadRelationsAndRoutines},
        {T::Unknown, true, false, true, false, false, &TXNR_Schema::DoLoadCollations},
        {T::Unknown, true, false, true, false, false, &TXNR_Schema::DoLoadCharacterSets},
    };
    // Catches a missing or surplus row but not two rows in the wrong order.
    static_assert(std::size(kInfo) == static_cast<std::size_t>(Slot::Count));
    return kInfo[Index(slot)];
  }
};

TXNR_Schema::TXNR_Schema() = default;

TXNR_Schema::~TXNR_Schema() {
  // Normally empty already: the owner's deleter ran BeforeDestruction.
  try {
    FreeAllLists();
  } catch (...) {
    // A destructor cannot pass it on; every list is freed all the same.
  }
  // Otherwise the connection would go on notifying a schema that no longer exists.
  if (connection_ != nullptr) connection_->RemoveListener(this);
  FreeMetadataAccess();
}

TXNR_Owned<TXNR_BaseSimpleObject> TXNR_Schema::CreateInstance() const {
  throw EXNR("A schema cannot be cloned.");
}

// Unloads while the object is still whole. Once the destructor of this class runs, the derived
// part is gone and its overrides can no longer be reached.
void TXNR_Schema::BeforeDestruction() {
  TXNR_BaseObject::BeforeDestruction();
  Unload();
}

// --- Metadata access -------------------------------------------------------------------------

bool TXNR_Schema::IsConnected() {
  // The link is weak: a database that is already gone counts as not connected. Use type 0 is the
  // connected one; the connection pointer itself is not looked at here.
  std::shared_ptr<IXNR_Database> database = database_.lock();
  return database != nullptr && database->GetUseType() == 0;
}

TXNR_Cursor& TXNR_Schema::Getq() {
  // Checked only when the cursor has yet to be made. An existing cursor implies a connection,
  // because SetConnection frees the metadata access before it replaces the pointer.
  if (!metadata_.HasCursor()) Assert(IsConnected() && connection_ != nullptr, kNotConnected);
  return metadata_.Cursor(*connection_, "TXNR_Schema.SchemaCursor");
}

TXNR_Transaction& TXNR_Schema::GetTransaction() {
  // Asks for a connection but not for use type 0, unlike the first call of Getq.
  Assert(connection_ != nullptr, kNotConnected);
  return metadata_.Transaction(*connection_);
}

void TXNR_Schema::CloseMetadataQuery() {
  metadata_.CloseQuery();
}

void TXNR_Schema::CloseCursorQuietly() {
  metadata_.CloseCursorQuietly();
}

void TXNR_Schema::FreeMetadataAccess() {
  metadata_.Free();
}

void TXNR_Schema::SetConnection(TXNR_Connection* connection) {
  TUseGuard use(*this);
  if (connection != connection_) {
    if (connection_ != nullptr) connection_->RemoveListener(this);
    // The cursor and transaction were made on the old connection, so they go before the pointer to
    // it is overwritten.
    FreeMetadataAccess();
    connection_ = connection;
  }
  // Runs even when the same connection is set again; clearing the connection skips it.
  if (connection_ != nullptr) AfterConnect();
}

void TXNR_Schema::AfterConnect() {
  connection_->AddListener(this);
}

void TXNR_Schema::ConnectionNotify(const TXNR_ConnectionEvent& event) {
  // A connection about to be destroyed is dropped together with the cursor and transaction made on
  // it. Events about another connection are ignored.
  if (event.GetKind() == cekDestroying && event.GetConnection() == connection_) {
    SetConnection(nullptr);
  }
}

// --- Kind lists ----------------------------------------------------------------------------

TXNR_InterfaceList* TXNR_Schema::ExistingList(Slot slot) const {
  return slots_[Index(slot)].list.get();
}

TXNR_InterfaceList* TXNR_Schema::KindList(Slot slot) {
  // Answers as soon as the list exists, even if it is still being filled. That lets a loader call
  // the getter of its own list without starting a second load, and an empty list is not loaded
  // again.
  if (TXNR_InterfaceList* list = ExistingList(slot)) return list;
  TUseGuard use(*this);
  // One request fills the whole group: asking for the views also creates and loads the tables,
  // materialized views, system tables and the combined relation list.
  if (InRelationGroup(slot)) {
    LoadRelationLists();
  } else if (InConstraintGroup(slot)) {
    LoadConstraintLists();
  } else {
    LoadSlot(slot);
  }
  return ExistingList(slot);
}

TXNR_InterfaceList* TXNR_Schema::CreateSlotList(Slot slot) {
  const TSlotInfo& info = TXNR_SchemaSlots::Info(slot);
  TSlotState& state = slots_[Index(slot)];
  state.list = std::make_unique<TXNR_InterfaceList>(
      info.type, info.owning ? TXNR_ListOwnership::Owning : TXNR_ListOwnership::Viewing);
  // Saved listeners are handed over before the loader runs, whereas the schema itself joins in
  // FinishSlot.
  if (info.saves_listeners) state.list->ReassignListListeners(&state.saved_listeners);
  return state.list.get();
}

// The schema starts listening after the fill and the sort, so it does not react to the objects its
// own loader adds.
void TXNR_Schema::FinishSlot(Slot slot) {
  const TSlotInfo& info = TXNR_SchemaSlots::Info(slot);
  TXNR_InterfaceList* list = ExistingList(slot);
  if (info.sorted) SortInterfaceList(list);
  if (info.listened) list->AddListener(this);
}

void TXNR_Schema::LoadSlot(Slot slot) {
  // Created before the loader runs, because the loader fills the list it gets from the slot's
  // getter.
  CreateSlotList(slot);
  try {
    TWalkGuard walk(walk_depth_);
    // Domains cannot be loaded for the first time from within DoLoadRelations; a loader that needs
    // them there must find them already listed.
    if (slot == Slot::Domains) Assert(!loading_relations_);
    const TSlotInfo& info = TXNR_SchemaSlots::Info(slot);
    // Offline, a connected-only slot ends up as an empty but finished list, which stays until it
    // is freed.
    if (!info.connected_only || IsConnected()) {
      if (slot == Slot::PrimaryKeys)
        Assert(!CursorOpen(), "Cannot fetch PK info when the query is open.");
      (this->*info.loader)();
    }
    FinishSlot(slot);
  } catch (...) {
    CloseCursorQuietly();
    // Relations may have cached indices the failed loader had already made. They must forget them
    // before the reset below destroys the objects; the same goes for triggers.
    if (slot == Slot::Indices) ClearRelationCaches(true, false, false);
    if (slot == Slot::Triggers) ClearRelationCaches(false, true, false);
    slots_[Index(slot)].list.reset();
    throw;
  }
}

void TXNR_Schema::LoadRelationLists() {
  constexpr Slot kGroup[] = {Slot::Relations, Slot::Tables, Slot::Views, Slot::MaterializedViews,
                             Slot::SystemTables};
  // All five exist before the loader starts, so it can sort objects into whichever list fits
  // without triggering another load.
  for (Slot slot : kGroup) CreateSlotList(slot);
  try {
    TWalkGuard walk(walk_depth_);
    // Read by LoadSlot to refuse domains. Both ways out of the loader clear it, or domains would
    // stay refused after a failed load.
    loading_relations_ = true;
    try {
      if (IsConnected()) DoLoadRelations();
    } catch (...) {
      loading_relations_ = false;
      throw;
    }
    loading_relations_ = false;
    for (Slot slot : kGroup) FinishSlot(slot);
    // The relation lists already exist here, so the key loader can use them without recursion.
    // When connected, the key load asserts a closed cursor, so DoLoadRelations must leave it
    // closed. A failure here also drops the five relation lists.
    if (GetSchemaType() != kDatasourceKindMySQL) GetPrimaryKeys();
  } catch (...) {
    CloseCursorQuietly();
    // The relation list views the objects of the others: it goes first.
    for (Slot slot : kGroup) slots_[Index(slot)].list.reset();
    // Needs the exception that is still being handled, so it must stay inside this catch block and
    // after the clean-up.
    RethrowWithPrefix(kRelationsPrefix);
  }
}

void TXNR_Schema::LoadConstraintLists() {
  constexpr Slot kGroup[] = {Slot::Constraints, Slot::CheckConstraints, Slot::UniqueConstraints,
                             Slot::ForeignKeys};
  for (Slot slot : kGroup) CreateSlotList(slot);
  try {
    TWalkGuard walk(walk_depth_);
    if (IsConnected()) {
      // The loader needs the shared cursor for itself; a query still open on it must be closed
      // before constraints are first asked for.
      Assert(!CursorOpen());
      DoLoadConstraints();
    }
    for (Slot slot : kGroup) FinishSlot(slot);
  } catch (...) {
    CloseCursorQuietly();
    // Relations drop their cached constraints while those objects still exist; the reset that
    // follows destroys them.
    ClearRelationCaches(false, false, true);
    for (Slot slot : kGroup) slots_[Index(slot)].list.reset();
    throw;
  }
}

bool TXNR_Schema::CursorOpen() const {
  return metadata_.CursorOpen();
}

// Looks at existing lists only, since clearing caches must not start a load. The combined relation
// list is preferred because it reaches more than the tables; items without the cache interface are
// passed over.
void TXNR_Schema::ClearRelationCaches(bool indices, bool triggers, bool constraints) {
  TXNR_InterfaceList* relations = ExistingList(Slot::Relations);
  if (relations == nullptr) relations = ExistingList(Slot::Tables);
  if (relations == nullptr) return;
  for (int i = 0; i < relations->Count(); ++i) {
    auto* caches = Supports<IXNR_RelationCaches>(relations->GetItem(i));
    if (caches == nullptr) continue;
    if (indices) caches->ForgetIndices();
    if (triggers) caches->ForgetTriggers();
    if (constraints) caches->ForgetConstraints();
  }
}

TXNR_InterfaceList* TXNR_Schema::GetAliases() {
  return KindList(Slot::Aliases);
}
TXNR_InterfaceList* TXNR_Schema::GetRelations() {
  return KindList(Slot::Relations);
}
TXNR_InterfaceList* TXNR_Schema::GetTables() {
  return KindList(Slot::Tables);
}
TXNR_InterfaceList* TXNR_Schema::GetViews() {
  return KindList(Slot::Views);
}
TXNR_InterfaceList* TXNR_Schema::GetMaterializedViews() {
  return KindList(Slot::MaterializedViews);
}
// System tables have a list of their own, although they share the object type of the ordinary
// tables.
TXNR_InterfaceList* TXNR_Schema::GetTables2() {
  return KindList(Slot::SystemTables);
}
TXNR_InterfaceList* TXNR_Schema::GetIndices() {
  return KindList(Slot::Indices);
}
// Unlike GetIndices, this list is sorted, its loader runs even without a connection, and the
// schema neither listens to it nor saves its listeners.
TXNR_InterfaceList* TXNR_Schema::GetIndices2() {
  return KindList(Slot::Indices2);
}
TXNR_InterfaceList* TXNR_Schema::GetDomains() {
  return KindList(Slot::Domains);
}
TXNR_InterfaceList* TXNR_Schema::GetTriggers() {
  return KindList(Slot::Triggers);
}
TXNR_InterfaceList* TXNR_Schema::GetProcedures() {
  return KindList(Slot::Procedures);
}
TXNR_InterfaceList* TXNR_Schema::GetFunctions() {
  return KindList(Slot::Functions);
}
TXNR_InterfaceList* TXNR_Schema::GetSequences() {
  return KindList(Slot::Sequences);
}
// A viewing list: its objects belong to other lists, so it must be freed before them.
TXNR_InterfaceList* TXNR_Schema::GetConstraints() {
  return KindList(Slot::Constraints);
}
TXNR_InterfaceList* TXNR_Schema::GetCheckConstraints() {
  return KindList(Slot::CheckConstraints);
}
TXNR_InterfaceList* TXNR_Schema::GetUniqueConstraints() {
  return KindList(Slot::UniqueConstraints);
}
TXNR_InterfaceList* TXNR_Schema::GetForeignKeys() {
  return KindList(Slot::ForeignKeys);
}
TXNR_InterfaceList* TXNR_Schema::GetPrimaryKeys() {
  return KindList(Slot::PrimaryKeys);
}
TXNR_InterfaceList* TXNR_Schema::GetExceptions() {
  return KindList(Slot::Exceptions);
}
TXNR_InterfaceList* TXNR_Schema::GetExternalFunctions() {
  return KindList(Slot::ExternalFunctions);
}
TXNR_InterfaceList* TXNR_Schema::GetBLOBFilters() {
  return KindList(Slot::BLOBFilters);
}
TXNR_InterfaceList* TXNR_Schema::GetModules() {
  return KindList(Slot::Modules);
}
TXNR_InterfaceList* TXNR_Schema::GetDefaults() {
  return KindList(Slot::Defaults);
}
TXNR_InterfaceList* TXNR_Schema::GetRules() {
  return KindList(Slot::Rules);
}
TXNR_InterfaceList* TXNR_Schema::GetTypes() {
  return KindList(Slot::Types);
}
TXNR_InterfaceList* TXNR_Schema::GetCollectionTypes() {
  return KindList(Slot::CollectionTypes);
}
TXNR_InterfaceList* TXNR_Schema::GetLibraries() {
  return KindList(Slot::Libraries);
}
TXNR_InterfaceList* TXNR_Schema::GetJavaSources() {
  return KindList(Slot::JavaSources);
}
TXNR_InterfaceList* TXNR_Schema::GetXMLSchemaCollections() {
  return KindList(Slot::XMLSchemaCollections);
}
TXNR_InterfaceList* TXNR_Schema::GetRelationsAndRoutines() {
  return KindList(Slot::RelationsAndRoutines);
}
TXNR_InterfaceList* TXNR_Schema::GetCollations() {
  return KindList(Slot::Collations);
}
TXNR_InterfaceList* TXNR_Schema::GetCharacterSets() {
  return KindList(Slot::CharacterSets);
}

// Where several slots share an object type, the main one answers: Table gives Tables and not
// SystemTables, Index gives Indices and not Indices2, and Constraint gives the combined list. On
// false the slot is left unchanged.
bool TXNR_Schema::SlotOfType(TXNR_ObjectType type, Slot& slot) {
  switch (type) {
    case T::Alias:
      slot = Slot::Aliases;
      return true;
    case T::Table:
      slot = Slot::Tables;
      return true;
    case T::View:
      slot = Slot::Views;
      return true;
    case T::Relation:
      slot = Slot::Relations;
      return true;
    case T::MaterializedView:
      slot = Slot::MaterializedViews;
      return true;
    case T::Index:
      slot = Slot::Indices;
      return true;
    case T::Domain:
      slot = Slot::Domains;
      return true;
    case T::Trigger:
      slot = Slot::Triggers;
      return true;
    case T::Procedure:
      slot = Slot::Procedures;
      return true;
    case T::Function:
      slot = Slot::Functions;
      return true;
    case T::Sequence:
      slot = Slot::Sequences;
      return true;
    case T::Constraint:
      slot = Slot::Constraints;
      return true;
    case T::Exception:
      slot = Slot::Exceptions;
      return true;
    case T::ExternalFunction:
      slot = Slot::ExternalFunctions;
      return true;
    case T::BLOBFilter:
      slot = Slot::BLOBFilters;
      return true;
    case T::Module:
      slot = Slot::Modules;
      return true;
    case T::Default:
      slot = Slot::Defaults;
      return true;
    case T::Rule:
      slot = Slot::Rules;
      return true;
    case T::Type:
      slot = Slot::Types;
      return true;
    case T::CollectionType:
      slot = Slot::CollectionTypes;
      return true;
    case T::Library:
      slot = Slot::Libraries;
      return true;
    case T::JavaSource:
      slot = Slot::JavaSources;
      return true;
    case T::XMLSchemaCollection:
      slot = Slot::XMLSchemaCollections;
      return true;
    case T::DataFile:
      slot = Slot::DataFiles;
      return true;
    default:
      return false;
  }
}

TXNR_InterfaceList* TXNR_Schema::GetObjectList(TXNR_ObjectType type) {
  Slot slot{};
  if (!SlotOfType(type, slot)) {
    // Raised for a type without a slot here, Unknown included, so callers never get nullptr for an
    // unsupported kind.
    throw EAssertionFailed("TXNR_Schema.GetObjectList: result = nil, aType = " +
                           std::to_string(static_cast<int>(type)));
  }
  if (type == T::Relation) GetTables();
  return KindList(slot);
}

// --- Unload ----------------------------------------------------------------------------------

void TXNR_Schema::Unload() {
  TUseGuard use(*this);
  Assert(walk_depth_.Idle(), "Cannot unload the schema while it walks or loads its lists.");
  // A listener told of a freed list must not start another Unload.
  TWalkGuard walk(walk_depth_);
  FreeAllLists();
}

// Called by Unload and once more by the destructor, where it normally finds the lists already
// gone. The order matters because objects in one list point at objects in another.
void TXNR_Schema::FreeAllLists() {
  // A listener that fails on hearing something go stops nothing from going: the first failure
  // is passed on at the end.
  TFirstFailure failures;
  for (TSlotState& state : slots_) {
    // The schema leaves every list before the first one is freed, so it does not react to its own
    // clean-up.
    if (state.list) state.list->RemoveListener(this);
  }
  StopListeningToKeys();
  // Must run while the relations and the objects they cache are both still alive.
  failures.Attempt([this] { ClearRelationCaches(true, true, true); });
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    TSlotState& state = slots_[i];
    if (state.list && TXNR_SchemaSlots::Info(static_cast<Slot>(i)).saves_listeners) {
      // Done for all lists before any is freed, and after the schema has left them: otherwise it
      // would be saved as a listener and join a second time in FinishSlot.
      CopyListListeners(*state.list, state.saved_listeners);
    }
  }
  auto free_slot = [this, &failures](Slot slot) {
    failures.Attempt([=, this] { FreeSlot(slot); });
  };
  // Viewing lists first, then what points at tables and views, then the tables and views.
  constexpr Slot kFirst[] = {Slot::RelationsAndRoutines, Slot::Relations, Slot::Constraints};
  for (Slot slot : kFirst) free_slot(slot);
  // Emptying the member first means an object released during the clean-up lands in a fresh vector
  // and not in the one being walked.
  std::vector<TXNR_Owned<IXNR_BaseInterface>> released = std::exchange(released_objects_, {});
  std::vector<TXNR_Owned<IXNR_BaseInterface>> released_relations;
  for (auto& object : released) {
    if (Supports<IXNR_Relation>(object.get()) != nullptr) {
      // Set aside until the end, because keys, indices and triggers freed below may still point at
      // these relations.
      released_relations.push_back(std::move(object));
    } else {
      failures.Keep(XNR_FreeObject(object.release()));
    }
  }
  constexpr Slot kKeysAndRelationParts[] = {
      Slot::PrimaryKeys, Slot::CheckConstraints, Slot::UniqueConstraints, Slot::ForeignKeys,
      Slot::Indices,     Slot::Indices2,         Slot::Triggers};
  for (Slot slot : kKeysAndRelationParts) free_slot(slot);
  constexpr Slot kLast[] = {Slot::Tables, Slot::Views, Slot::MaterializedViews, Slot::SystemTables};
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const auto slot = static_cast<Slot>(i);
    // Takes in every slot not held back for last, so a new slot is freed without being named here.
    // Slots already freed above come round again, and FreeSlot returns at once for them.
    if (std::find(std::begin(kLast), std::end(kLast), slot) == std::end(kLast)) free_slot(slot);
  }
  for (Slot slot : kLast) free_slot(slot);
  for (auto& relation : released_relations) failures.Keep(XNR_FreeObject(relation.release()));
  failures.Rethrow();
}

void TXNR_Schema::FreeSlot(Slot slot) {
  TSlotState& state = slots_[Index(slot)];
  if (!state.list) return;
  TFirstFailure failures;
  const TXNR_ListEvent cleared(TXNR_ListEventKind::Cleared, nullptr, nullptr, state.list.get(), "");
  // Each listener gets its own attempt, so one that throws does not keep the others from hearing
  // Cleared. The list still exists while they are told.
  schema_list_listeners_.Notify([&cleared, &failures](IXNR_ListListener& listener) {
    failures.Attempt([&] { listener.ListChanged(cleared); });
  });
  failures.Attempt([&state] { FreeInterfaceList(state.list); });
  // Passes the failure to the attempt around free_slot, which keeps it and goes on with the next
  // slot.
  failures.Rethrow();
}

void TXNR_Schema::StopListeningToKeys() {
  TXNR_InterfaceList* keys = ExistingList(Slot::PrimaryKeys);
  if (keys == nullptr) return;
  // The schema listens to the key objects themselves as well as to their list, so leaving the list
  // is not enough.
  for (int i = 0; i < keys->Count(); ++i) keys->GetItem(i)->RemoveObjectListener(this);
}

// Takes ownership of an object that has left its list and keeps it alive until FreeAllLists, so
// pointers to it stay valid until then. An empty object is ignored.
void TXNR_Schema::KeepReleased(TXNR_Owned<IXNR_BaseInterface> object) {
  if (object) released_objects_.push_back(std::move(object));
}

void TXNR_Schema::AddListListener(IXNR_ListListener* listener) {
  Assert(listener != nullptr);
  schema_list_listeners_.Add(listener);
}

void TXNR_Schema::RemoveListListener(IXNR_ListListener* listener) {
  schema_list_listeners_.Remove(listener);
  for (TSlotState& state : slots_) {
    // Saved listeners are attached to the next list made for the slot, so a listener that goes
    // away must be erased here too.
    std::erase(state.saved_listeners, listener);
    if (state.list) state.list->RemoveListener(listener);
  }
}

// --- Lookups ---------------------------------------------------------------------------------

namespace {

// Four searches, the first hit wins: by name with the flag off, then on, and after that by name
// with an empty owner in the same order. The result is nullptr when none of them matches.
IXNR_BaseInterface* FindInKindList(TXNR_InterfaceList* list, const std::string& name) {
  Assert(list != nullptr);
  if (IXNR_BaseInterface* item = list->FindByName(name, false)) return item;
  if (IXNR_BaseInterface* item = list->FindByName(name, true)) return item;
  if (IXNR_BaseInterface* item = list->FindByNameAndOwner(name, "", false)) return item;
  return list->FindByNameAndOwner(name, "", true);
}

}  // namespace

IXNR_BaseInterface* TXNR_Schema::FindObject(TXNR_ObjectType type, const std::string& name) {
  return FindInKindList(GetObjectList(type), name);
}

IXNR_Constraint* TXNR_Schema::FindConstraint(TXNR_ConstraintKinds kinds, const std::string& name) {
  // The order decides between equal names: a name used by both a unique constraint and a foreign
  // key gives the unique one, if both kinds are asked for.
  const std::pair<TXNR_ConstraintKind, TXNR_InterfaceList* (TXNR_Schema::*)()> kOrder[] = {
      {TXNR_ConstraintKind::PrimaryKey, &TXNR_Schema::GetPrimaryKeys},
      {TXNR_ConstraintKind::Unique, &TXNR_Schema::GetUniqueConstraints},
      {TXNR_ConstraintKind::Check, &TXNR_Schema::GetCheckConstraints},
      {TXNR_ConstraintKind::ForeignKey, &TXNR_Schema::GetForeignKeys},
  };
  for (const auto& [kind, getter] : kOrder) {
    // With just the check and foreign key bits set, the first two entries are skipped before their
    // getters are called, so the primary keys are not loaded for this search.
    if ((kinds & ConstraintKindBit(kind)) == 0) continue;
    if (IXNR_BaseInterface* found = FindInKindList((this->*getter)(), name)) {
      return Supports<IXNR_Constraint>(found);
    }
  }
  return nullptr;
}

std::string TXNR_Schema::GetObjectTypeName(TXNR_ObjectType type, bool plural) {
  return std::string(GenericObjectTypeName(type, plural));
}

// Adds no quotes and ignores the last argument: name "orders" with owner "app" gives app.orders,
// and with an empty owner plain orders.
std::string TXNR_Schema::QuoteIdentifier(const std::string& name, const std::string& owner, bool) {
  return owner.empty() ? name : owner + "." + name;
}

void TXNR_Schema::SortLists() {
  TUseGuard use(*this);
  TWalkGuard walk(walk_depth_);
  std::vector<Slot> slots;
  // Tables stands for the whole relation group, whose lists are created together by one load.
  if (ExistingList(Slot::Tables) != nullptr) {
    slots = {Slot::Views, Slot::Tables, Slot::MaterializedViews, Slot::Relations};
  }
  for (Slot slot : {Slot::Domains, Slot::Triggers, Slot::Procedures, Slot::Functions, Slot::Modules,
                    Slot::Constraints, Slot::Sequences, Slot::Aliases, Slot::Exceptions,
                    Slot::Types, Slot::CollectionTypes, Slot::Libraries}) {
    slots.push_back(slot);
  }
  // Takes existing lists, so sorting never loads one. Constraints are put in order here although
  // their slot is left unsorted after loading.
  for (Slot slot : slots) SortInterfaceList(ExistingList(slot));
}

// Returns a factory and not a finished search, so Search can supply the schema, the types and the
// result object when it runs.
std::function<std::unique_ptr<TXNR_DBSearch>(IXNR_Schema*, TXNR_ObjectTypes, TSearchResults&)>
TXNR_Schema::GetSearchClass() {
  return [](IXNR_Schema* schema, TXNR_ObjectTypes types, TSearchResults& results) {
    return std::make_unique<TXNR_DBSearch>(schema, types, results);
  };
}

std::unique_ptr<TSearchResults> TXNR_Schema::Search(const std::string& text, std::uint8_t options,
                                                    TXNR_ObjectTypes types) {
  auto results = std::make_unique<TSearchResults>();
  // The search is given a reference to the results. Declared after them, it is destroyed first,
  // and returning the pointer does not move the results themselves.
  std::unique_ptr<TXNR_DBSearch> search = GetSearchClass()(this, types, *results);
  search->Execute(text, options);
  return results;
}

}  // namespace quelmo
