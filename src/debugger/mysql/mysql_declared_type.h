// Reading a MySQL declared type ("DECIMAL(5,2) UNSIGNED", "VARCHAR(3) CHARSET latin1").
#pragma once

#include <string_view>

#include "debugger/debug_variable.h"

namespace quelmo {

// The declared type of a MySQL variable or parameter, with the server's defaults for what the
// text leaves out (DECIMAL is DECIMAL(10,0), CHAR is CHAR(1), BOOLEAN is TINYINT(1)).
// An unknown type keeps TXNR_Datatype::Unknown; the text is kept as written either way.
TDebugDatatype MySQLDeclaredType(std::string_view type_text);

}  // namespace quelmo
