// The operations of TXNR_Schema that change its lists, and the rules that keep the lists
// consistent when one of them changes.

#include <algorithm>
#include <unordered_set>

#include "schema/generic_schema.h"
#include "schema/interface_list_functions.h"
#include "schema/schema_exceptions.h"
#include "schema/schema_object.h"
#include "schema/schema_relation_interfaces.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {

namespace {

using Slot = TXNR_SchemaListSlot;
using T = TXNR_ObjectType;

// Identity is decided on the underlying object, so two different interface pointers into one
// object still count as equal. A null on either side gives false, which means two items that both
// lack a relation are not taken for a match.
bool SameObject(IXNR_BaseInterface* a, IXNR_BaseInterface* b) {
  return a != nullptr && b != nullptr && a->GetObject() == b->GetObject();
}

// The relation an index, trigger or constraint belongs to, by link and by name.
IXNR_Relation* RelationOf(IXNR_BaseInterface* item) {
  if (auto* index = Supports<IXNR_Index>(item)) return index->GetRelation();
  if (auto* trigger = Supports<IXNR_Trigger>(item)) return trigger->GetRelation();
  if (auto* constraint = Supports<IXNR_Constraint>(item)) return constraint->GetRelation();
  return nullptr;
}

// An item that is no index, trigger or constraint gives an empty string, just as RelationOf gives
// null for it. The name can be filled while the link is null, so callers that must catch
// unattached items compare both.
std::string RelationNameOf(IXNR_BaseInterface* item) {
  if (auto* index = Supports<IXNR_Index>(item)) return index->GetRelationName();
  if (auto* trigger = Supports<IXNR_Trigger>(item)) return trigger->GetRelationName();
  if (auto* constraint = Supports<IXNR_Constraint>(item)) return constraint->GetRelationName();
  return {};
}

void SetRelationNameOf(IXNR_BaseInterface* item, const std::string& name) {
  if (auto* index = Supports<IXNR_Index>(item)) return index->SetRelationName(name);
  if (auto* trigger = Supports<IXNR_Trigger>(item)) return trigger->SetRelationName(name);
  if (auto* constraint = Supports<IXNR_Constraint>(item)) constraint->SetRelationName(name);
}

// Either match is enough. The name catches items whose link was never set, such as a trigger
// listed without its table: with a null link and the relation name ORDERS it still belongs to a
// relation whose plain name is ORDERS. The comparison is exact, including case.
bool BelongsTo(IXNR_BaseInterface* item, IXNR_Relation* relation, const std::string& name) {
  return SameObject(RelationOf(item), relation) || RelationNameOf(item) == name;
}

// The copy lets a caller loop while its loop body adds to or removes from the list, which would
// shift the indexes of a direct walk. It holds bare pointers and owns nothing, so a caller whose
// removals can trigger further removals has to ask the list again before it uses an entry.
std::vector<IXNR_BaseInterface*> Snapshot(const TXNR_InterfaceList& list) {
  std::vector<IXNR_BaseInterface*> items;
  items.reserve(static_cast<std::size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) items.push_back(list.GetItem(i));
  return items;
}

// The item leaves the list after its listeners heard that it goes; an owning list keeps it
// among its discarded objects.
void DiscardItem(TXNR_InterfaceList& list, IXNR_BaseInterface* item) {
  // The test keeps an item that a cascade already took out from being announced and removed a
  // second time.
  if (!list.Contains(item)) return;
  item->NotifyRemoved();
  TXNR_Owned<IXNR_BaseInterface> owned = list.Remove(item);
  // Remove hands back an owner only where there is one to hand back. Keeping it in the list's
  // discarded objects means pointers still held elsewhere, for example in a snapshot being walked,
  // stay valid after the removal.
  if (owned) list.AddDiscarded(std::move(owned));
}

// Linear scan over GetName with an exact comparison. The first hit wins when two items share a
// plain name, as items of different relations may, and null means none matched.
IXNR_BaseInterface* FindByPlainName(const TXNR_InterfaceList& list, const std::string& name) {
  for (int i = 0; i < list.Count(); ++i) {
    if (list.GetItem(i)->GetName() == name) return list.GetItem(i);
  }
  return nullptr;
}

// Schema objects answer with their full name and anything else with its plain name. The result is
// the key for RemoveByName and for the DoRefresh methods that take a single name.
std::string FullNameOf(IXNR_BaseInterface* object) {
  if (auto* schema_object = Supports<IXNR_SchemaObject>(object)) {
    return schema_object->GetFullName();
  }
  return object->GetName();
}

// Works on its own copy and changes every occurrence, not just the first. With '.' and '~' it
// turns ORDERS.IDX1 into ORDERS~IDX1, and back when the arguments are swapped.
std::string Replaced(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

// This list has to agree with the switch in LoadOneObject. A type added only there is refused by
// the first check, and one added only here passes the check and ends in the throw of that switch's
// default branch.
bool AcceptedBySingleLoaders(T type) {
  switch (type) {
    case T::Alias:
    case T::Table:
    case T::View:
    case T::Relation:
    case T::MaterializedView:
    case T::Index:
    case T::Domain:
    case T::Trigger:
    case T::Procedure:
    case T::Function:
    case T::Sequence:
    case T::Exception:
    case T::ExternalFunction:
    case T::Module:
    case T::Default:
    case T::Rule:
    case T::Type:
    case T::CollectionType:
    case T::Library:
    case T::JavaSource:
    case T::XMLSchemaCollection:
      return true;
    default:
      return false;
  }
}

}  // namespace

// --- Which list an object belongs in -------------------------------------------------------

bool TXNR_Schema::SlotForObject(IXNR_BaseInterface* object, Slot& slot) {
  // Constraints are settled before any other kind and always land in the list of their own kind.
  // Slot::Constraints is never the answer, so code that also wants the object in the combined
  // constraint list, such as AddSchemaObject, has to add it there itself.
  if (auto* constraint = Supports<IXNR_Constraint>(object)) {
    if (ObjectSupports<IXNR_PrimaryKeyConstraint>(object)) {
      slot = Slot::PrimaryKeys;
    } else if (ObjectSupports<IXNR_ForeignKeyConstraint>(object)) {
      slot = Slot::ForeignKeys;
    } else if (ObjectSupports<IXNR_UniqueConstraint>(object)) {
      slot = Slot::UniqueConstraints;
    } else if (ObjectSupports<IXNR_CheckConstraint>(object)) {
      slot = Slot::CheckConstraints;
    } else {
      // An object that offers only the general constraint interface is sorted by the kind it
      // reports. A kind outside these four has no list, and slot is left as the caller passed it.
      switch (constraint->GetConstraintKind()) {
        case TXNR_ConstraintKind::Check:
          slot = Slot::CheckConstraints;
          break;
        case TXNR_ConstraintKind::Unique:
          slot = Slot::UniqueConstraints;
          break;
        case TXNR_ConstraintKind::PrimaryKey:
          slot = Slot::PrimaryKeys;
          break;
        case TXNR_ConstraintKind::ForeignKey:
          slot = Slot::ForeignKeys;
          break;
        default:
          return false;
      }
    }
    return true;
  }
  struct TByInterface {
    bool (*supports)(IXNR_BaseInterface*);
    Slot slot;
  };
  // The entries are tried from top to bottom and the first supported interface decides, so the
  // order matters for an object that supports more than one of them. A new kind with its own
  // interface belongs here; the others fall through to the object type.
  static const TByInterface kByInterface[] = {
      {&ObjectSupports<IXNR_Domain, IXNR_BaseInterface>, Slot::Domains},
      {&ObjectSupports<IXNR_Table, IXNR_BaseInterface>, Slot::Tables},
      {&ObjectSupports<IXNR_View, IXNR_BaseInterface>, Slot::Views},
      {&ObjectSupports<IXNR_MaterializedView, IXNR_BaseInterface>, Slot::MaterializedViews},
      {&ObjectSupports<IXNR_Exception, IXNR_BaseInterface>, Slot::Exceptions},
      {&ObjectSupports<IXNR_Index, IXNR_BaseInterface>, Slot::Indices},
      {&ObjectSupports<IXNR_Module, IXNR_BaseInterface>, Slot::Modules},
      {&ObjectSupports<IXNR_StoredProcedure, IXNR_BaseInterface>, Slot::Procedures},
      {&ObjectSupports<IXNR_StoredFunction, IXNR_BaseInterface>, Slot::Functions},
      {&ObjectSupports<IXNR_Trigger, IXNR_BaseInterface>, Slot::Triggers},
      {&ObjectSupports<IXNR_ExternalFunction, IXNR_BaseInterface>, Slot::ExternalFunctions},
  };
  for (const TByInterface& entry : kByInterface) {
    if (entry.supports(object)) {
      slot = entry.slot;
      return true;
    }
  }
  // Kinds without an interface of their own go by their object type.
  const T type = object->GetObjectType();
  // These types are turned away before SlotOfType is asked. A relation that is neither table, view
  // nor materialized view therefore has no list here, and AddSchemaObject, ModifySchemaObject and
  // RenameObject throw for it.
  if (type == T::Relation || type == T::Constraint || type == T::DataFile) return false;
  return SlotOfType(type, slot);
}

TXNR_InterfaceList* TXNR_Schema::ListForObject(IXNR_BaseInterface* object) {
  Slot slot{};
  if (!SlotForObject(object, slot)) return nullptr;
  return KindList(slot);
}

// Finds the listed counterpart of an object that may itself be unlisted, such as a clone. Identity
// is tried first. Indexes, constraints and triggers then go to matchers of their own, and the rest
// are looked up by the unique name the list uses. A null list gives null, so callers can pass the
// result of ExistingList unchecked.
IXNR_BaseInterface* TXNR_Schema::FindListed(TXNR_InterfaceList* list, IXNR_BaseInterface* object) {
  if (list == nullptr) return nullptr;
  if (list->Contains(object)) return object;
  if (auto* index = Supports<IXNR_Index>(object)) return FindIndexInList(*list, index);
  if (auto* constraint = Supports<IXNR_Constraint>(object)) {
    return FindConstraintInList(*list, constraint);
  }
  if (auto* trigger = Supports<IXNR_Trigger>(object)) return FindTriggerInList(*list, trigger);
  return list->FindByName(XNR_ListUniqueName(object), false);
}

// Null covers three cases: the list does not exist, it has no such name, or the entry is no
// relation. Callers treat them alike and leave the item unattached.
IXNR_Relation* TXNR_Schema::FindListedRelation(Slot slot, const std::string& unique_name) {
  TXNR_InterfaceList* list = ExistingList(slot);
  if (list == nullptr) return nullptr;
  return Supports<IXNR_Relation>(list->FindByName(unique_name, false));
}

// --- List events -----------------------------------------------------------------------------

void TXNR_Schema::ListChanged(const IXNR_ListEvent& event) {
  // Added and Removed forward the event themselves, because the moment of forwarding matters
  // relative to their own bookkeeping. The next three kinds change no membership that the schema
  // must mirror and are passed straight on, while the last two stop here.
  switch (event.GetKind()) {
    case TXNR_ListEventKind::Added:
      OnItemAdded(event);
      break;
    case TXNR_ListEventKind::Removed:
      OnItemRemoved(event);
      break;
    case TXNR_ListEventKind::Changed:
    case TXNR_ListEventKind::Cleared:
    case TXNR_ListEventKind::NameChanged:
      ForwardListEvent(event);
      break;
    case TXNR_ListEventKind::ListenersReassigned:
    case TXNR_ListEventKind::ObjectReloaded:
      break;
  }
}

void TXNR_Schema::ForwardListEvent(const IXNR_ListEvent& event) {
  // The schema's listeners get a copy that carries the same kind, items, list and text, so they
  // see which list the event came from although they are registered with the schema.
  const TXNR_ListEvent forwarded(event.GetKind(), event.GetItem(), event.GetOtherItem(),
                                 event.GetList(), event.GetText());
  schema_list_listeners_.Notify(
      [&forwarded](IXNR_ListListener& listener) { listener.ListChanged(forwarded); });
}

bool TXNR_Schema::InRelationsAndRoutines(IXNR_BaseInterface* item) {
  IXNR_SchemaOptions* options = GetSchemaOptions();
  // The options decide by object type which items the combined list takes. Without options nothing
  // enters it and nothing is taken out of it through this path.
  return options != nullptr && options->TestTypeOption3(static_cast<int>(item->GetObjectType()));
}

void TXNR_Schema::OnItemAdded(const IXNR_ListEvent& event) {
  IXNR_BaseInterface* item = event.GetItem();
  TXNR_InterfaceList* list = event.GetList();
  TXNR_InterfaceList* combined = ExistingList(Slot::RelationsAndRoutines);
  // The Contains test keeps an item from appearing twice in the combined list when it is already
  // there.
  if (combined != nullptr && InRelationsAndRoutines(item) && !combined->Contains(item)) {
    combined->Add(item);
  }
  if (ObjectSupports<IXNR_Relation>(item)) {
    if (TXNR_InterfaceList* relations = ExistingList(Slot::Relations)) relations->AddUnique(item);
  }
  // Comparing with the index list itself limits this to events from that list; an index reported
  // by another list is not attached again. The relation is looked up by unique name, so the index
  // is attached to the listed relation even if its own link points to another object for the same
  // relation.
  if (list == ExistingList(Slot::Indices)) {
    auto* index = Supports<IXNR_Index>(item);
    Assert(index != nullptr && index->GetRelation() != nullptr,
           "Cannot add Index without a relation assigned.");
    if (IXNR_Relation* relation =
            FindListedRelation(Slot::Relations, index->GetRelation()->GetUniqueName())) {
      relation->AddIndex(index);
    }
  }
  if (list == ExistingList(Slot::Triggers)) {
    auto* trigger = Supports<IXNR_Trigger>(item);
    // AddSchemaObject refuses a trigger without its table; a loader lists one whose table the
    // server names but the relations lack, and it stays unattached.
    if (trigger != nullptr && trigger->GetRelation() != nullptr) {
      if (IXNR_Relation* relation =
              FindListedRelation(Slot::Relations, trigger->GetRelation()->GetUniqueName())) {
        relation->AddTrigger(trigger);
      }
    }
  }
  // Constraints need a table only while the schema is connected, the same condition
  // AddSchemaObject applies. Offline, a constraint may be listed without a relation, and reading
  // its link here would then go through null.
  if (list->GetObjectType() == T::Constraint && IsConnected()) {
    auto* constraint = Supports<IXNR_Constraint>(item);
    Assert(constraint != nullptr && constraint->GetRelation() != nullptr,
           "Cannot add Constraint without a table assigned.");
    auto* table = Supports<IXNR_Table>(
        FindListedRelation(Slot::Tables, constraint->GetRelation()->GetUniqueName()));
    if (table != nullptr) table->AddConstraint(constraint);
  }
  // Forwarded last, so a schema listener that follows the item finds it already in the combined
  // lists and attached to its relation.
  ForwardListEvent(event);
}

void TXNR_Schema::OnItemRemoved(const IXNR_ListEvent& event) {
  // Forwarded first, the reverse of OnItemAdded: listeners hear of the removal while the index,
  // trigger or constraint still hangs on its relation and the combined lists are not yet updated.
  ForwardListEvent(event);
  IXNR_BaseInterface* item = event.GetItem();
  TXNR_InterfaceList* combined = ExistingList(Slot::RelationsAndRoutines);
  if (combined != nullptr && InRelationsAndRoutines(item)) (void)combined->Remove(item);
  const bool relations_exist = ExistingList(Slot::Relations) != nullptr;
  if (auto* index = Supports<IXNR_Index>(item); index != nullptr && relations_exist) {
    // The linked relation gives the most exact name. An item without a link falls back to the
    // relation name it stores, and if that finds nothing in the relations there is nothing to
    // detach.
    const std::string name =
        index->GetRelation() ? index->GetRelation()->GetUniqueName() : index->GetRelationName();
    if (IXNR_Relation* relation = FindListedRelation(Slot::Relations, name)) {
      relation->RemoveIndex(index);
    }
  }
  if (auto* trigger = Supports<IXNR_Trigger>(item); trigger != nullptr && relations_exist) {
    const std::string name = trigger->GetRelation() ? trigger->GetRelation()->GetUniqueName()
                                                    : trigger->GetRelationName();
    if (IXNR_Relation* relation = FindListedRelation(Slot::Relations, name)) {
      relation->RemoveTrigger(trigger);
    }
  }
  auto* constraint = Supports<IXNR_Constraint>(item);
  if (constraint != nullptr && event.GetList()->GetObjectType() == T::Constraint) {
    // The same object leaves every constraint list; what an owning list gives back stays
    // alive until Unload.
    for (Slot slot : {Slot::CheckConstraints, Slot::ForeignKeys, Slot::UniqueConstraints,
                      Slot::PrimaryKeys, Slot::Constraints}) {
      // The constraint is used again below, by RemoveConstraint and GetObjectType. Dropping the
      // returned owner instead of passing it to KeepReleased could free the object in the middle
      // of this method.
      if (TXNR_InterfaceList* list = ExistingList(slot)) KeepReleased(list->Remove(item));
    }
    const std::string name = constraint->GetRelation() ? constraint->GetRelation()->GetUniqueName()
                                                       : constraint->GetRelationName();
    if (auto* table = Supports<IXNR_Table>(FindListedRelation(Slot::Tables, name))) {
      table->RemoveConstraint(constraint);
    }
  }
  const T type = item->GetObjectType();
  auto* relation = Supports<IXNR_Relation>(item);
  // Everything below takes a relation's dependent items along with it. Indexes, triggers and
  // constraints end here, and so does a relation whose type is none of these three.
  if (relation == nullptr || (type != T::Table && type != T::View && type != T::MaterializedView)) {
    return;
  }
  TWalkGuard walk(walk_depth_);
  if (type == T::Table) {
    RemoveRelationKeys(relation);
    DiscardRelationItems(Slot::Constraints, relation);
  }
  DiscardRelationItems(Slot::Indices, relation);
  DiscardRelationItems(Slot::Triggers, relation);
  // The relation leaves this list last. Discarding its indexes and triggers leads back into this
  // method, which finds the relation through this very list to call RemoveIndex and RemoveTrigger;
  // taken out earlier, it would keep entries for items that are gone.
  if (TXNR_InterfaceList* relations = ExistingList(Slot::Relations)) {
    (void)relations->Remove(item);
  }
}

// Discards the items of one list that hang on the relation by link or by plain name. Each goes
// through DiscardItem, so its own listeners are told. A list that does not exist is left
// uncreated.
void TXNR_Schema::DiscardRelationItems(Slot slot, IXNR_Relation* relation) {
  TXNR_InterfaceList* list = ExistingList(slot);
  if (list == nullptr) return;
  const std::string name = relation->GetName();
  std::vector<IXNR_BaseInterface*> items = Snapshot(*list);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    // A removal before may have taken this one out already.
    if (list->Contains(*it) && BelongsTo(*it, relation, name)) DiscardItem(*list, *it);
  }
}

