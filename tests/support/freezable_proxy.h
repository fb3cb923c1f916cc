// Test support: a loopback port that passes a server's traffic through until it is frozen; then
// it stands for a server that no longer answers: nothing is passed on and new connections wait
// unanswered in its backlog, while every connection stays open.
#pragma once

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <utility>
#include <vector>

namespace quelmo::test {

class TFreezableProxy {
 public:
  // Passes connections on to 127.0.0.1:`server_port`.
  explicit TFreezableProxy(unsigned server_port);
  // Closes every connection: the server then sees its clients go.
  ~TFreezableProxy();
  TFreezableProxy(const TFreezableProxy&) = delete;
  TFreezableProxy& operator=(const TFreezableProxy&) = delete;

  unsigned Port() const { return port_; }
  void Freeze() { frozen_ = true; }
  // Passes traffic on again, and closes the connections either side has closed meanwhile.
  void Thaw() { frozen_ = false; }

 private:
  void Loop();
  void Accept();
  // Reads what arrived on `from` and writes it to `to`; false when `from` has closed.
  static bool Pass(int from, int to);

  unsigned server_port_;
  unsigned port_ = 0;
  int listener_ = -1;
  std::vector<std::pair<int, int>> links_;  // client, server; the thread's own
  std::atomic<bool> frozen_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Thaws the proxy `after` from now unless the test has gone on before: a window that waits for
// the server comes back then, far beyond every bound checked, instead of waiting for ever.
class TThawLater {
 public:
  TThawLater(TFreezableProxy& proxy, std::chrono::seconds after)
      : thaw_(std::async(std::launch::async, [&proxy, after, ended = ended_.get_future()] {
          if (ended.wait_for(after) == std::future_status::timeout) proxy.Thaw();
        })) {}
  ~TThawLater() {
    ended_.set_value();
    thaw_.get();
  }
  TThawLater(const TThawLater&) = delete;
  TThawLater& operator=(const TThawLater&) = delete;

 private:
  std::promise<void> ended_;
  std::future<void> thaw_;
};

}  // namespace quelmo::test
