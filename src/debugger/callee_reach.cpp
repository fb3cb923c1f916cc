/*
 * Finds which open routines a call can lead to and merges their traits, walking the calls from the
 * callee with a list of pending routines instead of recursion. Results are cached by callee and by
 * the and_functions flag until Clear.
 */
#include "debugger/callee_reach.h"

#include <algorithm>

#include "debugger/data_statements.h"
#include "debugger/debug_procedure.h"
#include "debugger/procedural_statements.h"

namespace quelmo {

const TCalleeReach::TReach& TCalleeReach::Of(TDebugProcedure& callee, bool and_functions) {
  const std::pair<const TDebugProcedure*, bool> key{&callee, and_functions};
  if (const auto known = reaches_.find(key); known != reaches_.end()) return known->second;
  TReach reach;
  std::vector<TDebugProcedure*> pending{&callee};
  while (!pending.empty()) {
    TDebugProcedure* routine = pending.back();
    pending.pop_back();
    // This ends the walk for recursive routines: if a calls b and b calls a, the second a is
    // dropped here.
    if (std::find(reach.Routines.begin(), reach.Routines.end(), routine) != reach.Routines.end()) {
      continue;
    }
    reach.Routines.push_back(routine);
    reach.Traits |= routine->RoutineTraits();
    for (TInterpretedDebugStatement* statement : routine->GetStatements()) {
      TDebugProceduralStatement* call = dynamic_cast<TDebugExecuteProcedureStatement*>(statement);
      if (call == nullptr && and_functions) {
        auto* function = dynamic_cast<TDebugFunctionCallStatement*>(statement);
        if (function != nullptr && function->Traceable) call = function;
      }
      if (call == nullptr) continue;
      if (TDebugProcedure* next = opener_(*routine, *call)) pending.push_back(next);
    }
  }
  // Adding entries to a std::map moves none of the others, so the returned reference holds until
  // Clear.
  return reaches_.emplace(key, std::move(reach)).first->second;
}

}  // namespace quelmo