// Unlike DiscardRelationItems, this sends no NotifyRemoved and passes the keys to KeepReleased,
// not to the list's discarded objects. It runs from OnItemRemoved for tables and from
// DeleteItemByName before the table itself goes.
void TXNR_Schema::RemoveRelationKeys(IXNR_Relation* relation) {
  TXNR_InterfaceList* keys = ExistingList(Slot::PrimaryKeys);
  if (keys == nullptr) return;
  const std::string name = relation->GetName();
  for (IXNR_BaseInterface* key : Snapshot(*keys)) {
    if (keys->Contains(key) && BelongsTo(key, relation, name)) {
      KeepReleased(keys->Remove(key));
    }
  }
}

void TXNR_Schema::ObjectNotify(const IXNR_ObjectEvent& event) {
  IXNR_BaseInterface* object = event.GetObject();
  // Only the coming destruction of a primary key matters here; every other object kind and event
  // is ignored.
  if (event.GetKind() != TXNR_ObjectEventKind::Destroying ||
      !ObjectSupports<IXNR_PrimaryKeyConstraint>(object)) {
    return;
  }
  // Unlisted only: this arrives from inside the key's removal, which still uses it.
  if (TXNR_InterfaceList* keys = ExistingList(Slot::PrimaryKeys)) {
    KeepReleased(keys->Remove(object));
  }
  if (TXNR_InterfaceList* all = ExistingList(Slot::Constraints)) (void)all->Remove(object);
}

