// The names MariaDB reads as its own functions.
#pragma once

#include <string_view>

namespace quelmo {

// The server reads NAME( as its own function, never a stored one; a stored function of that
// name is reached only through a qualified name, which the server notes at each call (1585).
bool IsBuiltInFunctionName(std::string_view name);

}  // namespace quelmo
