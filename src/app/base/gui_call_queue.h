// TGuiCallQueue: calls a worker thread hands to the GUI thread, run there in the order they were
// posted. Posting never waits for the GUI thread. A backlog runs in slices, so timers, input and
// painting get their turn between them.
//
// The calls travel through a std::mutex, not through Qt's posted-event queue: only a bare
// wake-up event goes that way. The hand-over of each call's data is then one that thread
// checkers see (Qt's own locking is invisible to them).
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

namespace quelmo {

class TGuiCallQueue : public QObject {
 public:
  explicit TGuiCallQueue(QObject* parent = nullptr) : QObject(parent) {}
  // Calls not run yet are dropped.
  ~TGuiCallQueue() override = default;

  // Any thread: `call` runs on the thread of this object, after every call posted before it.
  void Post(std::function<void()> call);

 protected:
  void customEvent(QEvent* event) override;

 private:
  void PostWakeUp();

  std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
  bool wake_up_posted_ = false;  // one wake-up is on its way while calls wait
};

}  // namespace quelmo
