#include "schema/interface_list.h"

#include <algorithm>
#include <utility>

#include "schema/interface_list_functions.h"
#include "schema/schema_exceptions.h"
#include "schema/schema_relation_interfaces.h"
#include "schema/stated_object.h"
#include "foundation/ascii_text.h"

namespace quelmo {

namespace {

constexpr const char* kViewingListCannotOwn =
    "Cannot hand an object over to a list that does not own its objects.";
constexpr const char* kOwningListNeedsOwnership =
    "Cannot add an object to an owning list without handing over its ownership.";

}  // namespace

TXNR_InterfaceList::TXNR_InterfaceList(TXNR_ObjectType object_type, TXNR_ListOwnership ownership)
    : object_type_(object_type), ownership_(ownership) {}

TXNR_InterfaceList::~TXNR_InterfaceList() {
  NotifyListeners(TXNR_ListEventKind::Cleared, nullptr, "", nullptr);
  listeners_.Clear();
  if (IsOwning()) FreeObjects(std::exchange(objects_, {}));
  discarded_.clear();
}

int TXNR_InterfaceList::AppendObject(TStatedInterfaceObject* object) {
  objects_.push_back(object);
  const int index = Count() - 1;
  NotifyListeners(TXNR_ListEventKind::Added, object, "", nullptr);
  return index;
}

int TXNR_InterfaceList::Add(IXNR_BaseInterface* item) {
  Assert(item != nullptr);
  Assert(!IsOwning(), kOwningListNeedsOwnership);
  return AppendObject(item->GetObject());
}

int TXNR_InterfaceList::Add(TXNR_Owned<IXNR_BaseInterface> item) {
  Assert(item != nullptr);
  Assert(IsOwning(), kViewingListCannotOwn);
  TStatedInterfaceObject* object = item->GetObject();
  item.release();  // the list owns the object from here on
  return AppendObject(object);
}

void TXNR_InterfaceList::AddList(const TXNR_InterfaceList& other, bool unique) {
  Assert(!IsOwning(), kOwningListNeedsOwnership);
  objects_.reserve(objects_.size() + other.objects_.size());
  // A snapshot, so adding a list to itself ends.
  const std::vector<TStatedInterfaceObject*> items = other.objects_;
  for (TStatedInterfaceObject* object : items) {
    if (unique) {
      const std::string name = XNR_ListLookupName(object);
      bool present = false;
      for (TStatedInterfaceObject* own : objects_) {
        if (XNR_ListLookupName(own) == name) {
          present = true;
          break;
        }
      }
      if (present) continue;
    }
    AppendObject(object);
  }
}

bool TXNR_InterfaceList::HasUniqueTwin(IXNR_BaseInterface* item) const {
  if (Supports<IXNR_SchemaObject>(item) != nullptr) {
    const std::string name = XNR_ListUniqueName(item);
    for (TStatedInterfaceObject* object : objects_) {
      if (XNR_ListUniqueName(object) == name) return true;
    }
    return false;
  }
  const std::string name = item->GetName();
  const std::string owner = item->GetOwnerName();
  for (TStatedInterfaceObject* object : objects_) {
    if (object->GetName() == name && object->GetOwnerName() == owner) return true;
  }
  return false;
}

int TXNR_InterfaceList::AddUnique(IXNR_BaseInterface* item) {
  Assert(item != nullptr);
  if (HasUniqueTwin(item)) return -1;
  return Add(item);
}

int TXNR_InterfaceList::AddUnique(TXNR_Owned<IXNR_BaseInterface> item) {
  Assert(item != nullptr);
  if (HasUniqueTwin(item.get())) return -1;  // the caller's object is freed here
  return Add(std::move(item));
}

int TXNR_InterfaceList::IndexOfObject(const TStatedInterfaceObject* object) const {
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    if (objects_[i] == object) return static_cast<int>(i);
  }
  return -1;
}

TStatedInterfaceObject* TXNR_InterfaceList::TakeAt(int index) {
  TStatedInterfaceObject* object = objects_[static_cast<std::size_t>(index)];
  objects_.erase(objects_.begin() + index);
  return object;
}

TXNR_Owned<IXNR_BaseInterface> TXNR_InterfaceList::Release(TStatedInterfaceObject* object) {
  if (!IsOwning()) return nullptr;
  return TXNR_Owned<IXNR_BaseInterface>(object);
}

TXNR_Owned<IXNR_BaseInterface> TXNR_InterfaceList::Remove(IXNR_BaseInterface* item) {
  const int index = IndexOf(item);
  if (index < 0) return nullptr;
  TXNR_Owned<IXNR_BaseInterface> owned = Release(TakeAt(index));
  NotifyListeners(TXNR_ListEventKind::Removed, item, "", nullptr);
  return owned;
}

