// A routine's root as the driver has it, for trees built in code and for the parse report.
#pragma once

#include <memory>

#include "debugger/mysql/mysql_debug_procedure.h"
#include "diff_routine.h"

namespace quelmo::test {

// The root of a routine, its settings and parameters as the server stored them, on the
// connection (not yet parsed).
std::unique_ptr<TDebugProcedureMySQL> NewRoutineRoot(TXNR_Connection& connection,
                                                     const TDiffRoutine& routine);

}  // namespace quelmo::test
