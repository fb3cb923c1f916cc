// What the server checks when a routine is called, before the callee's first statement: how
// deep a procedure may recurse, that a function never re-enters itself, and what a procedure
// called inside a function or trigger may not do.
#pragma once

namespace quelmo {

class TDebugProcedure;

// What a routine's own statements may do that the server refuses inside a function or trigger,
// and whether they change data (bits of RoutineTraits).
enum TRoutineTrait : unsigned {
  kTraitDynamicSql = 1,      // PREPARE, EXECUTE, DEALLOCATE
  kTraitResultSet = 2,       // a SELECT without INTO, SHOW, EXPLAIN, EXECUTE and the like
  kTraitSetsAutocommit = 4,  // SET autocommit
  kTraitCommits = 8,         // COMMIT, ROLLBACK, START TRANSACTION, non-temporary DDL
  kTraitReset = 16,          // RESET
  kTraitFlush = 32,          // FLUSH
  kTraitChangesData = 64,    // INSERT, UPDATE, DELETE, REPLACE (allowed everywhere)
};
// Every trait a function or trigger context refuses.
inline constexpr unsigned kTraitsRefusedInFunction = 63;
// The traits that may end the caller's transaction when the server runs the routine.
inline constexpr unsigned kTraitsEndingTransaction =
    kTraitDynamicSql | kTraitSetsAutocommit | kTraitCommits;

// The function or trigger the caller runs inside (itself or one of its callers); null when
// there is none.
const TDebugProcedure* SubStatementContext(const TDebugProcedure& caller);
// Whether the two are the same stored routine (schema, name ignoring case, and kind).
bool SameStoredRoutine(const TDebugProcedure& a, const TDebugProcedure& b);
// How many instances of the routine run on the caller's stack (the caller included).
int InstancesOnStack(const TDebugProcedure& caller, const TDebugProcedure& routine);

// 1424 for a function already on the caller's stack, 1456 for a procedure that would run deeper
// than max_sp_recursion_depth.
void CheckRecursion(const TDebugProcedure& caller, const TDebugProcedure& callee);
// Raises the server's error for a call of `callee` by `caller`: 1424 for a function already on
// the stack, 1456 for a procedure deeper than max_sp_recursion_depth, then, inside a function
// or trigger, 1336 / 1415 / 1445 / 1422 for what the callee's statements may do.
void CheckCallAllowed(const TDebugProcedure& caller, TDebugProcedure& callee);

}  // namespace quelmo
