// Breakpoints outlive the debug view: a routine debugged again in the same window finds those
// it had, with their conditions, pass counts and states.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "debugger/debug_records.h"

namespace quelmo {

class TDebugger;
class TDebugProcedure;

class TKeptBreakpoints {
 public:
  // Keeps the routine's breakpoints; a routine without any is forgotten.
  void Keep(TDebugProcedure& routine);
  // Sets the kept breakpoints on the routine again, only when its text is still the one they
  // were set in (the lines would otherwise name other statements).
  void Restore(TDebugger& debugger, TDebugProcedure& routine) const;

 private:
  struct TEntry {
    std::string Source;
    std::vector<TBreakPointInfo> Breakpoints;  // Statement unset
  };
  using TKey = std::tuple<std::string, int, std::string>;  // schema, object type, name
  static TKey KeyOf(const TDebugProcedure& routine);

  std::map<TKey, TEntry> kept_;
};

}  // namespace quelmo
