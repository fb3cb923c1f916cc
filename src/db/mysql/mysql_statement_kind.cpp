/*
 * Sorts a statement by its leading keyword into a kind number. The text is trimmed and lowercased,
 * for datasets also freed of block comments, and then compared with one prefix after another until
 * the first match.
 */
#include "db/mysql/mysql_statement_kind.h"

namespace quelmo::mysql {

namespace {

// Cuts control characters as well as spaces. The unsigned cast keeps UTF-8 bytes from 0x80 up,
// which may be negative as char, from counting as blanks.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

std::string XNR_StripBlockComments(std::string_view text) {
  if (text.find("/*") == std::string_view::npos) return std::string(text);
  std::string result;
  result.reserve(text.size());
  char quote = 0;  // the open quote, or 0 outside quotes
  bool in_comment = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_comment) {
      if (c == '*' && i + 1 < text.size() && text[i + 1] == '/') {
        in_comment = false;
        ++i;
      }
    } else if (quote) {
      result += c;
      if (c == quote) quote = 0;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      in_comment = true;
      ++i;
    } else {
      result += c;
      if (c == '"' || c == '\'' || c == '`') quote = c;
    }
  }
  return result;
}

int MySQLStatementKind(std::string_view sql, bool for_dataset) {
  // Declared outside the if because sql becomes a view into it and is read further down.
  std::string stripped;
  if (for_dataset) {
    stripped = XNR_StripBlockComments(Trim(sql));
    sql = stripped;
  }
  const std::string text = Lower(Trim(sql));
  auto starts = [&](std::string_view prefix) { return text.starts_with(prefix); };
  if (starts("select")) return 1;
  if (starts("insert") || (for_dataset && starts("replace"))) return 2;
  if (starts("update")) return 3;
  if (starts("delete")) return 4;
  for (const char* prefix : {"grant", "revoke", "alter", "create", "drop", "set "}) {
    if (starts(prefix)) return 5;
  }
  if (for_dataset && (starts("show ") || starts("explain"))) return 5;
  if (starts("call")) return 6;
  if (starts("start")) return 7;
  if (starts("commit")) return 8;
  if (starts("rollback")) return 9;
  // Unmatched text, empty text included, counts as a select.
  return 1;
}

}  // namespace quelmo::mysql
