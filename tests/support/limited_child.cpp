/*
 * Forks, sets the limits in the child only, runs the action there and turns the wait status into a
 * result for the parent.
 */
#include "support/limited_child.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace quelmo::test {

namespace {

// The process's address space now, from /proc/self/statm (in pages).
std::size_t AddressSpaceBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

int RunLimited(const TChildLimits& limits, const std::function<int()>& action) {
  const pid_t child = ::fork();
  if (child == 0) {
    // The alarm's default action kills the child, so WIFEXITED is false and the parent answers
    // kChildEnded.
    if (limits.seconds > 0) ::alarm(limits.seconds);
    if (limits.memory_headroom > 0) {
      // RLIMIT_AS counts what is already mapped, so the headroom is added to the current size.
      const rlimit limit{AddressSpaceBytes() + limits.memory_headroom, RLIM_INFINITY};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(kChildEnded);
    }
    ::_exit(action());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return kChildEnded;
  return WEXITSTATUS(status);
}

}  // namespace quelmo::test
