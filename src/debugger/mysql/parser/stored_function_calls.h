// Whether a statement text calls a function the server does not define itself: a stored
// function or a UDF. EXPLAIN runs such a function when it is DETERMINISTIC with constant
// arguments, so its writes would happen one time more than in the routine.
#pragma once

#include <string_view>

namespace quelmo {

// True when a name followed by "(" is qualified, quoted, or not one of the server's own
// functions and keywords, outside table names and their column lists. Errs towards true.
bool MayCallStoredFunction(std::string_view sql);

}  // namespace quelmo
