#pragma once

#include <exception>
#include <utility>

namespace quelmo {

// For a teardown whose steps must all run even when one fails (a listener that fails on hearing
// that something goes): keeps the first failure, to be passed on once every step has run.
class TFirstFailure {
 public:
  template <class TStep>
  void Attempt(TStep&& step) noexcept {
    try {
      std::forward<TStep>(step)();
    } catch (...) {
      Keep(std::current_exception());
    }
  }
  void Keep(std::exception_ptr failure) noexcept {
    if (!first_) first_ = std::move(failure);
  }
  const std::exception_ptr& Get() const { return first_; }
  void Rethrow() const {
    if (first_) std::rethrow_exception(first_);
  }

 private:
  std::exception_ptr first_;
};

}  // namespace quelmo