// --- Adding, changing, renaming, removing -----------------------------------------------------

IXNR_SchemaObject* TXNR_Schema::AddSchemaObject(TXNR_Owned<IXNR_SchemaObject> object) {
  Assert(object != nullptr);
  TUseGuard use(*this);
  IXNR_SchemaObject* added = object.get();
  if (auto* index = Supports<IXNR_Index>(added)) {
    Assert(index->GetRelation() != nullptr, "Cannot add Index without a relation assigned.");
  }
  if (auto* trigger = Supports<IXNR_Trigger>(added)) {
    // A trigger that names no relation may be added without a link. One that names a relation must
    // also be linked to it, so a trigger with the name ORDERS and a null link is refused.
    Assert(trigger->GetRelationName().empty() || trigger->GetRelation() != nullptr,
           "Cannot add Trigger without a table assigned.");
  }
  auto* constraint = Supports<IXNR_Constraint>(added);
  if (constraint != nullptr) {
    Assert(!IsConnected() || constraint->GetRelation() != nullptr,
           "Cannot add Constraint without a table assigned.");
  }
  // Loading a list may read the same object from the server; then that one stays.
  TXNR_InterfaceList* all = constraint != nullptr ? GetConstraints() : nullptr;
  TXNR_InterfaceList* list = ListForObject(added);
  if (list == nullptr) throw EXNR("AddSchemaObject not implemented for this object type.");
  const std::string unique_name = added->GetUniqueName();
  if (auto* twin = Supports<IXNR_SchemaObject>(list->FindByName(unique_name, false))) {
    // The rejected object is kept alive, not destroyed, so pointers the caller still holds to it
    // remain valid.
    KeepReleased(TXNR_Owned<IXNR_BaseInterface>(object.release()));
    return twin;
  }
  // Ownership passes to the list of the object's kind. The raw pointer in added stays usable
  // because that list now keeps the object alive.
  list->Add(TXNR_Owned<IXNR_BaseInterface>(object.release()));
  // The combined list is checked by identity and by name, since filling it may have produced an
  // entry under the same name. It receives the bare pointer, so the object has one owner although
  // it stands in two lists.
  if (all != nullptr && !all->Contains(added) && all->FindByName(unique_name, false) == nullptr) {
    all->Add(added);
  }
  return added;
}

