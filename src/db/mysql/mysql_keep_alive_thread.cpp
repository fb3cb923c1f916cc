#include "db/mysql/mysql_keep_alive_thread.h"

#include "db/mysql/mysql_client.h"

namespace quelmo::mysql {

namespace {

std::mutex hook_mutex;
TMySQLKeepAliveThread::TGuiThreadPoster gui_poster;
std::atomic<long long> interval_for_testing{0};

}  // namespace

// One posted ping: whoever comes second (the GUI-thread call or the cancelling Terminate) finds
// the other's mark, so the call never touches a thread object that is gone.
struct TMySQLKeepAliveThread::TPendingCall {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool cancelled = false;
};

void TMySQLKeepAliveThread::SetGuiThreadPoster(TGuiThreadPoster poster) {
  std::lock_guard lock(hook_mutex);
  gui_poster = std::move(poster);
}

void TMySQLKeepAliveThread::SetIntervalForTesting(std::chrono::milliseconds interval) {
  interval_for_testing = interval.count();
}

TMySQLKeepAliveThread::TMySQLKeepAliveThread(TMySQLClient& client,
                                             std::function<bool()> execution_active)
    : client_(client),
      execution_active_(std::move(execution_active)),
      interval_(interval_for_testing ? std::chrono::milliseconds(interval_for_testing)
                                     : kDefaultInterval),
      last_check_(std::chrono::steady_clock::now()) {}

TMySQLKeepAliveThread::~TMySQLKeepAliveThread() {
  Terminate();
}

void TMySQLKeepAliveThread::Start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void TMySQLKeepAliveThread::Terminate() {
  std::shared_ptr<TPendingCall> pending;
  {
    std::lock_guard lock(mutex_);
    terminated_ = true;
    pending = pending_;
  }
  wake_.notify_all();
  if (pending) {
    // Waits only while a ping is actually running (it holds the call's mutex).
    std::lock_guard lock(pending->mutex);
    pending->cancelled = true;
    pending->finished.notify_all();
  }
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TMySQLKeepAliveThread::Run() {
  std::unique_lock lock(mutex_);
  while (!terminated_) {
    wake_.wait_for(lock, kWakeInterval, [this] { return terminated_; });
    if (terminated_) break;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_check_ <= interval_) continue;
    last_check_ = now;
    lock.unlock();
    CallOnGuiThread();
    lock.lock();
  }
}

void TMySQLKeepAliveThread::CallOnGuiThread() {
  auto pending = std::make_shared<TPendingCall>();
  {
    std::lock_guard lock(mutex_);
    if (terminated_) return;
    pending_ = pending;
  }
  auto call = [this, pending] {
    std::lock_guard lock(pending->mutex);
    if (!pending->cancelled) PingIfIdle();
    pending->done = true;
    pending->finished.notify_all();
  };
  TGuiThreadPoster poster;
  {
    std::lock_guard lock(hook_mutex);
    poster = gui_poster;
  }
  if (poster) {
    poster(call);
  } else {
    call();
  }
  {
    std::unique_lock lock(pending->mutex);
    pending->finished.wait(lock, [&] { return pending->done || pending->cancelled; });
  }
  std::lock_guard lock(mutex_);
  pending_.reset();
}

void TMySQLKeepAliveThread::PingIfIdle() {
  if (execution_active_ && execution_active_()) {
    ++skips_;
    return;
  }
  std::unique_lock lock(client_.Mutex(), std::try_to_lock);
  if (!lock.owns_lock() || !client_.IsOpen() || client_.IsLost()) {
    ++skips_;
    return;
  }
  try {
    client_.Ping();
    ++pings_;
  } catch (...) {
    // A failed ping changes nothing: the next statement reports the lost connection.
    ++skips_;
  }
}

}  // namespace quelmo::mysql
