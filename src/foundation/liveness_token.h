#pragma once

#include <memory>

namespace quelmo {

// Lets code that calls out (to listeners) learn afterwards whether the object it works on still
// exists: the object holds a token; a watch taken before the call expires when the object is
// freed, so nothing of a freed object is touched after the call returns.
class TLivenessToken {
 public:
  TLivenessToken() = default;
  // A copy belongs to another object: it never shares the original's watches.
  TLivenessToken(const TLivenessToken&) {}
  TLivenessToken& operator=(const TLivenessToken&) { return *this; }

  std::weak_ptr<const void> Watch() const { return token_; }

 private:
  std::shared_ptr<const char> token_ = std::make_shared<const char>('\0');
};

}  // namespace quelmo