// The object passed in serves only to find the list and the name, so a clone deletes its listed
// counterpart. A kind without a list throws, while a list that was never created makes the call do
// nothing.
void TXNR_Schema::DeleteItemByName(IXNR_BaseInterface* object) {
  Assert(object != nullptr);
  TUseGuard use(*this);
  // A module routine is removed by its module.
  if (ObjectSupports<IXNR_ModuleRoutine>(object)) return;
  Slot slot{};
  if (!SlotForObject(object, slot)) {
    throw EXNR("Unhandled object type in TXNR_Schema.DeleteItemByName");
  }
  // A list that does not exist holds nothing to remove.
  TXNR_InterfaceList* list = ExistingList(slot);
  if (list == nullptr) return;
  const std::string name = FullNameOf(object);
  if (slot == Slot::Tables) {
    // The keys must go while the table can still be found. The listed table is used and not the
    // argument, because links of keys are compared by object identity and a clone would match only
    // by name.
    if (auto* table = Supports<IXNR_Relation>(list->FindByName(name, false))) {
      RemoveRelationKeys(table);
    }
  }
  // The removed object goes to KeepReleased, which matters when the caller passed in the listed
  // object itself and still uses it afterwards.
  KeepReleased(list->RemoveByName(name));
}

void TXNR_Schema::ReleaseObject(IXNR_BaseInterface* object) {
  Assert(object != nullptr);
  TUseGuard use(*this);
  TXNR_Owned<IXNR_BaseInterface> owned;
  // Only an owning list can give up ownership, so lists that merely refer to the object are
  // skipped. The loop ends at the first owner obtained, because an object has one.
  for (std::size_t i = 0; i < slots_.size() && !owned; ++i) {
    TXNR_InterfaceList* list = slots_[i].list.get();
    if (list != nullptr && list->IsOwning() && list->Contains(object)) {
      owned = list->Remove(object);
    }
  }
  // The object has left its owning list by now, but owned still holds it, so it is alive while its
  // listeners run. DiscardItem works the other way round and notifies before it removes.
  object->NotifyRemoved();
  if (!owned) {
    // Held already: released before, or discarded by a list.
    const bool held = std::any_of(released_objects_.begin(), released_objects_.end(),
                                  [object](const TXNR_Owned<IXNR_BaseInterface>& kept) {
                                    return SameObject(kept.get(), object);
                                  }) ||
                      std::any_of(slots_.begin(), slots_.end(), [object](const TSlotState& state) {
                        return state.list && state.list->HoldsDiscarded(object);
                      });
    // Without this return the next line would make a second owner for an object that is already
    // held, and it would be destroyed twice.
    if (held) return;
    owned.reset(object);  // the caller hands the unlisted object over
  }
  KeepReleased(std::move(owned));
}

