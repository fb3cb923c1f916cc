/*
 * Sorts SQL text into statement kinds by its first keyword, without parsing further. The text is
 * trimmed, under the dataset rules also freed of block comments, then lowercased and compared with
 * known prefixes in turn.
 */
#include "db/statement_kind.h"

#include <string>

#include "foundation/ascii_text.h"

namespace quelmo {

namespace {

// Keywords that need a blank after them ("set " and not "setx"); any blank counts, so a SET
// followed by a line break is still a session statement.
bool StartsWithWord(std::string_view text, std::string_view word) {
  // The strict size test keeps the index in range; a bare "set" with nothing after it does not
  // match.
  return text.size() > word.size() && text.starts_with(word) && IsBlankChar(text[word.size()]);
}

}  // namespace

const char* XNR_StatementKindName(TXNR_StatementKind kind) {
  static constexpr const char* kNames[] = {"[unknown]",
                                           "Select",
                                           "Insert",
                                           "Update",
                                           "Delete",
                                           "DDL",
                                           "Execute",
                                           "Start Transaction",
                                           "Commit Transaction",
                                           "Rollback Transaction"};
  // A kind beyond the table gets the unknown name instead of a read past the end.
  return kind <= skRollback ? kNames[kind] : kNames[skUnknown];
}

TXNR_StatementKind XNR_StatementKindFromText(std::string_view sql, bool datasetRules) {
  std::string stripped;
  std::string_view text = TrimBlanks(sql);
  if (datasetRules) {
    stripped = XNR_StripBlockComments(text);
    // Trimmed again because a removed leading comment leaves its following blank. The view points
    // into `stripped`, which must therefore outlive this block.
    text = TrimBlanks(stripped);
  }
  const std::string lower = LowerAscii(text);
  const std::string_view t = lower;
  // The prefix alone is enough, so "select(1)" matches too.
  if (t.starts_with("select")) return skSelect;
  if (t.starts_with("insert") || (datasetRules && t.starts_with("replace"))) return skInsert;
  if (t.starts_with("update")) return skUpdate;
  if (t.starts_with("delete")) return skDelete;
  if (t.starts_with("grant") || t.starts_with("revoke") || t.starts_with("alter") ||
      t.starts_with("create") || t.starts_with("drop") || StartsWithWord(t, "set") ||
      (datasetRules && (StartsWithWord(t, "show") || t.starts_with("explain")))) {
    return skDDL;
  }
  if (t.starts_with("call")) return skCall;
  if (t.starts_with("start")) return skStartTransaction;
  if (t.starts_with("commit")) return skCommit;
  if (t.starts_with("rollback")) return skRollback;
  // Whatever matched nothing counts as a select, including empty text and, without the dataset
  // rules, "replace".
  return skSelect;
}

// Comment marks inside quotes are data and stay.
std::string XNR_StripBlockComments(std::string_view text) {
  if (text.find("/*") == std::string_view::npos) return std::string(text);
  std::string result;
  result.reserve(text.size());
  char quote = 0;  // the open quote character, or 0
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      result += c;
      if (c == quote) quote = 0;  // a doubled quote closes and reopens: it stays intact
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const auto end = text.find("*/", i + 2);
      // An unclosed comment swallows the rest of the text.
      if (end == std::string_view::npos) break;
      i = end + 1;
    } else {
      if (c == '\'' || c == '"' || c == '`') quote = c;
      result += c;
    }
  }
  return result;
}

}  // namespace quelmo
