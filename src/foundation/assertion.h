#pragma once

#include <stdexcept>
#include <string>

namespace quelmo {

// An internal inconsistency: a coding error, never a problem of the input. Assertions stay on
// in release builds and throw instead of aborting, so the application can report and go on.
class EAssertionFailed : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

inline void Assert(bool condition, const char* message = "Assertion failure") {
  if (!condition) throw EAssertionFailed(message);
}

}  // namespace quelmo
