#include "app/base/gui_call_queue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

namespace quelmo {
namespace {

// Long enough to run thousands of small calls, short enough not to be felt.
constexpr qint64 kSliceMs = 15;

QEvent::Type WakeUpEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

}  // namespace

void TGuiCallQueue::Post(std::function<void()> call) {
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    wake = !wake_up_posted_;
    wake_up_posted_ = true;
  }
  if (wake) PostWakeUp();
}

void TGuiCallQueue::PostWakeUp() {
  QCoreApplication::postEvent(this, new QEvent(WakeUpEventType()));
}

void TGuiCallQueue::customEvent(QEvent*) {
  // Only wake-ups reach this object. The event is not read: it was made on the posting thread,
  // and Qt's hand-over of it is one thread checkers do not see.
  QElapsedTimer slice;
  slice.start();
  // One call at a time off the front: a call that runs a nested event loop (a message box)
  // leaves the rest in order for whoever drains next.
  for (;;) {
    std::function<void()> call;
    {
      const std::lock_guard lock(mutex_);
      if (calls_.empty()) {
        wake_up_posted_ = false;
        return;
      }
      if (slice.elapsed() < kSliceMs) {
        call = std::move(calls_.front());
        calls_.pop_front();
      }
    }
    if (!call) break;
    call();
  }
  // The slice is used up: the rest follows after what else waits in the event loop.
  PostWakeUp();
}

}  // namespace quelmo