void TXNR_Schema::ObjectChanged(IXNR_BaseInterface* object) {
  Assert(object != nullptr);
  // The schema object interface is tried first and at most one notification is sent. An object
  // with neither interface is passed over without an error.
  if (auto* schema_object = Supports<IXNR_SchemaObject>(object)) {
    schema_object->NotifyChanged();
  } else if (auto* database_object = Supports<IXNR_DatabaseObject>(object)) {
    database_object->NotifyChanged();
  }
}

void TXNR_Schema::ObjectChangedByName(const std::string& name, TXNR_ObjectType type) {
  if (IXNR_BaseInterface* object = GetObjectList(type)->FindByName(name, false)) {
    ObjectChanged(object);
  }
}

void TXNR_Schema::ModifySchemaObject(IXNR_BaseInterface* changed_object) {
  Assert(changed_object != nullptr);
  TUseGuard use(*this);
  TXNR_InterfaceList* list = ListForObject(changed_object);
  if (list == nullptr) throw EXNR("ModifySchemaObject not implemented for this object type.");
  IXNR_BaseInterface* found = FindListed(list, changed_object);
  if (found == nullptr) throw EXNR("Item " + changed_object->GetName() + " not found in list");
  // A clone's contents are copied into the listed object, so pointers to the listed one stay good
  // and see the new values. When the caller changed the listed object directly there is nothing to
  // copy.
  if (!SameObject(found, changed_object)) found->Assign(changed_object);
  if (auto* schema_object = Supports<IXNR_SchemaObject>(found)) schema_object->SchemaObjectHook();
  // Sent after the copy and the hook, so listeners read the finished state. Both objects are
  // passed, since they differ when the change came from a clone.
  list->NotifyChanged(found, changed_object);
  if (auto* table = Supports<IXNR_Table>(changed_object)) {
    TXNR_InterfaceList* columns = table->GetColumns();
    if (columns != nullptr) {
      for (IXNR_BaseInterface* column : Snapshot(*columns)) column->EndLoad();
    }
    table->EndLoad();
  }
}

void TXNR_Schema::RenameObject(IXNR_BaseInterface* object, const std::string& new_name) {
  Assert(object != nullptr);
  TUseGuard use(*this);
  TXNR_InterfaceList* list = ListForObject(object);
  if (list == nullptr) throw EXNR("RenameObject not implemented for this object type.");
  auto* schema_object = Supports<IXNR_SchemaObject>(object);
  // Both old names must be read before SetName. The scoped one goes to the listeners so that they
  // can find what they stored under it, and the plain one is what indexes, triggers and
  // constraints carry as their relation name.
  const std::string old_scoped = schema_object ? schema_object->GetScopedName() : object->GetName();
  const std::string old_name = object->GetName();
  // A rename is no edit of its own: a new object stays new, a modified one modified.
  const TXNR_LifeCycle life = object->GetObject()->SaveLifeCycle();
  object->BeginLoad();
  object->SetName(new_name);
  object->EndLoad();
  // Restored after EndLoad, so the saved state wins over whatever SetName and the load bracket did
  // to it.
  object->GetObject()->RestoreLifeCycle(life);
  if (auto* relation = Supports<IXNR_Relation>(object)) {
    RenameRelationReferences(relation, old_name, new_name);
  }
  // Sent last, when items that refer to a renamed relation already carry the new name. A listener
  // that follows them from here does not meet the old one.
  list->NotifyListeners(TXNR_ListEventKind::NameChanged, object, old_scoped, nullptr);
}

void TXNR_Schema::RenameRelationReferences(IXNR_Relation* relation, const std::string& old_name,
                                           const std::string& new_name) {
  TWalkGuard walk(walk_depth_);
  // Matches on the stored name alone and exactly, and skips lists that do not exist. For a rename
  // from ORDERS to SALES, an item that stores ORDERS gets SALES and one that stores orders is left
  // as it is.
  auto rename_items = [&](Slot slot) {
    TXNR_InterfaceList* list = ExistingList(slot);
    if (list == nullptr) return;
    for (IXNR_BaseInterface* item : Snapshot(*list)) {
      if (RelationNameOf(item) == old_name) SetRelationNameOf(item, new_name);
    }
  };
  if (ObjectSupports<IXNR_Table>(relation)) {
    rename_items(Slot::Constraints);
    // A primary key can stand in both lists. The first pass has then already given it the new
    // name, so it no longer equals the old one here, and a key found only in this list is still
    // caught.
    rename_items(Slot::PrimaryKeys);
    // Foreign keys of this schema that reference the table, not those to a namesake elsewhere.
    if (TXNR_InterfaceList* constraints = ExistingList(Slot::Constraints)) {
      for (IXNR_BaseInterface* item : Snapshot(*constraints)) {
        auto* key = Supports<IXNR_ForeignKeyConstraint>(item);
        if (key == nullptr || key->GetReferencedRelationName() != old_name) continue;
        const std::string schema_name = key->GetReferencedRelationSchemaName();
        // An empty schema name is read as this schema. In schema HR, a key that refers to the
        // renamed table with schema "" or HR is updated, while one that refers to a table of the
        // same name in SALES keeps its reference.
        if (schema_name.empty() || schema_name == GetName()) {
          key->SetReferencedRelationName(new_name);
        }
      }
    }
  }
  // Views and materialized views reach these two calls as well; only the constraint work above is
  // limited to tables.
  rename_items(Slot::Triggers);
  rename_items(Slot::Indices);
}

