#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "db/listener_set.h"

namespace quelmo {

// The listeners of a schema object or an interface list: the database layer's listener set,
// with the index a registration answers and notification from the one registered last, as
// the object model tells its listeners. A listener removed during the walk is skipped, and a
// listener that frees the set (with the object that holds it) ends the walk.
template <class TListener>
class TXNR_ListenerSet : public TListenerSet<TListener> {
 public:
  // Registers the listener unless it is there already; returns its index.
  int Add(TListener* listener) {
    TListenerSet<TListener>::Add(listener);
    const std::vector<TListener*>& items = this->Items();
    return static_cast<int>(std::find(items.begin(), items.end(), listener) - items.begin());
  }

  int Count() const { return static_cast<int>(this->Items().size()); }

  // Calls notify(listener) for every listener, the one registered last first.
  template <class TNotify>
  void NotifyNewestFirst(TNotify&& notify) const {
    const std::vector<TListener*> snapshot = this->Items();
    const std::weak_ptr<const void> alive = this->Watch();
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
      if (alive.expired()) return;
      if (this->Contains(*it)) notify(*it);
    }
  }
};

}  // namespace quelmo
