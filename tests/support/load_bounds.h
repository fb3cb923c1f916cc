#pragma once
// Time goals such as "within a second" are measured from the event. The bound a test checks
// leaves room for a shared, loaded machine (CI has seen a load average near 20), and stays far
// below the wait the goal guards against (a lock wait, a server's SLEEP, a time-out, for ever).
#include <chrono>

namespace quelmo::test {

inline constexpr std::chrono::milliseconds LoadedBound(std::chrono::milliseconds goal) {
  return goal * 5 + std::chrono::seconds(2);
}

}  // namespace quelmo::test