// --- Loading and reloading one object --------------------------------------------------------

bool TXNR_Schema::BeforeLoadSchemaObject(TXNR_ObjectType type, const std::string& name) {
  // Without a filter every object may load. A filter that returns false keeps the object out, both
  // for a single load and during SynchronizeList.
  return !load_filter_ || load_filter_(this, type, name);
}

// Null has several causes: the kind's list does not exist yet, the filter refused the name, or the
// loader listed nothing under it. ORDERS~IDX1 is first looked up as given and then as ORDERS.IDX1.
IXNR_BaseInterface* TXNR_Schema::LoadSchemaObject(const std::string& name, TXNR_ObjectType type) {
  TUseGuard use(*this);
  TXNR_InterfaceList* list = LoadOneObject(name, type);
  if (list == nullptr) return nullptr;
  // Index names come as relation~index; lists know them as relation.index.
  if (IXNR_BaseInterface* loaded = list->FindByName(name, false)) return loaded;
  return list->FindByName(Replaced(name, '~', '.'), false);
}

TXNR_InterfaceList* TXNR_Schema::LoadOneObject(const std::string& name, TXNR_ObjectType type) {
  // Types outside the accepted set, constraints among them, throw even when their list does not
  // exist, so a wrong call shows up regardless of what is loaded.
  if (!AcceptedBySingleLoaders(type)) {
    throw EXNR("Unhandeld object type in TXNR_Schema.LoadSchemaObject (1), type " +
               std::to_string(static_cast<int>(type)));
  }
  Slot slot{};
  SlotOfType(type, slot);
  TXNR_InterfaceList* list = ExistingList(slot);
  // An unloaded list is loaded whole on its first use.
  if (list == nullptr) return nullptr;
  // Asked after the list check, so the filter is not bothered for a list that will be loaded whole
  // anyway. A refusal looks the same to the caller as a missing list.
  if (!BeforeLoadSchemaObject(type, name)) return nullptr;
  switch (type) {
    case T::Alias:
      DoLoadAlias(name);
      break;
    case T::Table:
      DoLoadTable(name);
      break;
    case T::View:
      DoLoadView(name);
      break;
    case T::Relation:
      DoLoadRelation(name);
      break;
    case T::MaterializedView:
      DoLoadMaterializedView(name);
      break;
    case T::Index:
      DoLoadIndex(name);
      break;
    case T::Domain:
      DoLoadDomain(name);
      break;
    case T::Trigger:
      DoLoadTrigger(name);
      break;
    case T::Procedure:
      DoLoadProcedure(name);
      break;
    case T::Function:
      DoLoadFunction(name);
      break;
    case T::Sequence:
      DoLoadSequence(name);
      break;
    case T::Exception:
      DoLoadException(name);
      break;
    case T::ExternalFunction:
      DoLoadExternalFunction(name);
      break;
    case T::Module:
      DoLoadModule(name);
      break;
    case T::Default:
      DoLoadDefault(name);
      break;
    case T::Rule:
      DoLoadRule(name);
      break;
    case T::Type:
      DoLoadType(name);
      break;
    case T::CollectionType:
      DoLoadCollectionType(name);
      break;
    case T::Library:
      DoLoadLibrary(name);
      break;
    case T::JavaSource:
      DoLoadJavaSource(name);
      break;
    case T::XMLSchemaCollection:
      DoLoadXMLSchemaCollection(name);
      break;
    default:
      throw EXNR("Unhandeld object type in TXNR_Schema.LoadSchemaObject (2), type " +
                 std::to_string(static_cast<int>(type)));
  }
  return list;
}

// Offline the call does nothing, since there is no server to compare with. An object whose refresh
// succeeds and that is a clone is then written into its listed counterpart; that step throws when
// no counterpart is listed.
void TXNR_Schema::ReloadSchemaObject(IXNR_BaseInterface* object) {
  Assert(object != nullptr);
  TUseGuard use(*this);
  if (!IsConnected()) return;
  if (!RefreshObject(object)) {
    // Gone from the server: listeners are told, the object lives on until Unload.
    DiscardListed(object);
    return;
  }
  if (object->IsClone()) ModifySchemaObject(object);
}

