/*
 * Decides whether one routine may call another, raising the server's error if not. The stack is
 * read by following CallerProcedure from the caller outwards. Recursion is checked first, then
 * what the callee's body contains, if a function or trigger is running.
 */
#include "debugger/call_checks.h"

#include <string>

#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "foundation/ascii_text.h"

namespace quelmo {

const TDebugProcedure* SubStatementContext(const TDebugProcedure& caller) {
  const TDebugProcedure* context = nullptr;
  for (const TDebugProcedure* frame = &caller; frame != nullptr; frame = frame->CallerProcedure) {
    const TXNR_ObjectType type = frame->RoutineObjectType();
    // A trigger anywhere on the stack names the context, as the server's message does.
    if (type == TXNR_ObjectType::Trigger) return frame;
    // Without a trigger, the innermost function is kept, since the walk starts at the caller.
    if (type == TXNR_ObjectType::Function && context == nullptr) context = frame;
  }
  return context;
}

bool SameStoredRoutine(const TDebugProcedure& a, const TDebugProcedure& b) {
  // The schema is compared exactly, the routine name without regard to ASCII case. The type counts
  // too, as a procedure and a function may share a name.
  return a.SchemaName == b.SchemaName && SameTextAscii(a.RoutineName, b.RoutineName) &&
         a.RoutineObjectType() == b.RoutineObjectType();
}

// The caller's own frame counts, so a routine calling itself directly gives at least 1.
int InstancesOnStack(const TDebugProcedure& caller, const TDebugProcedure& routine) {
  int count = 0;
  for (const TDebugProcedure* frame = &caller; frame != nullptr; frame = frame->CallerProcedure) {
    if (SameStoredRoutine(*frame, routine)) ++count;
  }
  return count;
}

void CheckRecursion(const TDebugProcedure& caller, const TDebugProcedure& callee) {
  const int running = InstancesOnStack(caller, callee);
  if (callee.RoutineObjectType() == TXNR_ObjectType::Function) {
    if (running > 0) {
      throw EDebuggerServerRuntimeError(1424, "HY000",
                                        "Recursive stored functions and triggers are not allowed");
    }
    return;
  }
  // With a limit of 0, a procedure already running once cannot be called again. With 2, calls pass
  // while 0, 1 or 2 instances run, and the fourth activation raises.
  if (running > caller.Session.MaxRecursionDepth) {
    throw EDebuggerServerRuntimeError(
        1456, "HY000",
        "Recursive limit " + std::to_string(caller.Session.MaxRecursionDepth) +
            " (as set by the max_sp_recursion_depth variable) was exceeded for routine " +
            callee.RoutineName);
  }
}

void CheckCallAllowed(const TDebugProcedure& caller, TDebugProcedure& callee) {
  CheckRecursion(caller, callee);
  // A function callee is checked for recursion only.
  if (callee.RoutineObjectType() == TXNR_ObjectType::Function) return;
  const TDebugProcedure* context = SubStatementContext(caller);
  if (context == nullptr) return;
  const unsigned traits = callee.RoutineTraits();
  const char* const where = context->IsTrigger() ? "trigger" : "function";
  // The order of these checks decides which error a callee with several traits reports: dynamic
  // SQL comes before a result set.
  if (traits & kTraitDynamicSql) {
    throw EDebuggerServerRuntimeError(1336, "0A000",
                                      "Dynamic SQL is not allowed in stored function or trigger");
  }
  if (traits & kTraitResultSet) {
    throw EDebuggerServerRuntimeError(
        1415, "0A000", std::string("Not allowed to return a result set from a ") + where);
  }
  if (traits & kTraitSetsAutocommit) {
    throw EDebuggerServerRuntimeError(
        1445, "HY000", "Not allowed to set autocommit from a stored function or trigger");
  }
  if (traits & kTraitCommits) {
    throw EDebuggerServerRuntimeError(
        1422, "HY000", "Explicit or implicit commit is not allowed in stored function or trigger");
  }
  for (const auto& [trait, word] : {std::pair{kTraitReset, "RESET"}, std::pair{kTraitFlush, "FLUSH"}}) {
    if (traits & trait) {
      throw EDebuggerServerRuntimeError(
          1336, "0A000", std::string(word) + " is not allowed in stored function or trigger");
    }
  }
}

}  // namespace quelmo
