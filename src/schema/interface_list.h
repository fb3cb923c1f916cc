#pragma once

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "schema/interface_list_index.h"
#include "schema/schema_events.h"
#include "schema/schema_interface_support.h"
#include "schema/schema_listener_set.h"
#include "schema/schema_types.h"

namespace quelmo {

class IXNR_BaseInterface;
class TStatedInterfaceObject;

// Whether a TXNR_InterfaceList owns its objects. Fixed at creation: a viewing list never frees
// an object, so the same objects can sit in one owning list and any number of viewing lists.
enum class TXNR_ListOwnership { Owning, Viewing };

// An ordered list of schema objects, handed out as IXNR_BaseInterface. Items are stored as
// the objects behind the interfaces (GetObject), so identity is the object's. An index kept
// with the items (TXNR_ListIndex) finds them by name and tells whether an object is listed
// without visiting the others.
//
// An owning list frees its objects when it is freed: it sends list event Cleared, then frees
// the items from the last to the first, then the discarded objects. A viewing list frees only
// itself. Each freed object hears BeforeDestruction first (TXNR_ObjectDeleter).
//
// List listeners are told of every change, the one added last first; a listener may remove
// itself or another one while it is being told, and may free the list: the listeners not yet
// told then hear nothing more of the change, and the operation touches the list no further.
// A listener or object that fails while the list is freed stops neither the others from
// hearing it nor any object from being freed; FreeInterfaceList and Clear pass the first
// failure on afterwards (a destructor cannot).
class TXNR_InterfaceList {
 public:
  using TItemPtr = IXNR_BaseInterface*;

  TXNR_InterfaceList(TXNR_ObjectType object_type, TXNR_ListOwnership ownership);
  virtual ~TXNR_InterfaceList();
  TXNR_InterfaceList(const TXNR_InterfaceList&) = delete;
  TXNR_InterfaceList& operator=(const TXNR_InterfaceList&) = delete;

  TXNR_ObjectType GetObjectType() const { return object_type_; }
  bool IsOwning() const { return ownership_ == TXNR_ListOwnership::Owning; }
  int Count() const { return static_cast<int>(objects_.size()); }
  bool HasItems() const { return !objects_.empty(); }

  // Appends the item and sends list event Added; returns its index. A viewing list takes a
  // plain pointer, an owning list takes ownership; the wrong kind fails an assertion.
  int Add(IXNR_BaseInterface* item);
  int Add(TXNR_Owned<IXNR_BaseInterface> item);
  // Appends every item of the other list, in order (viewing lists only). With unique, an item
  // is skipped when one of the same list name is here already (exact comparison).
  void AddList(const TXNR_InterfaceList& other, bool unique);
  // -1 when an item of the same unique name (schema objects) or of the same name and owner
  // name (other objects) is present, compared exactly; else Add.
  int AddUnique(IXNR_BaseInterface* item);
  int AddUnique(TXNR_Owned<IXNR_BaseInterface> item);

  // When the item's object is in the list: takes it out and sends list event Removed. The
  // object stays alive: an owning list hands its ownership back, a viewing list nullptr.
  [[nodiscard]] TXNR_Owned<IXNR_BaseInterface> Remove(IXNR_BaseInterface* item);
  [[nodiscard]] TXNR_Owned<IXNR_BaseInterface> RemoveByName(const std::string& name);
  [[nodiscard]] TXNR_Owned<IXNR_BaseInterface> RemoveByPlainName(const std::string& name);

  // Finds the item exactly; tells it NotifyRemoved and removes it. An owning list keeps the
  // object alive in Discarded until the list is freed.
  void DiscardByName(const std::string& name);
  // Keeps an object alive until the list is freed (owning lists only).
  void AddDiscarded(TXNR_Owned<IXNR_BaseInterface> object);
  int DiscardedCount() const { return static_cast<int>(discarded_.size()); }
  // Whether the object is kept among the discarded ones.
  bool HoldsDiscarded(IXNR_BaseInterface* item) const {
    return std::any_of(discarded_.begin(), discarded_.end(), [item](const auto& kept) {
      // One IXNR_BaseInterface sub-object per object (a virtual base): addresses compare.
      return item != nullptr && kept.get() == item;
    });
  }

