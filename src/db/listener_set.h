#pragma once

#include <algorithm>
#include <vector>

namespace quelmo {

// An ordered set of non-owning listener pointers. Notify walks a snapshot, so a listener may add
// or remove listeners (itself included) while it is being notified; one removed during the
// walk is not called afterwards.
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
    for (Listener* listener : snapshot) {
      if (Contains(listener)) call(*listener);
    }
  }

 private:
  std::vector<Listener*> listeners_;
};

}  // namespace quelmo
