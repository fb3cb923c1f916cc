// TMySQLKeepAliveThread: pings an idle server connection now and then so it does not time out.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace quelmo::mysql {

class TMySQLClient;

// Wakes every 50 ms; once the interval has passed since its last check it pings, on its own
// thread, as a background turn of the connection (never inside a job of the connection's
// worker). The ping takes the connection's mutex with try_lock and is skipped while the
// connection is busy or while a debugging execution is active (a ping would reset ROW_COUNT()
// and the diagnostics area). A server that does not answer the ping within its limit has the
// connection cut off: the connection is lost, and `lost` hears of it (on this thread). Terminate()
// returns promptly: a ping still waiting for the server is cut off, the connection being closed
// next.
class TMySQLKeepAliveThread {
 public:
  static constexpr std::chrono::milliseconds kDefaultInterval{120000};
  static constexpr std::chrono::milliseconds kWakeInterval{50};
  static constexpr std::chrono::milliseconds kDefaultPingLimit{10000};
  // Test seams: the interval and the ping's limit of threads started afterwards (0 restores the
  // default).
  static void SetIntervalForTesting(std::chrono::milliseconds interval);
  static void SetPingLimitForTesting(std::chrono::milliseconds limit);

  // `lost` receives the error's text when a ping finds the connection lost; the thread pings no
  // more after that. `take_turn` runs the ping as the connection's background turn, answering
  // false when it skipped it; without one the ping runs at once.
  using TTakeTurn = std::function<bool(const std::function<void()>& ping)>;
  TMySQLKeepAliveThread(TMySQLClient& client, std::function<bool()> execution_active,
                        std::function<void(const std::string& error)> lost = nullptr,
                        TTakeTurn take_turn = nullptr);
  ~TMySQLKeepAliveThread();
  TMySQLKeepAliveThread(const TMySQLKeepAliveThread&) = delete;
  TMySQLKeepAliveThread& operator=(const TMySQLKeepAliveThread&) = delete;

  void Start();
  void Terminate();

  // What the thread did so far, for diagnostics and tests.
  unsigned PingCount() const { return pings_; }
  unsigned SkipCount() const { return skips_; }

 private:
  void Run();
  // The error's text when the ping found the connection lost.
  std::optional<std::string> PingIfIdle();

  TMySQLClient& client_;
  std::function<bool()> execution_active_;
  std::function<void(const std::string&)> lost_;
  TTakeTurn take_turn_;
  std::chrono::milliseconds interval_;
  std::chrono::milliseconds ping_limit_;
  std::chrono::steady_clock::time_point last_check_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool terminated_ = false;
  bool pinging_ = false;
  std::thread thread_;

  std::atomic<unsigned> pings_{0};
  std::atomic<unsigned> skips_{0};
};

}  // namespace quelmo::mysql
