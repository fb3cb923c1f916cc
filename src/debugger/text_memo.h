// Answers about a text kept per thread, so that what the engine reads of a routine's text once
// serves every later step of it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quelmo {

// Bounded: a full memo starts afresh, so texts that are never asked again (the user's own, or
// those of earlier runs) cannot pile up.
template <class T>
class TTextMemo {
 public:
  explicit TTextMemo(std::size_t capacity = 4096) : capacity_(capacity) {}

  // The answer for the text, made by `make` when there is none yet. Shared, so it outlives a
  // later start afresh.
  template <class Make>
  std::shared_ptr<const T> Get(std::string_view text, Make&& make) {
    if (const auto found = answers_.find(text); found != answers_.end()) return found->second;
    if (answers_.size() >= capacity_) answers_.clear();
    auto answer = std::make_shared<const T>(make());
    answers_.emplace(std::string(text), answer);
    return answer;
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  std::size_t capacity_;
  std::unordered_map<std::string, std::shared_ptr<const T>, Hash, std::equal_to<>> answers_;
};

}  // namespace quelmo
