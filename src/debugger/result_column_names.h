// Result columns named as the server names them when the routine runs natively.
#pragma once

#include <span>
#include <string_view>

#include "debugger/debug_procedure.h"
#include "debugger/debug_routines.h"

namespace quelmo {

// The server names a select item without alias after the item as written in the routine; the
// engine sent the item with its variables written in, so the column carries that text. Each
// such column of `set` gets the name of the item in `text` (the SELECT as written, with the
// variable references the parser found); so does an item holding a counter or session variable
// the engine answers itself (FOUND_ROWS(), @@warning_count). Columns with an alias, bare
// variables and result sets whose columns do not follow the select list one by one (a `*`)
// keep their names.
void NameColumnsAsWritten(std::string_view text, std::span<const TVariableReference> references,
                          TDebugResultSet& set);

}  // namespace quelmo
