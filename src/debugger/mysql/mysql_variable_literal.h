// Writing a variable's value into SQL so that it compares and converts like the variable.
#pragma once

#include <string>
#include <string_view>

#include "debugger/debug_variable.h"

namespace quelmo {

class IDebugEvaluationScope;
namespace mysql {
class TMySQLLiteralWriter;
}

// The character set a string variable's values are in and the collation they compare with:
// the declared ones, else the routine database's. Views into the type and the scope.
struct TTextCollation {
  std::string_view CharacterSet;
  std::string_view Collation;  // empty: the character set's default
};

TTextCollation EffectiveCollation(const TDebugDatatype& type, const IDebugEvaluationScope& scope);

// The value as a literal of the variable's type: integers plain, DECIMAL with its declared
// scale, DOUBLE in exponent form, DATE'..', TIME'..' and TIMESTAMP'..' with the declared
// fraction digits, bytes as _binary X'..', text with its character-set introducer and
// COLLATE; NULL as NULL.
std::string MySQLValueLiteral(const mysql::TMySQLLiteralWriter& writer, const TSqlValue& value,
                              const TDebugDatatype& type, const TTextCollation& collation);

// NAME_CONST('name', literal): the server then takes the value with a variable's
// coercibility, so comparisons pick the collation a real variable would. Unsigned integers are
// cast to UNSIGNED around it, so their arithmetic stays unsigned.
std::string MySQLVariableExpression(const mysql::TMySQLLiteralWriter& writer,
                                    const TDebugVariable& variable,
                                    const TTextCollation& collation);

}  // namespace quelmo
