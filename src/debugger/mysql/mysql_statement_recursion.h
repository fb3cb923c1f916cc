// Recursion the server finds in a statement the engine sends, which natively would run inside
// the routines of the stack: a function of the stack named again (1424, raised when the
// statement is prepared, whether or not the call is reached), and a stored function whose body
// always calls a routine of the stack again (1424 for a function; 1456 for a procedure past
// max_sp_recursion_depth). A call on a path the body may not take is not seen.
#pragma once

#include <string_view>

namespace quelmo {

class TDebugProcedureMySQL;

// Asks nothing of the server: what it needs was opened before the routine's first statement.
void CheckStatementRecursion(TDebugProcedureMySQL& routine, std::string_view sql);
// Opens the stored routines the routine's texts name, and theirs in turn (each once per run).
void OpenNamedRoutines(TDebugProcedureMySQL& routine);

}  // namespace quelmo
