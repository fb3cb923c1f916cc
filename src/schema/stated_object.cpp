/*
 * Keeps the life-cycle state of schema objects and reports edits to a listener. Two base classes,
 * TStatedInterfaceObject and TStatedObject, share the rules for edits in TXNR_LifeCycle but end a
 * load differently. Loading and copying are brackets: Begin sets a passing state, End makes the
 * object clean. Freeing an object and counting name changes of listed objects are handled here
 * too.
 */
#include "schema/stated_object.h"

#include <memory>

#include "schema/schema_exceptions.h"

namespace quelmo {

// Announces the end while the object is still whole, then deletes it. The function is noexcept, so
// a listener's exception is returned instead of thrown; a caller that ignores the result loses it.
// Null is accepted and gives no failure.
std::exception_ptr XNR_FreeObject(IXNR_BaseInterface* object) noexcept {
  if (object == nullptr) return nullptr;
  std::exception_ptr failure;
  if (auto* stated = dynamic_cast<TStatedInterfaceObject*>(object)) {
    try {
      stated->BeforeDestruction();
    } catch (...) {
      // Freed also when a listener fails on hearing that it goes.
      failure = std::current_exception();
    }
  }
  delete object;
  return failure;
}

namespace {

std::atomic<std::uint64_t> g_list_name_epoch{0};

}  // namespace

std::uint64_t XNR_ListNameEpoch() {
  return g_list_name_epoch.load(std::memory_order_acquire);
}

// Call this after the new name is written: the release order of the increment lets a thread that
// reads the new epoch see that name. Objects not in a list leave the epoch alone.
void TStatedInterfaceObject::ListNameChanged() {
  if (listed_.load(std::memory_order_relaxed))
    g_list_name_epoch.fetch_add(1, std::memory_order_acq_rel);
}

bool TXNR_LifeCycle::MarkModified() {
  // An edit made while an object is new, loading or deleted does not change its state.
  if (state == TXNR_ObjectState::New || state == TXNR_ObjectState::Loading ||
      state == TXNR_ObjectState::Deleted) {
    return false;
  }
  // An object already Modified comes through here too, so OnChange is called for each further
  // edit, not just the first.
  state = TXNR_ObjectState::Modified;
  modified = true;
  return true;
}

void TStatedInterfaceObject::DoChange() {
  if (OnChange) OnChange(this);
}

void TStatedInterfaceObject::MarkModified() {
  if (life_.MarkModified()) DoChange();
}

// WasNew becomes true only if the state is still New on entry. After BeginLoad it is Loading, so
// WasNew ends up false.
void TStatedInterfaceObject::EndLoad() {
  // So a second EndLoad after loading a new object clears WasNew again.
  life_.was_new = !life_.was_new && life_.state == TXNR_ObjectState::New;
  life_.state = TXNR_ObjectState::Clean;
}

void TStatedInterfaceObject::BeginLoad() {
  life_.state = TXNR_ObjectState::Loading;
}

void TStatedInterfaceObject::BeginCopy() {
  // Modified and new objects are refused, as are those being loaded or deleted.
  Assert(life_.state == TXNR_ObjectState::Initial || life_.state == TXNR_ObjectState::Clean,
         "Cannot start copying an object unless it's state is \"clean\".");
  life_.state = TXNR_ObjectState::Copying;
}

void TStatedInterfaceObject::EndCopy() {
  EndLoad();
}

void TStatedInterfaceObject::MarkNew() {
  life_.MarkNew();
  is_clone_ = false;
}

void TStatedInterfaceObject::ResetToNew() {
  MarkNew();
}

void TStatedInterfaceObject::MarkDeleted() {
  life_.MarkDeleted();
}

bool TStatedInterfaceObject::IsModified() const {
  return life_.state == TXNR_ObjectState::Modified;
}
bool TStatedInterfaceObject::IsNew() const {
  return life_.state == TXNR_ObjectState::New;
}
bool TStatedInterfaceObject::IsClean() const {
  return life_.state == TXNR_ObjectState::Clean;
}
bool TStatedInterfaceObject::IsLoading() const {
  return life_.state == TXNR_ObjectState::Loading;
}
bool TStatedInterfaceObject::IsDeleted() const {
  return life_.state == TXNR_ObjectState::Deleted;
}
bool TStatedInterfaceObject::IsCopying() const {
  return life_.state == TXNR_ObjectState::Copying;
}

void TStatedObject::DoChange() {
  if (OnChange) OnChange(this);
}

void TStatedObject::MarkModified() {
  if (life_.MarkModified()) DoChange();
}

// Clears WasNew in every case, unlike EndLoad of TStatedInterfaceObject, and does not call
// OnChange.
void TStatedObject::MarkClean() {
  life_.state = TXNR_ObjectState::Clean;
  life_.was_new = false;
}

void TStatedObject::EndLoad() {
  MarkClean();
}

void TStatedObject::MarkNew() {
  life_.MarkNew();
}

void TStatedObject::MarkDeleted() {
  life_.MarkDeleted();
}

// An ID that is already set is kept, so repeated calls are harmless.
void TStatedObject::EnsureID() {
  if (id_.IsEmpty()) id_ = TGUID::NewGUID();
}

std::string TStatedObject::GetIDAsString() const {
  return id_.ToString();
}

void TStatedObject::SetIDFromString(const std::string& text) {
  id_ = TGUID::FromString(text);
}

}  // namespace quelmo
