// Assertions that stay on in release builds and throw instead of aborting, so the user sees
// the message and nothing is lost.
#pragma once

#include <stdexcept>
#include <string>

namespace quelmo {

class EAssertionFailed : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

inline void Assert(bool condition, const char* message = "Assertion failure") {
  if (!condition) throw EAssertionFailed(message);
}

}  // namespace quelmo