TXNR_Owned<IXNR_BaseInterface> TXNR_InterfaceList::RemoveByName(const std::string& name) {
  IXNR_BaseInterface* item = FindByName(name, false);
  if (item == nullptr) return nullptr;
  return Remove(item);
}

TXNR_Owned<IXNR_BaseInterface> TXNR_InterfaceList::RemoveByPlainName(const std::string& name) {
  IXNR_BaseInterface* item = FindByNameAndOwner(name, "", false);
  if (item == nullptr) return nullptr;
  return Remove(item);
}

void TXNR_InterfaceList::DiscardByName(const std::string& name) {
  IXNR_BaseInterface* item = FindByName(name, false);
  if (item == nullptr) return;
  item->NotifyRemoved();
  TXNR_Owned<IXNR_BaseInterface> owned = Remove(item);
  if (owned) discarded_.emplace_back(std::move(owned));
}

void TXNR_InterfaceList::AddDiscarded(TXNR_Owned<IXNR_BaseInterface> object) {
  Assert(object != nullptr);
  Assert(IsOwning(), kViewingListCannotOwn);
  discarded_.emplace_back(std::move(object));
}

IXNR_BaseInterface* TXNR_InterfaceList::FindByName(const std::string& name,
                                                   bool case_insensitive) const {
  for (TStatedInterfaceObject* object : objects_) {
    if (XNR_SameName(XNR_ListUniqueName(object), name, case_insensitive)) return object;
  }
  return nullptr;
}

IXNR_BaseInterface* TXNR_InterfaceList::FindByNameAndOwner(const std::string& name,
                                                           const std::string& owner,
                                                           bool case_insensitive) const {
  for (TStatedInterfaceObject* object : objects_) {
    if (!XNR_SameName(XNR_ListUniqueName(object), name, case_insensitive)) continue;
    if (owner.empty() || object->GetOwnerName() == owner) return object;
  }
  return nullptr;
}

IXNR_BaseInterface* TXNR_InterfaceList::GetItem(int index) const {
  return GetObjectAt(index);
}

TStatedInterfaceObject* TXNR_InterfaceList::GetObjectAt(int index) const {
  XNR_CheckListIndex(index, objects_.size());
  return objects_[static_cast<std::size_t>(index)];
}

int TXNR_InterfaceList::IndexOf(IXNR_BaseInterface* item) const {
  if (item == nullptr) return -1;
  return IndexOfObject(item->GetObject());
}

void TXNR_InterfaceList::Put(int index, IXNR_BaseInterface* item) {
  Assert(item != nullptr);
  Assert(!IsOwning(), kOwningListNeedsOwnership);
  XNR_CheckListIndex(index, objects_.size());
  objects_[static_cast<std::size_t>(index)] = item->GetObject();
}

void TXNR_InterfaceList::Exchange(int index1, int index2) {
  XNR_CheckListIndex(index1, objects_.size());
  XNR_CheckListIndex(index2, objects_.size());
  std::swap(objects_[static_cast<std::size_t>(index1)], objects_[static_cast<std::size_t>(index2)]);
}

void TXNR_InterfaceList::NotifyChanged(IXNR_BaseInterface* item, IXNR_BaseInterface* other_item) {
  NotifyListeners(TXNR_ListEventKind::Changed, item, "", other_item);
}

void TXNR_InterfaceList::NotifyListeners(TXNR_ListEventKind kind, IXNR_BaseInterface* item,
                                         const std::string& text, IXNR_BaseInterface* other_item) {
  const TXNR_ListEvent event(kind, item, other_item, this, text);
  listeners_.NotifyNewestFirst(
      [&event](IXNR_ListListener* listener) { listener->ListChanged(event); });
}

void TXNR_InterfaceList::AddListener(IXNR_ListListener* listener) {
  Assert(listener != nullptr);
  listeners_.Add(listener);
}

void TXNR_InterfaceList::RemoveListener(IXNR_ListListener* listener) {
  listeners_.Remove(listener);
}

void TXNR_InterfaceList::ReassignListListeners(const std::vector<IXNR_ListListener*>* listeners) {
  Assert(listeners != nullptr,
                 "Cannot call TXNR_InterfaceList.ReassignListListeners with a NIL parameter");
  for (IXNR_ListListener* listener : *listeners) AddListener(listener);
  NotifyListeners(TXNR_ListEventKind::ListenersReassigned, nullptr, "", nullptr);
}

