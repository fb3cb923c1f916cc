// The values the user types for a routine's parameters (or a trigger's rows) before a run.
#pragma once

#include <string_view>

#include "db/sql_value.h"
#include "debugger/debug_routines.h"
#include "debugger/debug_variable.h"

namespace quelmo {

class IDebugEvaluationScope;

// The argument a typed text stands for, as if written into a CALL: a number literal for a
// numeric type when the text is a plain decimal number (blanks around it and a leading "+"
// allowed), else the text as a string literal; NULL when `is_null`. Nothing is read through
// the process locale, so "1,5" stays a text and the server decides what it means.
TSqlValue MySQLStartValue(const TDebugDatatype& type, std::string_view text, bool is_null);

// Stores the typed text into the variable as the server stores a CALL argument under the
// caller's sql_mode: its value and warnings, or its error (EDebuggerServerRuntimeError, the
// variable then NULL).
void StoreMySQLStartValue(IDebugEvaluationScope& scope, TDebugVariable& variable,
                          std::string_view text, bool is_null, std::string_view caller_sql_mode,
                          TDebugStoreKind kind = TDebugStoreKind::OutermostArgument);
// The same for a value read from a row (bytes stay bytes, a date stays a date).
void StoreMySQLStartValue(IDebugEvaluationScope& scope, TDebugVariable& variable,
                          const TSqlValue& value, std::string_view caller_sql_mode,
                          TDebugStoreKind kind = TDebugStoreKind::OutermostArgument);

}  // namespace quelmo
