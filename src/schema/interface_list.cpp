#include "schema/interface_list.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "foundation/ascii_text.h"
#include "schema/first_failure.h"
#include "schema/interface_list_functions.h"
#include "schema/schema_exceptions.h"
#include "schema/schema_relation_interfaces.h"
#include "schema/stated_object.h"

namespace quelmo {

namespace {

constexpr const char* kViewingListCannotOwn =
    "Cannot hand an object over to a list that does not own its objects.";
constexpr const char* kOwningListNeedsOwnership =
    "Cannot add an object to an owning list without handing over its ownership.";

// Frees every object in order, also past one whose listeners fail on hearing it goes (each
// object is freed all the same); answers the first failure.
std::exception_ptr FreeEach(const std::vector<IXNR_BaseInterface*>& objects) noexcept {
  TFirstFailure failures;
  for (IXNR_BaseInterface* object : objects) failures.Keep(XNR_FreeObject(object));
  return failures.Get();
}

// The items of an owning list, last first, as they are freed.
std::vector<IXNR_BaseInterface*> LastFirst(const std::vector<TStatedInterfaceObject*>& objects) {
  return {objects.rbegin(), objects.rend()};
}

using TObjectCompare = std::function<int(TStatedInterfaceObject*, TStatedInterfaceObject*)>;

// Quicksort with the middle item as pivot; the pivot is held by value, so it stays the same
// item even when an exchange moves it. Equal items may change places. A range that still
// needs splitting after `depth` splits is heap-sorted instead, so organ-pipe and similar
// orders that defeat the middle pivot still take n log n.
void IntroSortRange(std::vector<TStatedInterfaceObject*>& items, int low, const int high, int depth,
                    const TObjectCompare& compare) {
  auto at = [&items](int index) -> TStatedInterfaceObject*& {
    return items[static_cast<std::size_t>(index)];
  };
  while (low < high) {
    if (depth-- == 0) {
      // Heap operations stay inside the range whatever the compare function answers.
      auto less = [&compare](TStatedInterfaceObject* a, TStatedInterfaceObject* b) {
        return compare(a, b) < 0;
      };
      std::make_heap(items.begin() + low, items.begin() + high + 1, less);
      std::sort_heap(items.begin() + low, items.begin() + high + 1, less);
      return;
    }
    int i = low;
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
    if (low < j) IntroSortRange(items, low, j, depth, compare);
    low = i;
  }
}

void SortObjects(std::vector<TStatedInterfaceObject*>& items, const TObjectCompare& compare) {
  int depth = 0;
  for (std::size_t n = items.size(); n > 1; n /= 2) depth += 2;
  IntroSortRange(items, 0, static_cast<int>(items.size()) - 1, depth, compare);
}

}  // namespace

TXNR_InterfaceList::TXNR_InterfaceList(TXNR_ObjectType object_type, TXNR_ListOwnership ownership)
    : object_type_(object_type), ownership_(ownership) {}

TXNR_InterfaceList::~TXNR_InterfaceList() {
  // A failure here cannot leave a destructor; FreeInterfaceList dismantles first and passes it
  // on, and then nothing is left to do here.
  Dismantle();
}

std::exception_ptr TXNR_InterfaceList::Dismantle() noexcept {
  TFirstFailure failures;
  const TXNR_ListEvent event(TXNR_ListEventKind::Cleared, nullptr, nullptr, this, "");
  listeners_.NotifyNewestFirst([&](IXNR_ListListener* listener) {
    failures.Attempt([&] { listener->ListChanged(event); });
  });
  listeners_.Clear();
  // The list no longer holds them, so a listener that looks at it while an object says
  // goodbye sees no freed object.
  std::vector<IXNR_BaseInterface*> freed;
  index_.Clear();
  if (IsOwning()) freed = LastFirst(std::exchange(objects_, {}));
  for (TXNR_Owned<IXNR_BaseInterface>& object : std::exchange(discarded_, {})) {
    freed.push_back(object.release());
  }
  failures.Keep(FreeEach(freed));
  return failures.Get();
}

int TXNR_InterfaceList::AppendObject(TStatedInterfaceObject* object) {
  objects_.push_back(object);
  object->MarkListed();
  index_.Appended(object);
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
  std::unordered_set<std::string> names;
  if (unique) {
    for (TStatedInterfaceObject* own : objects_) names.insert(XNR_ListLookupName(own));
  }
  const std::weak_ptr<const void> alive = listeners_.Watch();
  for (TStatedInterfaceObject* object : items) {
    if (unique && !names.insert(XNR_ListLookupName(object)).second) continue;
    AppendObject(object);
    if (alive.expired()) return;  // a listener freed the list
  }
}

bool TXNR_InterfaceList::HasUniqueTwin(IXNR_BaseInterface* item) const {
  if (Supports<IXNR_SchemaObject>(item) != nullptr) {
    return FindByName(XNR_ListUniqueName(item), false) != nullptr;
  }
  // By plain name and owner: the index answers while every item's list name is its plain name.
  const std::string name = item->GetName();
  const std::string owner = item->GetOwnerName();
  const TXNR_ListIndex::TNamedItems* named = index_.Named(name, objects_);
  if (index_.NamesArePlain()) {
    if (named == nullptr) return false;
    return std::any_of(named->begin(), named->end(), [&](const TXNR_ListIndex::TNamed& twin) {
      return twin.name == name && twin.object->GetOwnerName() == owner;
    });
  }
  return std::any_of(objects_.begin(), objects_.end(), [&](TStatedInterfaceObject* object) {
    return object->GetName() == name && object->GetOwnerName() == owner;
  });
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
  if (!index_.Holds(object)) return -1;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    if (objects_[i] == object) return static_cast<int>(i);
  }
  return -1;
}

