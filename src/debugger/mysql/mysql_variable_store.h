// The one store routine: a value into a variable of a declared type, by the server's rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "db/sql_value.h"
#include "debugger/debug_routines.h"
#include "debugger/debug_variable.h"
#include "debugger/mysql/mysql_variable_literal.h"

namespace quelmo {

class IDebugEvaluationScope;

// The stored value where the server's store is plainly the value itself (an integer in range,
// a decimal that fits, a UTF-8 text that fits a utf8mb4 variable, a valid date ...), without
// asking the server. Empty wherever the server converts, rounds, cuts, warns or refuses.
std::optional<TSqlValue> StoredValueWithoutServer(const TDebugDatatype& type,
                                                  const TSqlValue& value,
                                                  const TTextCollation& collation,
                                                  std::string_view sql_mode);

// CHAR values lose their trailing blanks when the server reads them back.
std::string DropTrailingBlanks(std::string_view text);

// Stores as the server does: the cases above on the client, every other one by the server
// itself, storing into a variable of the same declared type and name under `sql_mode` in an
// anonymous block. Warnings and notes go to the scope as conditions; an error raises
// EDebuggerServerRuntimeError and leaves the variable NULL.
void StoreMySQLVariable(IDebugEvaluationScope& scope, TDebugVariable& variable,
                        const TSqlValue& value, std::string_view sql_mode, TDebugStoreKind kind);

}  // namespace quelmo
