// TDebugCommandRunner: runs one debugger command on a thread of its own and hands back what it
// raised, so a failing run (a breakpoint condition's error) reaches the caller instead of
// ending the process.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

namespace quelmo {

class TDebugCommandRunner {
 public:
  TDebugCommandRunner() = default;
  // Waits for a command still running (its exception is dropped).
  ~TDebugCommandRunner();
  TDebugCommandRunner(const TDebugCommandRunner&) = delete;
  TDebugCommandRunner& operator=(const TDebugCommandRunner&) = delete;

  // Starts the command; one at a time (a second Start before Wait raises std::logic_error).
  void Start(std::function<void()> command);
  // Whether the command has returned (Wait then does not block).
  bool Finished() const { return finished_.load(); }
  // Waits for the command and raises what it raised.
  void Wait();

 private:
  std::thread thread_;
  std::exception_ptr error_;
  std::atomic<bool> finished_{true};
};

}  // namespace quelmo
