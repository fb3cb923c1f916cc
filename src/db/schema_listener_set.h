#pragma once

#include <algorithm>
#include <vector>

// The listeners of one notifier, each registered once, in registration order. Notification
// walks a snapshot, so a listener may remove itself or another one while it is being told;
// a listener removed during the walk is skipped, one added during it waits for the next event.
// The set does not own its listeners: a listener removes itself before it goes away.
template <class TListener>
class TXNR_ListenerSet {
 public:
  // Registers the listener unless it is there already; returns its index.
  int Add(TListener* listener) {
    const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
    if (found != listeners_.end()) return static_cast<int>(found - listeners_.begin());
    listeners_.push_back(listener);
    return static_cast<int>(listeners_.size()) - 1;
  }

  void Remove(TListener* listener) { std::erase(listeners_, listener); }
  void Clear() { listeners_.clear(); }
  bool Contains(TListener* listener) const {
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
  }
  int Count() const { return static_cast<int>(listeners_.size()); }
  const std::vector<TListener*>& Items() const { return listeners_; }

  // Calls notify(listener) for every listener, the one registered last first.
  template <class TNotify>
  void NotifyNewestFirst(TNotify&& notify) const {
    const std::vector<TListener*> snapshot = listeners_;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
      if (Contains(*it)) notify(*it);
    }
  }

  // Calls notify(listener) for every listener, the one registered first first.
  template <class TNotify>
  void NotifyOldestFirst(TNotify&& notify) const {
    const std::vector<TListener*> snapshot = listeners_;
    for (TListener* listener : snapshot) {
      if (Contains(listener)) notify(listener);
    }
  }

 private:
  std::vector<TListener*> listeners_;
};
