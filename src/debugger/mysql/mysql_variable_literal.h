// Writing a variable's value into SQL so that it compares and converts like the variable.
#pragma once

#include <string>
#include <string_view>

#include "debugger/debug_variable.h"

namespace quelmo {

class IDebugEvaluationScope;
namespace mysql {
class TMySQLLiteralWriter;
struct TMySQLResultSet;
}

// The character set a string variable's values are in and the collation they compare with:
// the declared ones, else the routine database's. Views into the type and the scope.
struct TTextCollation {
  std::string_view CharacterSet;
  std::string_view Collation;  // empty: the character set's default
};

TTextCollation EffectiveCollation(const TDebugDatatype& type, const IDebugEvaluationScope& scope);

// Whether the type's values are text in a character set other than Unicode (and binary): the
// server's conversion into UTF-8 and the engine's back may change their bytes (cp932 0xED40
// comes back as 0xFA5C).
bool KeepsOwnBytes(const TDebugDatatype& type, const TTextCollation& collation);

// What reads a variable of the type back from the server: its text (a FLOAT's as a DOUBLE), and
// for a type that keeps its own bytes (KeepsOwnBytes) its bytes as well.
std::string ReadBackColumns(const std::string& quoted_name, const TDebugDatatype& type,
                            const TTextCollation& collation);
// The value those columns read back, from `column` on (advanced past them): the text, or the
// bytes where the text does not convert back into them.
TSqlValue ReadBackValue(const mysql::TMySQLResultSet& result, std::size_t& column,
                        const TDebugDatatype& type, const TTextCollation& collation);

// The value as a literal of the variable's type: integers plain, DECIMAL with its declared
// scale, DOUBLE in exponent form, DATE'..', TIME'..' and TIMESTAMP'..' with the declared
// fraction digits, bytes as _binary X'..' (a text's own bytes as _charset X'..'), text with
// its character-set introducer and COLLATE; NULL as NULL.
std::string MySQLValueLiteral(const mysql::TMySQLLiteralWriter& writer, const TSqlValue& value,
                              const TDebugDatatype& type, const TTextCollation& collation);

// Whether the literal MySQLVariableExpression writes gives, wherever the server reads it in an
// expression that raises no condition, what the variable of the routine gives there: a value of
// an integer type without ZEROFILL, of DECIMAL, of DOUBLE without (M,D), of DATE, DATETIME or
// TIME, or a text in UTF-8 (CHAR not padded by PAD_CHAR_TO_FULL_LENGTH); never NULL, FLOAT,
// BIT, YEAR, TIMESTAMP, ENUM, SET, a binary string or a text in another character set.
bool LiteralActsAsVariable(const TDebugVariable& variable, const TTextCollation& collation,
                           std::string_view sql_mode);

// NAME_CONST('name', literal): the server then takes the value with a variable's
// coercibility, so comparisons pick the collation a real variable would. Unsigned integers are
// cast to UNSIGNED around it, so their arithmetic stays unsigned.
std::string MySQLVariableExpression(const mysql::TMySQLLiteralWriter& writer,
                                    const TDebugVariable& variable,
                                    const TTextCollation& collation);

}  // namespace quelmo
