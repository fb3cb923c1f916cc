// TMySQLKeepAliveThread: pings an idle server connection now and then so it does not time out.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace quelmo::mysql {

class TMySQLClient;

// Wakes every 50 ms; once the interval has passed since its last check it asks the GUI thread to
// ping. The ping takes the connection's mutex with try_lock and is skipped while the connection
// is busy or while a debugging execution is active (a ping would reset ROW_COUNT() and the
// diagnostics area). Terminate() returns promptly: a pending GUI-thread call is cancelled rather
// than waited for, so no message loop needs to run.
class TMySQLKeepAliveThread {
 public:
  // Posts a call to the GUI thread without waiting for it. The GUI installs one at start-up;
  // without one the call runs directly on the keep-alive thread.
  using TGuiThreadPoster = std::function<void(std::function<void()>)>;
  static void SetGuiThreadPoster(TGuiThreadPoster poster);

  static constexpr std::chrono::milliseconds kDefaultInterval{120000};
  static constexpr std::chrono::milliseconds kWakeInterval{50};
  // Test seam: the interval of threads started afterwards (0 restores the default).
  static void SetIntervalForTesting(std::chrono::milliseconds interval);

  TMySQLKeepAliveThread(TMySQLClient& client, std::function<bool()> execution_active);
  ~TMySQLKeepAliveThread();
  TMySQLKeepAliveThread(const TMySQLKeepAliveThread&) = delete;
  TMySQLKeepAliveThread& operator=(const TMySQLKeepAliveThread&) = delete;

  void Start();
  void Terminate();

  // What the thread did so far, for diagnostics and tests.
  unsigned PingCount() const { return pings_; }
  unsigned SkipCount() const { return skips_; }

 private:
  struct TPendingCall;
  void Run();
  void CallOnGuiThread();
  void PingIfIdle();

  TMySQLClient& client_;
  std::function<bool()> execution_active_;
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point last_check_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool terminated_ = false;
  std::shared_ptr<TPendingCall> pending_;
  std::thread thread_;

  std::atomic<unsigned> pings_{0};
  std::atomic<unsigned> skips_{0};
};

}  // namespace quelmo::mysql