  // The first item whose unique name (schema objects) or name (others) equals the name,
  // exactly or without regard to ASCII case.
  IXNR_BaseInterface* FindByName(const std::string& name, bool case_insensitive) const;
  // As FindByName on the name; a non-empty owner must also equal the owner name exactly.
  IXNR_BaseInterface* FindByNameAndOwner(const std::string& name, const std::string& owner,
                                         bool case_insensitive) const;

  IXNR_BaseInterface* GetItem(int index) const;
  TStatedInterfaceObject* GetObjectAt(int index) const;
  // The first place of the item's object; -1 when it is not listed.
  int IndexOf(IXNR_BaseInterface* item) const;
  // Whether the item's object is listed.
  bool Contains(IXNR_BaseInterface* item) const;
  // Replaces the item at the index (viewing lists only).
  void Put(int index, IXNR_BaseInterface* item);
  void Exchange(int index1, int index2);

  // List event Changed.
  void NotifyChanged(IXNR_BaseInterface* item, IXNR_BaseInterface* other_item);
  void NotifyListeners(TXNR_ListEventKind kind, IXNR_BaseInterface* item, const std::string& text,
                       IXNR_BaseInterface* other_item);

  void AddListener(IXNR_ListListener* listener);
  void RemoveListener(IXNR_ListListener* listener);
  const std::vector<IXNR_ListListener*>& GetListeners() const { return listeners_.Items(); }
  // Adds each listener of the list once, then sends list event ListenersReassigned.
  void ReassignListListeners(const std::vector<IXNR_ListListener*>* listeners);

  // Exchange the item with its neighbour; nothing happens at the ends.
  virtual void MoveUp(IXNR_BaseInterface* item);
  virtual void MoveDown(IXNR_BaseInterface* item);
  // EndLoad on every item.
  virtual void EndLoadAll();

  // Reorders this list so that its names come in the order of the other list.
  void SortAsList(const TXNR_InterfaceList& other);
  // Whether any item, taken as a column, is in the primary key.
  bool HasPrimaryKeyColumn() const;

  // Empties the list without events; an owning list frees the objects, last first.
  void Clear();

  // Sorts all items with the compare function (see SortInterfaceList).
  void Sort(const std::function<int(IInterface*, IInterface*)>& compare);

 private:
  friend void FreeInterfaceList(std::unique_ptr<TXNR_InterfaceList>& list);

  // Sends list event Cleared and frees what the list owns: the items, last first, then the
  // discarded objects. Goes on past failing listeners; answers the first failure.
  std::exception_ptr Dismantle() noexcept;
  int AppendObject(TStatedInterfaceObject* object);
  int IndexOfObject(const TStatedInterfaceObject* object) const;
  TStatedInterfaceObject* TakeAt(int index);
  TXNR_Owned<IXNR_BaseInterface> Release(TStatedInterfaceObject* object);
  bool HasUniqueTwin(IXNR_BaseInterface* item) const;

  TXNR_ObjectType object_type_;
  TXNR_ListOwnership ownership_;
  std::vector<TStatedInterfaceObject*> objects_;
  // Built from objects_ as lookups need it (hence mutable).
  mutable TXNR_ListIndex index_;
  TXNR_ListenerSet<IXNR_ListListener> listeners_;
  std::vector<TXNR_Owned<IXNR_BaseInterface>> discarded_;
};

// Frees the list held by the variable and leaves it empty; nothing happens when it is empty.
// An owning list frees its objects with it (see TXNR_InterfaceList).
void FreeInterfaceList(std::unique_ptr<TXNR_InterfaceList>& list);

}  // namespace quelmo