void TXNR_InterfaceList::MoveUp(IXNR_BaseInterface* item) {
  const int index = IndexOf(item);
  if (index < 0) throw EXNR("Item \"" + (item ? item->GetName() : "") + "\" not found in list.");
  if (index > 0) Exchange(index, index - 1);
}

void TXNR_InterfaceList::MoveDown(IXNR_BaseInterface* item) {
  const int index = IndexOf(item);
  if (index < 0) throw EXNR("Item \"" + (item ? item->GetName() : "") + "\" not found in list.");
  if (index < Count() - 1) Exchange(index, index + 1);
}

void TXNR_InterfaceList::EndLoadAll() {
  const std::vector<TStatedInterfaceObject*> items = objects_;
  for (TStatedInterfaceObject* object : items) object->EndLoad();
}

int TXNR_InterfaceList::CountPlainName(const std::string& name) const {
  return static_cast<int>(std::count_if(
      objects_.begin(), objects_.end(),
      [&name](TStatedInterfaceObject* object) { return SameTextAscii(object->GetName(), name); }));
}

void TXNR_InterfaceList::SortAsList(const TXNR_InterfaceList& other) {
  if (Count() != other.Count()) {
    throw EXNR("Cannot perform \"SortAsList\", both lists don't have the same number of objects.");
  }
  // Presence first, then multiplicity: a repeated name must be repeated as often in both
  // lists, or the reordering below could not finish.
  for (const bool counted : {false, true}) {
    for (TStatedInterfaceObject* object : other.objects_) {
      const int here = CountPlainName(object->GetName());
      if (here == 0 || (counted && here < other.CountPlainName(object->GetName()))) {
        throw EXNR("Cannot peform \"SortAsList\", item \"" + object->GetName() +
                   "\" not found in current list.");
      }
    }
    for (TStatedInterfaceObject* object : objects_) {
      const int there = other.CountPlainName(object->GetName());
      if (there == 0 || (counted && there < CountPlainName(object->GetName()))) {
        throw EXNR("Cannot peform \"SortAsList\", item \"" + object->GetName() +
                   "\" not found in target list.");
      }
    }
  }
  // From the last place to the first; the places after i already hold their names, so the
  // item for place i is the nearest one before it with the wanted name.
  for (int i = Count() - 1; i > 0; --i) {
    const std::string wanted = other.objects_[static_cast<std::size_t>(i)]->GetName();
    if (SameTextAscii(objects_[static_cast<std::size_t>(i)]->GetName(), wanted)) continue;
    int found = i - 1;
    while (!SameTextAscii(objects_[static_cast<std::size_t>(found)]->GetName(), wanted)) --found;
    for (; found < i; ++found) MoveDown(objects_[static_cast<std::size_t>(found)]);
  }
}

bool TXNR_InterfaceList::HasPrimaryKeyColumn() const {
  for (TStatedInterfaceObject* object : objects_) {
    auto* column = Supports<IXNR_Column>(object);
    if (column != nullptr && column->GetInPrimaryKey()) return true;
  }
  return false;
}

void TXNR_InterfaceList::Clear() {
  std::vector<TStatedInterfaceObject*> taken = std::exchange(objects_, {});
  if (IsOwning()) FreeObjects(std::move(taken));
}

void TXNR_InterfaceList::FreeObjects(std::vector<TStatedInterfaceObject*> objects) {
  // The list no longer holds them, so a listener that looks at it while an object says
  // goodbye sees no freed object.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) TXNR_ObjectDeleter()(*it);
}

void TXNR_InterfaceList::Sort(const std::function<int(IInterface*, IInterface*)>& compare) {
  if (objects_.empty()) return;
  // Quicksort with the middle item as pivot; the pivot is held by value, so it stays the same
  // item even when an exchange moves it. Equal items may change places.
  auto at = [this](int index) -> TStatedInterfaceObject*& {
    return objects_[static_cast<std::size_t>(index)];
  };
  std::function<void(int, int)> quick_sort = [&](int low, const int high) {
    int i = 0;
    do {
      i = low;
      int j = high;
      TStatedInterfaceObject* pivot = at((low + high) / 2);
      do {
        // The bounds only matter for a compare function that is not consistent.
        while (i < high && compare(at(i), pivot) < 0) ++i;
        while (j > low && compare(at(j), pivot) > 0) --j;
        if (i <= j) {
          std::swap(at(i), at(j));
          ++i;
          --j;
        }
      } while (i <= j);
      if (low < j) quick_sort(low, j);
      low = i;
    } while (i < high);
  };
  quick_sort(0, Count() - 1);
}

void FreeInterfaceList(std::unique_ptr<TXNR_InterfaceList>& list) {
  list.reset();
}

}  // namespace quelmo
