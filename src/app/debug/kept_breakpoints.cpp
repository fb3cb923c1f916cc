/*
 * Copies a routine's breakpoints by value under its schema, type and name, and later sets them
 * again by line number through the debugger.
 */
#include "app/debug/kept_breakpoints.h"

#include "debugger/debug_procedure.h"
#include "debugger/debugger.h"

namespace quelmo {

TKeptBreakpoints::TKey TKeptBreakpoints::KeyOf(const TDebugProcedure& routine) {
  return {routine.SchemaName, static_cast<int>(routine.RoutineObjectType()), routine.RoutineName};
}

void TKeptBreakpoints::Keep(TDebugProcedure& routine) {
  if (routine.Breakpoints.empty()) {
    kept_.erase(KeyOf(routine));
    return;
  }
  TEntry entry;
  entry.Source = routine.GetSource();
  for (const auto& breakpoint : routine.Breakpoints) {
    TBreakPointInfo copy = *breakpoint;
    // The copy may outlive the parsed routine, so it must not point to one of its statements;
    // Restore goes by the line instead.
    copy.Statement = nullptr;
    entry.Breakpoints.push_back(std::move(copy));
  }
  kept_[KeyOf(routine)] = std::move(entry);
}

void TKeptBreakpoints::Restore(TDebugger& debugger, TDebugProcedure& routine) const {
  const auto found = kept_.find(KeyOf(routine));
  if (found == kept_.end() || found->second.Source != routine.GetSource()) return;
  for (const TBreakPointInfo& kept : found->second.Breakpoints) {
    // A line that already has a breakpoint keeps that one with its own counts and condition, and
    // the kept one is passed over.
    if (routine.FindBreakpoint(kept.Line) != nullptr) continue;
    TBreakPointInfo* added = debugger.ToggleBreakpoint(&routine, kept.Line);
    if (added == nullptr) continue;
    added->HitCount = kept.HitCount;
    added->PassCount = kept.PassCount;
    added->Condition = kept.Condition;
    added->Arrivals = kept.Arrivals;
    debugger.SetBreakpointEnabled(added, !kept.Disabled);
  }
}

}  // namespace quelmo
