#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/liveness_token.h"

namespace quelmo {

// An ordered set of non-owning listener pointers. Notify walks a snapshot, so a listener may add
// or remove listeners (itself included) while it is being notified; one removed during the
// walk is not called afterwards. A listener may also free the set (with the object holding it):
// the walk then ends without touching it, and callers learn of it through Watch.
template <typename Listener>
class TListenerSet {
 public:
  // Appends unless already present.
  void Add(Listener* listener) {
    if (listener != nullptr && !Contains(listener)) listeners_.push_back(listener);
  }
  void Remove(Listener* listener) { std::erase(listeners_, listener); }
  bool Contains(Listener* listener) const {
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
  }
  const std::vector<Listener*>& Items() const { return listeners_; }
  void Clear() { listeners_.clear(); }

  template <typename Call>
  void Notify(Call&& call) const {
    const std::vector<Listener*> snapshot = listeners_;
    const std::weak_ptr<const void> alive = liveness_.Watch();
    for (Listener* listener : snapshot) {
      if (alive.expired()) return;
      if (Contains(listener)) call(*listener);
    }
  }

  // Expires when the set is freed, and so when the object that holds it is.
  std::weak_ptr<const void> Watch() const { return liveness_.Watch(); }

 private:
  std::vector<Listener*> listeners_;
  TLivenessToken liveness_;
};

}  // namespace quelmo
