#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/file_io.h"

namespace quelmo {

// Small text helpers of the database layer; ASCII rules only, never the process locale.

// Surrounding blanks (space, tab, CR, LF) removed.
std::string_view TrimBlanks(std::string_view text);
// Equal without regard to ASCII case; names are compared like this wherever case is ignored.
bool SameTextAscii(std::string_view a, std::string_view b);
std::string LowerAscii(std::string_view text);
// SplitLines (CR LF, LF and CR each end a line) is the foundation's, from file_io.h.

}  // namespace quelmo
