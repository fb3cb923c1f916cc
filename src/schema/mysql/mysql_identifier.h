// Which names MySQL takes bare. A name stays bare only when it starts with an ASCII letter or
// "_", holds only ASCII letters, digits, "_" and "$", and is not a reserved word; everything
// else is written between backquotes. "#" starts a comment in MySQL and "@" a variable, a
// leading digit can read as a number ("1e3"), and bytes of non-ASCII letters depend on the
// connection's character set, so none of them is left bare.
#pragma once

#include <string>
#include <string_view>

namespace quelmo {

// True for a name that is empty or all blanks and control characters; otherwise whether its
// first character (as given, not trimmed) is an ASCII letter.
bool StartsWithLetter(std::string_view name);
// True for an empty name; otherwise whether it starts with "_".
bool StartsWithIdentifierSymbol(std::string_view name);
// Some character is not an ASCII letter, digit, "_" or "$". An empty name has none.
bool HasSpecialCharacters(std::string_view name);

// The name must be backquoted to reach the server as this name: see above. While the MySQL
// reserved-word list is empty (its keyword file missing or damaged) every name needs quoting:
// a bare reserved word would otherwise be read as something else (`current_date`, a function).
bool MySQLIdentifierNeedsQuoting(std::string_view name);
// The name as it goes into MySQL SQL: bare, or between backquotes with inner ones doubled.
std::string QuoteMySQLIdentifier(std::string_view name);

}  // namespace quelmo
