// Running part of a test as a user that permissions bind: tests run as root in CI, and root
// reads and writes whatever it likes.
#pragma once

#include <functional>

namespace quelmo::test {

inline constexpr unsigned kNobody = 65534;  // the user and group "nobody"
inline constexpr int kCannotBecomeNobody = 125;
inline constexpr int kChildFailed = 126;

// Runs `action` in a child process that has become "nobody", with no other groups, and
// answers the child's exit code: action's result (below 125), kCannotBecomeNobody, or
// kChildFailed when the child did not end normally. Only the result comes back: the child's
// changes and failed expectations stay in the child.
int RunAsNobody(const std::function<int()>& action);

// RunAsNobody when running as root, else `action` itself.
int RunAsUserNotRoot(const std::function<int()>& action);

}  // namespace quelmo::test
