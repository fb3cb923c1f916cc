#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "foundation/guid.h"
#include "schema/schema_interfaces.h"
#include "schema/schema_types.h"

namespace quelmo {

// The life-cycle state shared by schema objects (TStatedInterfaceObject) and registered
// databases (TStatedObject):
//   creation -> Initial; MarkNew -> New; BeginLoad -> Loading; EndLoad -> Clean;
//   BeginCopy (only from Initial or Clean) -> Copying; EndCopy -> Clean (as EndLoad);
//   MarkModified -> Modified, except while New, Loading or Deleted; MarkDeleted -> Deleted.
// The Modified flag, once set, is never cleared by these operations.

// The state fields and the transitions both stated classes share.
class TXNR_LifeCycle {
 public:
  TXNR_ObjectState state = TXNR_ObjectState::Initial;
  bool was_new = false;
  bool modified = false;

  // Modified, unless new, loading or deleted; answers whether the state changed.
  bool MarkModified();
  void MarkNew() {
    state = TXNR_ObjectState::New;
    was_new = false;
  }
  void MarkDeleted() { state = TXNR_ObjectState::Deleted; }
};

// Moves on whenever an object that a TXNR_InterfaceList has held changes a name the list finds
// it by; a list whose name index was built at another value builds it again before its next
// lookup by name.
std::uint64_t XNR_ListNameEpoch();

// The base class of every schema object. It implements the state operations of
// IXNR_BaseInterface; the rest is left to the classes below it. Owners free it through
// TXNR_ObjectDeleter, which calls BeforeDestruction first.
class TStatedInterfaceObject : public virtual IXNR_BaseInterface {
 public:
  using TNotifyEvent = std::function<void(TStatedInterfaceObject* sender)>;

  ~TStatedInterfaceObject() override = default;

  // Fired by DoChange when the object becomes modified.
  TNotifyEvent OnChange;

  virtual void DoChange();
  void MarkModified() override;
  void EndLoad() override;
  void BeginLoad() override;
  void BeginCopy() override;
  void EndCopy() override;
  void MarkNew() override;
  void ResetToNew() override;
  void MarkDeleted() override;
  bool IsModified() const override;

  bool IsNew() const override;
  bool IsClean() const override;
  bool IsLoading() const override;
  bool IsDeleted() const override;
  bool IsCopying() const override;
  bool IsClone() const override { return is_clone_; }
  bool GetWasNew() const override { return life_.was_new; }

  TStatedInterfaceObject* GetObject() override { return this; }

  TXNR_ObjectState GetState() const { return life_.state; }
  // Whether the object was ever marked modified.
  bool GetModifiedFlag() const { return life_.modified; }
  void SetIsClone(bool value) { is_clone_ = value; }
  // The whole life-cycle state, to put back after a step that must not change it.
  TXNR_LifeCycle SaveLifeCycle() const { return life_; }
  void RestoreLifeCycle(const TXNR_LifeCycle& life) { life_ = life; }

  // Called by the owner just before the object is deleted, while the whole object still
  // exists (a base destructor no longer sees the derived parts). Classes with object
  // listeners tell them here that the object is going away.
  virtual void BeforeDestruction() {}

  // Set by a list that takes the object in; it stays set.
  void MarkListed() { listed_.store(true, std::memory_order_relaxed); }

 protected:
  TStatedInterfaceObject() = default;
  // Every class calls this after a change of its name, its owner name or anything else its
  // unique or lookup name is made of (XNR_ListUniqueName, XNR_ListLookupName), so the lists
  // that hold it find it by the new name. A name given before the object is first listed
  // costs the lists nothing.
  void ListNameChanged();

  // A setter's store: a value other than the present one is stored and marks the object
  // modified; the same value changes nothing.
  template <class T>
  void StoreChanged(T& field, const T& value) {
    if (field == value) return;
    field = value;
    MarkModified();
  }

 private:
  TXNR_LifeCycle life_;
  bool is_clone_ = false;
  std::atomic<bool> listed_{false};
};

// The same life-cycle state for plain objects, with a GUID identity.
class TStatedObject {
 public:
  using TNotifyEvent = std::function<void(TStatedObject* sender)>;

  TStatedObject() = default;
  virtual ~TStatedObject() = default;

  TNotifyEvent OnChange;

  virtual void DoChange();
  virtual void MarkModified();
  virtual void MarkClean();
  virtual void EndLoad();
  virtual void MarkNew();
  virtual void MarkDeleted();

  bool IsNew() const { return life_.state == TXNR_ObjectState::New; }
  TXNR_ObjectState GetState() const { return life_.state; }
  bool GetWasNew() const { return life_.was_new; }
  bool GetModifiedFlag() const { return life_.modified; }

  // Gives the object a new random GUID unless it has one.
  void EnsureID();
  const TGUID& GetID() const { return id_; }
  // The braced text form; raises EGUIDConvertError on anything else.
  std::string GetIDAsString() const;
  void SetIDFromString(const std::string& text);

 private:
  TXNR_LifeCycle life_;
  TGUID id_;
};

}  // namespace quelmo