bool TXNR_Schema::RefreshObject(IXNR_BaseInterface* object) {
  // The result decides the object's fate: ReloadSchemaObject takes false as proof that it is gone
  // and discards it. A DoRefresh method must therefore return false only when the object really
  // cannot be found.
  const std::string name = FullNameOf(object);
  switch (object->GetObjectType()) {
    case T::Alias:
      return DoRefreshAlias(name);
    case T::Table:
      return DoRefreshTable(name);
    case T::View:
      return DoRefreshView(name);
    case T::Relation:
      return DoRefreshRelation(name);
    case T::MaterializedView:
      return DoRefreshMaterializedView(name);
    case T::Index:
      // Indexes and constraints are looked up inside their relation, so they pass their plain name
      // and the relation's name separately and not one full name.
      return DoRefreshIndex(object->GetName(), RelationNameOf(object));
    case T::Domain:
      return DoRefreshDomain(name);
    case T::Trigger:
      return DoRefreshTrigger(name);
    case T::Procedure:
      return DoRefreshProcedure(name);
    case T::Function:
      return DoRefreshFunction(name);
    case T::Sequence:
      return DoRefreshSequence(name);
    case T::Constraint: {
      auto* constraint = Supports<IXNR_Constraint>(object);
      Assert(constraint != nullptr);
      return DoRefreshConstraint(object->GetName(), constraint->GetRelationName(),
                                 constraint->GetConstraintKind());
    }
    case T::Exception:
      return DoRefreshException(name);
    case T::ExternalFunction:
      return DoRefreshExternalFunction(name);
    case T::Module:
      return DoRefreshModule(name);
    case T::Default:
      return DoRefreshDefault(name);
    case T::Rule:
      return DoRefreshRule(name);
    case T::Type:
      return DoRefreshType(name);
    case T::CollectionType:
      return DoRefreshCollectionType(name);
    case T::Library:
      return DoRefreshLibrary(name);
    case T::JavaSource:
      return DoRefreshJavaSource(name);
    case T::XMLSchemaCollection:
      return DoRefreshXMLSchemaCollection(name);
    default:
      throw EXNR("Unhandeld object type in TXNR_Schema.ReloadSchemaObject");
  }
}

void TXNR_Schema::DiscardListed(IXNR_BaseInterface* object) {
  Slot slot{};
  if (!SlotForObject(object, slot)) return;
  TXNR_InterfaceList* list = ExistingList(slot);
  // The listed counterpart is discarded, which is another object when a clone was passed.
  // FindListed returns null for a null list, so the list is not dereferenced when it does not
  // exist.
  if (IXNR_BaseInterface* listed = FindListed(list, object)) DiscardItem(*list, listed);
}

// Reads nothing from the server: an item found in the list is reported to the schema's listeners
// and counts as refreshed. A missing list and a missing name both give false.
bool TXNR_Schema::RefreshInList(TXNR_InterfaceList* list, const std::string& name) {
  if (list == nullptr) return false;
  IXNR_BaseInterface* item = list->FindByName(name, false);
  if (item == nullptr) return false;
  ReportReload(list, item);
  return true;
}

void TXNR_Schema::ReportReload(TXNR_InterfaceList* list, IXNR_BaseInterface* item) {
  // Goes straight to the schema's listeners. ListChanged drops this event kind, so a reload
  // reported by a list itself would not reach them.
  ForwardListEvent(TXNR_ListEvent(TXNR_ListEventKind::ObjectReloaded, item, nullptr, list, ""));
}

bool TXNR_Schema::DoRefreshAlias(const std::string& name) {
  return RefreshInList(ExistingList(Slot::Aliases), name);
}
bool TXNR_Schema::DoRefreshDomain(const std::string& name) {
  return RefreshInList(ExistingList(Slot::Domains), name);
}
bool TXNR_Schema::DoRefreshException(const std::string& name) {
  return RefreshInList(ExistingList(Slot::Exceptions), name);
}
bool TXNR_Schema::DoRefreshExternalFunction(const std::string& name) {
  return RefreshInList(ExistingList(Slot::ExternalFunctions), name);
}
bool TXNR_Schema::DoRefreshFunction(const std::string& name) {
  return RefreshInList(ExistingList(Slot::Functions), name);
}
bool TXNR_Schema::DoRefreshRelation(const std::string& name) {
  return RefreshInList(ExistingList(Slot::Relations), name);
}
bool TXNR_Schema::DoRefreshTable(const std::string& name) {
  // Tables, views and materialized views are looked up in the relations list they share. That list
  // has to exist for the refresh to succeed; the list of their own kind plays no part.
  return DoRefreshRelation(name);
}
bool TXNR_Schema::DoRefreshView(const std::string& name) {
  return DoRefreshRelation(name);
}
bool TXNR_Schema::DoRefreshMaterializedView(const std::string& name) {
  return DoRefreshRelation(name);
}
bool TXNR_Schema::DoRefreshSequence(const std::string& name) {
  return RefreshInList(ExistingList(Slot::Sequences), name);
}
bool TXNR_Schema::DoRefreshLibrary(const std::string& name) {
  return RefreshInList(ExistingList(Slot::Libraries), name);
}
bool TXNR_Schema::DoRefreshJavaSource(const std::string& name) {
  return RefreshInList(ExistingList(Slot::JavaSources), name);
}
bool TXNR_Schema::DoRefreshXMLSchemaCollection(const std::string& name) {
  return RefreshInList(ExistingList(Slot::XMLSchemaCollections), name);
}
bool TXNR_Schema::DoRefreshProcedure(const std::string& name) {
  return RefreshInList(ExistingList(Slot::Procedures), name);
}
bool TXNR_Schema::DoRefreshModule(const std::string& name) {
  return RefreshInList(ExistingList(Slot::Modules), name);
}
bool TXNR_Schema::DoRefreshTrigger(const std::string& name) {
  return RefreshInList(ExistingList(Slot::Triggers), name);
}
bool TXNR_Schema::DoRefreshType(const std::string& name) {
  return RefreshInList(ExistingList(Slot::Types), name);
}
bool TXNR_Schema::DoRefreshCollectionType(const std::string& name) {
  return RefreshInList(ExistingList(Slot::CollectionTypes), name);
}
bool TXNR_Schema::DoRefreshUncreated(const std::string& name) {
  // This list comes from a getter of its own and not from a slot through ExistingList.
  return RefreshInList(GetUncreatedList(), name);
}
bool TXNR_Schema::DoRefreshDefault(const std::string& name) {
  return RefreshInList(ExistingList(Slot::Defaults), name);
}
bool TXNR_Schema::DoRefreshRule(const std::string& name) {
  return RefreshInList(ExistingList(Slot::Rules), name);
}

