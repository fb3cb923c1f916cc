/*
 * Runs an action in a forked child that gives up root first, and passes its exit code to the
 * parent.
 */
#include "support/run_as_nobody.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quelmo::test {

int RunAsNobody(const std::function<int()>& action) {
  const pid_t child = ::fork();
  if (child == 0) {
    // The order matters: after setuid the process no longer has the privilege to change its
    // groups.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
      ::_exit(kCannotBecomeNobody);
    ::_exit(action());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return kChildFailed;
  return WEXITSTATUS(status);
}

int RunAsUserNotRoot(const std::function<int()>& action) {
  return ::geteuid() == 0 ? RunAsNobody(action) : action();
}

}  // namespace quelmo::test
