#pragma once

#include <atomic>
#include <thread>

#include "foundation/assertion.h"

namespace quelmo {

// Marks the thread that is inside an object of the schema model. The model has no locks: a
// second thread that enters while the first is inside fails an assertion instead of racing.
// The same thread may enter again (a loader that reads another list).
class TSingleThreadUse {
 public:
  class TGuard {
   public:
    TGuard(TSingleThreadUse& use, const char* message) : use_(use) {
      const std::thread::id me = std::this_thread::get_id();
      std::thread::id expected{};
      if (!use_.user_.compare_exchange_strong(expected, me) && expected != me) {
        throw EAssertionFailed(message);
      }
      ++use_.depth_;
    }
    ~TGuard() {
      if (--use_.depth_ == 0) use_.user_.store(std::thread::id{});
    }
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;

   private:
    TSingleThreadUse& use_;
  };

 private:
  std::atomic<std::thread::id> user_{};
  int depth_ = 0;
};

// How many walks over an object's lists (or loads) are under way: the object must not free
// its lists during one.
class TWalkDepth {
 public:
  // Marks one walk while it lives.
  class TGuard {
   public:
    explicit TGuard(TWalkDepth& walks) : walks_(walks) { ++walks_.depth_; }
    ~TGuard() { --walks_.depth_; }
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;

   private:
    TWalkDepth& walks_;
  };

  bool Idle() const { return depth_ == 0; }

 private:
  int depth_ = 0;
};

}  // namespace quelmo