bool TXNR_Schema::DoRefreshIndex(const std::string& name, const std::string& relation_name) {
  TXNR_InterfaceList* relations = GetRelations();
  // Three lookups from strict to loose: the unique name, then the plain name, then name and owner
  // with an empty owner. The relation name an index stores need not be the unique name the list
  // uses.
  IXNR_BaseInterface* found = relations->FindByName(relation_name, false);
  if (found == nullptr) found = FindByPlainName(*relations, relation_name);
  if (found == nullptr) found = relations->FindByNameAndOwner(relation_name, "", true);
  auto* relation = Supports<IXNR_Relation>(found);
  // An index whose relation cannot be found is treated as a broken precondition, not as an index
  // that is gone, so the caller does not discard it on that ground.
  Assert(relation != nullptr);
  IXNR_BaseInterface* index = FindByPlainName(*relation->GetIndices(), name);
  if (index == nullptr) return false;
  // The index is found through its relation, so it can be refreshed while the schema's index list
  // does not exist. Then no event is sent, but the result is still true.
  if (TXNR_InterfaceList* indices = ExistingList(Slot::Indices)) ReportReload(indices, index);
  return true;
}

bool TXNR_Schema::DoRefreshConstraint(const std::string& name, const std::string& relation_name,
                                      TXNR_ConstraintKind) {
  TXNR_InterfaceList* relations = GetRelations();
  IXNR_BaseInterface* found = relations->FindByName(relation_name, false);
  if (found == nullptr) found = FindByPlainName(*relations, relation_name);
  auto* table = Supports<IXNR_Table>(found);
  // Only a table has constraints here, so an unknown relation and a view both give false.
  // DoRefreshIndex asserts in the same place. The constraint kind plays no part in the search.
  if (table == nullptr) return false;
  IXNR_BaseInterface* constraint = FindByPlainName(*table->GetConstraints(), name);
  if (constraint == nullptr) return false;
  if (TXNR_InterfaceList* all = ExistingList(Slot::Constraints)) ReportReload(all, constraint);
  return true;
}

// --- Synchronising with the server ----------------------------------------------------------

void TXNR_Schema::SynchronizeObjects(TXNR_ObjectType type) {
  TUseGuard use(*this);
  // The record of finished kinds lives for one call, so a later call synchronises everything
  // again.
  std::vector<TXNR_ObjectType> done;
  SynchronizeKind(type, done);
}

void TXNR_Schema::SynchronizeKind(TXNR_ObjectType type, std::vector<TXNR_ObjectType>& done) {
  // Indexes and triggers follow their relations, which follow their indexes and triggers:
  // each kind once per call.
  if (std::find(done.begin(), done.end(), type) != done.end()) return;
  // Recorded before the recursion, because a table leads to its indexes and an index back to its
  // table. Starting from Index with all lists present, the lists are handled in the order tables,
  // views, triggers, indexes, each once.
  done.push_back(type);
  if (type == T::Index || type == T::Trigger) {
    SynchronizeKind(T::Table, done);
    SynchronizeKind(T::View, done);
  }
  // Runs after the relations for indexes and triggers, since OnItemAdded attaches a newly loaded
  // one only to a relation that is already listed.
  SynchronizeList(type);
  if (type == T::Table) {
    // Only lists that exist follow their tables; one that was never loaded needs no update.
    if (ExistingList(Slot::Indices) != nullptr) SynchronizeKind(T::Index, done);
    if (ExistingList(Slot::Triggers) != nullptr) SynchronizeKind(T::Trigger, done);
  }
  TXNR_InterfaceList* keys = ExistingList(Slot::PrimaryKeys);
  TXNR_InterfaceList* all = ExistingList(Slot::Constraints);
  if ((type == T::Table || type == T::Relation) && keys != nullptr && all != nullptr) {
    {
      TWalkGuard walk(walk_depth_);
      DoLoadPrimaryKeys();
    }
    for (IXNR_BaseInterface* key : Snapshot(*keys)) {
      // Keys that the load added to their own list are copied into the combined one. Both tests
      // are needed: the same key may be there already, or another object may stand there under its
      // name.
      if (!all->Contains(key) && all->FindByName(XNR_ListUniqueName(key), false) == nullptr) {
        all->Add(key);
      }
    }
  }
}

void TXNR_Schema::SynchronizeList(TXNR_ObjectType type) {
  TXNR_InterfaceList* list = GetObjectList(type);
  TXNR_StringList server_names;
  GetObjectNames(type, server_names);
  // The server returns names as stored and the loaders read the same spelling, so both walks
  // compare exactly: on Linux t1 and T1 are two tables.
  const std::unordered_set<std::string> on_server(server_names.begin(), server_names.end());
  TWalkGuard walk(walk_depth_);
  std::vector<IXNR_BaseInterface*> items = Snapshot(*list);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    IXNR_BaseInterface* item = *it;
    // The server does not know such an item, so without this line it would be taken for a dropped
    // one and discarded.
    if (item->IsNew()) continue;  // not saved yet
    const std::string unique_name = XNR_ListUniqueName(item);
    // The server may spell an index as relation~index while the list uses a dot. The listed
    // ORDERS.IDX1 stays if the server reports ORDERS~IDX1 or ORDERS.IDX1, and is discarded only if
    // neither spelling is there.
    if (on_server.count(Replaced(unique_name, '.', '~')) == 0 &&
        on_server.count(unique_name) == 0) {
      DiscardItem(*list, item);
    }
  }
  std::unordered_set<std::string> listed;
  // Collected after the discards, so it holds just what is left. The set is not updated during the
  // loop below, which needs no more because the names from the server are distinct by then.
  for (int i = 0; i < list->Count(); ++i) listed.insert(XNR_ListUniqueName(list->GetItem(i)));
  std::vector<std::string> names(on_server.begin(), on_server.end());
  // The set has no defined order, so sorting makes the load order the same from run to run. The
  // loop walks backwards: A, B and C are loaded as C, B, A.
  std::sort(names.begin(), names.end());
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    // LoadOneObject asks the filter again, so a name that gets loaded passes it twice and a filter
    // that counts its calls sees both.
    if (!BeforeLoadSchemaObject(type, *it)) continue;
    if (listed.count(Replaced(*it, '~', '.')) == 0 && listed.count(*it) == 0) {
      LoadOneObject(*it, type);
    }
  }
}

}  // namespace quelmo
