// Test support: a program run with pipes to its standard input, output and error.
//
// Started with posix_spawn rather than QProcess: Qt starts a child with a vfork-style clone
// whose child runs in the parent's memory and passes through ThreadSanitizer's hooks on the
// parent's thread state; afterwards the checker misreads that thread's locking and reports
// races on data every thread touches under one mutex.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace quelmo::app_test {

class TChildProcess {
 public:
  // `command` is the program (looked up in PATH) and its arguments.
  explicit TChildProcess(const std::vector<std::string>& command);
  // Closes the input and waits for the program (killed after 10 s).
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  void Write(std::string_view text);
  // Waits up to `timeout_ms` for output, then takes what has arrived.
  std::string ReadAvailable(int timeout_ms);

  struct TOutput {
    std::string Out;
    std::string Err;
    bool TimedOut = false;
  };
  // Writes `input`, closes the input and reads both outputs to their end.
  TOutput RunToEnd(std::string_view input, int timeout_ms);

 private:
  void CloseInput();
  void Reap(int timeout_ms);

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
};

}  // namespace quelmo::app_test