TStatedInterfaceObject* TXNR_InterfaceList::TakeAt(int index) {
  TStatedInterfaceObject* object = objects_[static_cast<std::size_t>(index)];
  objects_.erase(objects_.begin() + index);
  index_.Removed(object);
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
  // A listener may free the list; then the object goes with the list it would have waited in.
  const std::weak_ptr<const void> alive = listeners_.Watch();
  item->NotifyRemoved();
  if (alive.expired()) return;
  TXNR_Owned<IXNR_BaseInterface> owned = Remove(item);
  if (owned && !alive.expired()) discarded_.emplace_back(std::move(owned));
}

void TXNR_InterfaceList::AddDiscarded(TXNR_Owned<IXNR_BaseInterface> object) {
  Assert(object != nullptr);
  Assert(IsOwning(), kViewingListCannotOwn);
  discarded_.emplace_back(std::move(object));
}

IXNR_BaseInterface* TXNR_InterfaceList::FindByName(const std::string& name,
                                                   bool case_insensitive) const {
  return FindByNameAndOwner(name, "", case_insensitive);
}

IXNR_BaseInterface* TXNR_InterfaceList::FindByNameAndOwner(const std::string& name,
                                                           const std::string& owner,
                                                           bool case_insensitive) const {
  const TXNR_ListIndex::TNamedItems* named = index_.Named(name, objects_);
  if (named == nullptr) return nullptr;
  for (const TXNR_ListIndex::TNamed& item : *named) {
    if (!case_insensitive && item.name != name) continue;
    if (owner.empty() || item.object->GetOwnerName() == owner) return item.object;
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

bool TXNR_InterfaceList::Contains(IXNR_BaseInterface* item) const {
  return item != nullptr && index_.Holds(item->GetObject());
}

void TXNR_InterfaceList::Put(int index, IXNR_BaseInterface* item) {
  Assert(item != nullptr);
  Assert(!IsOwning(), kOwningListNeedsOwnership);
  XNR_CheckListIndex(index, objects_.size());
  TStatedInterfaceObject*& place = objects_[static_cast<std::size_t>(index)];
  index_.Removed(place);
  place = item->GetObject();
  place->MarkListed();
  index_.Appended(place);
  index_.Reordered();
}

void TXNR_InterfaceList::Exchange(int index1, int index2) {
  XNR_CheckListIndex(index1, objects_.size());
  XNR_CheckListIndex(index2, objects_.size());
  std::swap(objects_[static_cast<std::size_t>(index1)], objects_[static_cast<std::size_t>(index2)]);
  index_.Reordered();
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

void TXNR_InterfaceList::SortAsList(const TXNR_InterfaceList& other) {
  if (Count() != other.Count()) {
    throw EXNR("Cannot perform \"SortAsList\", both lists don't have the same number of objects.");
  }
  // Names match without regard to ASCII case: keyed by their capitals.
  auto keys_of = [](const std::vector<TStatedInterfaceObject*>& objects) {
    std::vector<std::string> keys;
    keys.reserve(objects.size());
    for (TStatedInterfaceObject* object : objects) keys.push_back(UpperAscii(object->GetName()));
    return keys;
  };
  const std::vector<std::string> here_keys = keys_of(objects_);
  const std::vector<std::string> there_keys = keys_of(other.objects_);
  std::unordered_map<std::string, std::vector<TStatedInterfaceObject*>> here_by_key;
  for (std::size_t i = 0; i < objects_.size(); ++i)
    here_by_key[here_keys[i]].push_back(objects_[i]);
  std::unordered_map<std::string, std::size_t> there_count;
  for (const std::string& key : there_keys) ++there_count[key];
  auto count_here = [&](const std::string& key) -> std::size_t {
    const auto found = here_by_key.find(key);
    return found == here_by_key.end() ? 0 : found->second.size();
  };
  auto count_there = [&](const std::string& key) -> std::size_t {
    const auto found = there_count.find(key);
    return found == there_count.end() ? 0 : found->second;
  };
  // Presence first, then multiplicity: a repeated name must be repeated as often in both.
  for (const bool counted : {false, true}) {
    for (std::size_t i = 0; i < there_keys.size(); ++i) {
      const std::size_t here = count_here(there_keys[i]);
      if (here == 0 || (counted && here < count_there(there_keys[i]))) {
        throw EXNR("Cannot peform \"SortAsList\", item \"" + other.objects_[i]->GetName() +
                   "\" not found in current list.");
      }
    }
    for (std::size_t i = 0; i < here_keys.size(); ++i) {
      const std::size_t there = count_there(here_keys[i]);
      if (there == 0 || (counted && there < count_here(here_keys[i]))) {
        throw EXNR("Cannot peform \"SortAsList\", item \"" + objects_[i]->GetName() +
                   "\" not found in target list.");
      }
    }
  }
  // The k-th item here of a name takes the place of the k-th item of that name there: where
  // moving each wanted item into place, from the last place to the first, leaves it.
  std::unordered_map<std::string, std::size_t> used;
  std::vector<TStatedInterfaceObject*> sorted;
  sorted.reserve(objects_.size());
  for (const std::string& key : there_keys) sorted.push_back(here_by_key[key][used[key]++]);
  objects_ = std::move(sorted);
  index_.Reordered();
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
  index_.Clear();
  if (!IsOwning()) return;
  if (std::exception_ptr failure = FreeEach(LastFirst(taken))) std::rethrow_exception(failure);
}

void TXNR_InterfaceList::Sort(const std::function<int(IInterface*, IInterface*)>& compare) {
  if (objects_.empty()) return;
  // Sorted aside: a compare function that raises midway leaves the list as it was.
  std::vector<TStatedInterfaceObject*> sorted = objects_;
  SortObjects(sorted, [&compare](TStatedInterfaceObject* a, TStatedInterfaceObject* b) {
    return compare(a, b);
  });
  objects_ = std::move(sorted);
  index_.Reordered();
}

void FreeInterfaceList(std::unique_ptr<TXNR_InterfaceList>& list) {
  // Out of the variable before any listener hears of it, so none can free it twice.
  std::unique_ptr<TXNR_InterfaceList> freed = std::move(list);
  if (!freed) return;
  const std::exception_ptr failure = freed->Dismantle();
  freed.reset();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quelmo
