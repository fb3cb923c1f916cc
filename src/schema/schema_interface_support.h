#pragma once

#include <exception>
#include <memory>
#include <utility>

namespace quelmo {

// The root of every interface of the object model. Interfaces are abstract classes that
// inherit each other virtually, so an object holds one sub-object per interface however many
// paths lead to it, and any interface pointer can be asked for any other (Supports).
class IInterface {
 public:
  virtual ~IInterface() = default;

 protected:
  IInterface() = default;
  IInterface(const IInterface&) = default;
  IInterface& operator=(const IInterface&) = default;
};

// The interface I of the object behind `object`, or nullptr when it does not offer it.
template <class I, class T>
I* Supports(T* object) {
  return dynamic_cast<I*>(object);
}

// Whether the object behind `object` offers interface I.
template <class I, class T>
bool ObjectSupports(T* object) {
  return Supports<I>(object) != nullptr;
}

class IXNR_BaseInterface;

// Frees a schema object the way every owner must: the object is told it is about to be
// destroyed (its listeners hear it while it is still whole), then deleted. Answers what the
// telling raised; the object is deleted all the same.
std::exception_ptr XNR_FreeObject(IXNR_BaseInterface* object) noexcept;

// XNR_FreeObject for owning pointers. It raises nothing, as a unique_ptr frees in code that
// must not throw: an owner that has to pass a listener's failure on frees with XNR_FreeObject.
struct TXNR_ObjectDeleter {
  void operator()(IXNR_BaseInterface* object) const noexcept { (void)XNR_FreeObject(object); }
};

// An owning pointer to a schema object. Owners hold these; users hold plain pointers.
template <class T>
using TXNR_Owned = std::unique_ptr<T, TXNR_ObjectDeleter>;

template <class T, class... Args>
TXNR_Owned<T> XNR_MakeOwned(Args&&... args) {
  return TXNR_Owned<T>(new T(std::forward<Args>(args)...));
}

// Moves the ownership of an object to its interface I (a factory hands out
// IXNR_BaseInterface, a schema takes IXNR_SchemaObject). When the object does not offer I,
// the result is empty and `owned` keeps the object.
template <class I, class T>
TXNR_Owned<I> XNR_OwnedAs(TXNR_Owned<T>& owned) {
  I* target = Supports<I>(owned.get());
  if (target == nullptr) return nullptr;
  owned.release();
  return TXNR_Owned<I>(target);
}

}  // namespace quelmo
