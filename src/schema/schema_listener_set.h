#pragma once

#include <algorithm>
#include <vector>

#include "db/listener_set.h"

namespace quelmo {

// The listeners of a schema object or an interface list: the database layer's listener set,
// with the index a registration answers and notification from the one registered last, as
// the object model tells its listeners. A listener removed during the walk is skipped.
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
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
      if (this->Contains(*it)) notify(*it);
    }
  }
};

}  // namespace quelmo
