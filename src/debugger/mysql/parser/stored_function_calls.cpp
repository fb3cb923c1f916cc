/*
 * Scans the statement's tokens for a name directly before "(" and stops at the first one that may
 * be a stored function. Names after table words, string literals, @ names, keywords and built-in
 * functions are passed over, and an unknown name counts as a call.
 */
#include "debugger/mysql/parser/stored_function_calls.h"

#include <string>
#include <string_view>

#include "debugger/mysql/mysql_builtin_functions.h"
#include "debugger/mysql/parser/routine_parser.h"
#include "foundation/mysql_tokenizer.h"
#include "foundation/token_string.h"

namespace quelmo {

namespace {

// Words after which "name (" is a table and its column list, or a common table's columns.
constexpr std::string_view kTableWords[] = {"INTO",   "TABLE",  "JOIN",    "FROM",
                                            "UPDATE", "INSERT", "REPLACE", "WITH"};

// Keywords a "(" may follow that are no function.
constexpr std::string_view kKeywords[] = {
    "AND",     "OR",        "NOT",       "XOR",          "IN",
    "VALUES",  "VALUE",     "EXISTS",    "WHERE",        "ON",
    "USING",   "SELECT",    "AS",        "OVER",         "THEN",
    "ELSE",    "WHEN",      "BY",        "HAVING",       "SET",
    "LIMIT",   "OFFSET",    "RETURNING", "DISTINCT",     "UNION",
    "EXCEPT",  "INTERSECT", "LIKE",      "BETWEEN",      "IS",
    "RLIKE",   "REGEXP",    "DIV",       "MOD",          "CASE",
    "LATERAL", "ROW",       "KEY",       "INDEX",        "PARTITION",
    "FOR",     "OF",        "ESCAPE",    "DESC",         "ASC",
    "ALL",     "ANY",       "SOME",      "WINDOW",       "ROWS",
    "RANGE",   "DUAL",      "DEFAULT",   "LOW_PRIORITY", "HIGH_PRIORITY",
    "IGNORE",  "DELAYED",   "QUICK"};

}  // namespace

bool MayCallStoredFunction(std::string_view sql) {
  TMySQLTokenizer tokenizer{std::string(sql)};
  const TTokenString tokens(tokenizer, tsoSkipWhiteSpace | tsoSkipComments);
  // Needs a token after i, so empty text or a single token gives false.
  for (int i = 0; tokens.IsValidIndex(i + 1); ++i) {
    if (!tokens.IsTokenValue(i + 1, "(")) continue;
    const TToken& name = tokens[i];
    const TokenKind kind = name.Kind();
    if (kind != TokenKind::Word && kind != TokenKind::Ident && kind != TokenKind::Quoted) continue;
    // Only single quotes mark a string here; a name in other quotes stays a candidate.
    if (kind == TokenKind::Quoted && name.GetValue().starts_with('\'')) continue;
    if (name.GetValue().starts_with('@')) continue;
    // The start of a dotted name: db.t ( after INTO is a table, db.f ( a stored function.
    int first = i;
    while (first >= 2 && tokens.IsTokenValue(first - 1, ".")) first -= 2;
    // In INSERT INTO db.t (a), i is 4 at t and first steps back to 2 at db, so the word tested is
    // INTO and the name is skipped.
    if (first > 0 && tokens[first - 1].IsValueOneOf(TTextList(kTableWords))) continue;
    // The dot may be a token of its own or lie inside the name's token.
    const bool qualified = first < i || name.GetValue().find('.') != std::string::npos;
    // Decided before the word lists: a qualified or quoted name counts as a call even if it spells
    // a built-in.
    if (qualified || kind != TokenKind::Word) return true;
    // The scan goes on, so in COUNT(f(x)) the inner f is still found.
    if (name.IsValueOneOf(TTextList(kKeywords)) || IsBuiltInFunctionName(name.GetValue())) continue;
    return true;
  }
  return false;
}

}  // namespace quelmo
