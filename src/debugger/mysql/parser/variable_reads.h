// The variables a routine's text reads, in the order of their latest read, so that what a loop's
// body read is found without going over every read again for each enclosing loop.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>

namespace quelmo {

class TDebugVariable;

class TVariableReads {
 public:
  // Reads counted so far: a mark for ForEachReadSince.
  std::size_t Count() const { return count_; }
  void Add(TDebugVariable* variable);
  // Calls `call` once for each variable read since the mark, latest read first.
  void ForEachReadSince(std::size_t mark, const std::function<void(TDebugVariable&)>& call) const;

 private:
  struct TLastRead {
    std::list<TDebugVariable*>::iterator place;
    std::size_t number;  // of the read, from 0
  };
  std::list<TDebugVariable*> order_;  // latest read last
  std::unordered_map<TDebugVariable*, TLastRead> last_;
  std::size_t count_ = 0;
};

}  // namespace quelmo
