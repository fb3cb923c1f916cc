/*
 * Runs a command on a worker thread and carries its exception back to the thread that waits.
 */
#include "debugger/debug_command_runner.h"

#include <stdexcept>
#include <utility>

namespace quelmo {

TDebugCommandRunner::~TDebugCommandRunner() {
  if (thread_.joinable()) thread_.join();
}

void TDebugCommandRunner::Start(std::function<void()> command) {
  // The thread stays joinable after its command has returned, so Finished() alone does not permit
  // another Start: Wait must come first.
  if (thread_.joinable()) throw std::logic_error("A debugger command is still running.");
  error_ = nullptr;
  finished_ = false;
  thread_ = std::thread([this, command = std::move(command)] {
    try {
      command();
    } catch (...) {
      error_ = std::current_exception();
    }
    finished_ = true;
  });
}

void TDebugCommandRunner::Wait() {
  if (thread_.joinable()) thread_.join();
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

}  // namespace quelmo
