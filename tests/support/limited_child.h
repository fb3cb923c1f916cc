// Running part of a test in a child process with little memory or little time: an allocation
// beyond the limit fails as it does when memory runs out, and a call that would block forever
// ends the child instead of the test run.
#pragma once

#include <cstddef>
#include <functional>

namespace quelmo::test {

// AddressSanitizer ends the process on a failed allocation instead of raising std::bad_alloc,
// and its shadow memory, as ThreadSanitizer's, makes a limit of the address space meaningless:
// memory limits are tested without them only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kMemoryLimitsWork = false;
#else
inline constexpr bool kMemoryLimitsWork = true;
#endif

struct TChildLimits {
  std::size_t memory_headroom = 0;  // bytes the address space may still grow by; 0: no limit
  unsigned seconds = 0;             // the child is ended after this long; 0: no limit
};

inline constexpr int kChildEnded = 126;  // killed (out of time) or did not end normally

// Runs `action` in a child process under the limits and answers its exit code (action's
// result, below 126), or kChildEnded. Only the result comes back, as with RunAsNobody.
int RunLimited(const TChildLimits& limits, const std::function<int()>& action);

}  // namespace quelmo::test
