/*
 * Keeps one list entry per variable, moved to the end at each new read.
 */
#include "debugger/mysql/parser/variable_reads.h"

namespace quelmo {

void TVariableReads::Add(TDebugVariable* variable) {
  const auto [found, added] = last_.try_emplace(variable);
  if (added) {
    found->second.place = order_.insert(order_.end(), variable);
  } else {
    // Splicing moves the node without invalidating the stored iterator.
    order_.splice(order_.end(), order_, found->second.place);
  }
  found->second.number = count_++;
}

void TVariableReads::ForEachReadSince(std::size_t mark,
                                      const std::function<void(TDebugVariable&)>& call) const {
  // Numbers fall towards the front, so the first one below the mark ends the walk.
  for (auto it = order_.rbegin(); it != order_.rend() && last_.at(*it).number >= mark; ++it) {
    call(**it);
  }
}

}  // namespace quelmo
