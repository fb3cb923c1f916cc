/*
 * Decides whether a name can stand bare in MySQL SQL and adds backquotes where it cannot.
 * QuoteMySQLIdentifier asks MySQLIdentifierNeedsQuoting, which checks the first character, then
 * the characters as a whole, and last the reserved-word list.
 */
#include "schema/mysql/mysql_identifier.h"

#include "foundation/ascii_text.h"
#include "foundation/qualified_name.h"
#include "foundation/sql_keywords.h"
#include "schema/schema_types.h"

namespace quelmo {

namespace {

constexpr bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr bool IsPlainIdentifierChar(char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

}  // namespace

bool StartsWithLetter(std::string_view name) {
  return TrimBlanksAndControls(name).empty() || IsAsciiLetter(name.front());
}

bool StartsWithIdentifierSymbol(std::string_view name) {
  return name.empty() || name.front() == '_';
}

// Also catches what StartsWithLetter lets pass: a name of blanks alone counts there as starting
// with a letter, but a blank is no plain character, so it is quoted.
bool HasSpecialCharacters(std::string_view name) {
  for (char c : name) {
    if (!IsPlainIdentifierChar(c)) return true;
  }
  return false;
}

bool MySQLIdentifierNeedsQuoting(std::string_view name) {
  // The first-character tests answer true for an empty name, which still needs its quotes.
  if (name.empty() || (!StartsWithLetter(name) && !StartsWithIdentifierSymbol(name)) ||
      HasSpecialCharacters(name)) {
    return true;
  }
  return IsReservedWordListEmpty(kDatasourceKindMySQL) ||
         IsReservedWord(kDatasourceKindMySQL, name);
}

std::string QuoteMySQLIdentifier(std::string_view name) {
  return MySQLIdentifierNeedsQuoting(name) ? QuoteIdentifierAlways(name) : std::string(name);
}

}  // namespace quelmo
