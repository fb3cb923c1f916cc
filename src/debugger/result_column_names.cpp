#include "debugger/result_column_names.h"

#include <algorithm>
#include <string>
#include <vector>

#include "debugger/debug_text.h"
#include "foundation/ascii_text.h"
#include "foundation/code_points.h"
#include "foundation/token_string.h"
#include "foundation/tokenizer.h"

namespace quelmo {

namespace {

// The server cuts an item's name at this many characters.
constexpr std::size_t kMaxColumnNameLength = 255;

struct TSelectItem {
  int First = 0;  // token indexes, inclusive
  int Last = 0;
};

bool EndsSelectList(const TTokenString& tokens, int i) {
  return tokens[i].Kind() == TokenKind::Word &&
         tokens.IsTokenOneOf(i, {"FROM", "INTO", "WHERE", "GROUP", "HAVING", "ORDER", "LIMIT",
                                 "UNION", "EXCEPT", "INTERSECT", "WINDOW", "FOR", "LOCK"});
}

// The items of the outermost SELECT's list; empty when there is no such list.
std::vector<TSelectItem> SelectItems(const TTokenString& tokens) {
  std::vector<TSelectItem> items;
  int depth = 0;
  int base = -1;
  int i = 0;
  for (; i < tokens.Count() && base < 0; ++i) {
    if (tokens.IsTokenValue(i, "(")) ++depth;
    if (tokens.IsTokenValue(i, ")")) --depth;
    // The statement's own SELECT: after its leading brackets, outside a WITH's definitions.
    if (tokens.IsTokenValue(i, "SELECT") &&
        (depth == i || (tokens.IsTokenValue(0, "WITH") && depth == 0))) {
      base = depth;
    }
  }
  if (base < 0) return items;
  while (i < tokens.Count() &&
         tokens.IsTokenOneOf(i, {"ALL", "DISTINCT", "DISTINCTROW", "HIGH_PRIORITY", "STRAIGHT_JOIN",
                                 "SQL_SMALL_RESULT", "SQL_BIG_RESULT", "SQL_BUFFER_RESULT",
                                 "SQL_CACHE", "SQL_NO_CACHE", "SQL_CALC_FOUND_ROWS"})) {
    ++i;
  }
  int first = i;
  for (; i < tokens.Count(); ++i) {
    if (tokens.IsTokenValue(i, "(")) ++depth;
    if (tokens.IsTokenValue(i, ")") && --depth < base) break;
    if (depth > base) continue;
    if (EndsSelectList(tokens, i)) break;
    if (tokens.IsTokenValue(i, ",")) {
      items.push_back({first, i - 1});
      first = i + 1;
    }
  }
  items.push_back({first, i - 1});
  return items;
}

std::string CutName(std::string_view name) {
  std::size_t characters = 0;
  for (std::size_t pos = 0; pos < name.size(); ++characters) {
    if (characters == kMaxColumnNameLength) return std::string(name.substr(0, pos));
    std::size_t length = 1;
    DecodeCodePoint(name, pos, length);
    pos += std::max<std::size_t>(length, 1);
  }
  return std::string(name);
}

// The counters and session variables the engine answers itself are written in as numbers,
// so such an item's column, too, needs the name the server gives the text as written.
bool IsEngineValue(const TTokenString& tokens, int i) {
  const TToken& token = tokens[i];
  if (token.Kind() != TokenKind::Word) return false;
  if (token.GetValue().starts_with("@@")) return true;
  return tokens.IsTokenOneOf(i, {"ROW_COUNT", "FOUND_ROWS"}) && i + 1 < tokens.Count() &&
         tokens.IsTokenValue(i + 1, "(");
}

bool MayHoldEngineValue(std::string_view text) {
  const std::string upper = UpperAscii(text);
  return upper.find("@@") != std::string::npos || upper.find("ROW_COUNT") != std::string::npos ||
         upper.find("FOUND_ROWS") != std::string::npos;
}

}  // namespace

void NameColumnsAsWritten(std::string_view text, std::span<const TVariableReference> references,
                          TDebugResultSet& set) {
  if (references.empty() && !MayHoldEngineValue(text)) return;
  const auto tokenizer = TDebugRoutines::GetRoutinesClass().CreateTokenizer(std::string(text));
  const TTokenString tokens(*tokenizer, tsoSkipWhiteSpace | tsoSkipComments);
  const std::vector<TSelectItem> items = SelectItems(tokens);
  auto is_star = [&](const TSelectItem& item) { return tokens.IsTokenValue(item.Last, "*"); };
  auto name = [&](const TSelectItem& item, std::string& column) {
    bool engine_value = false;
    for (int i = item.First; i <= item.Last; ++i)
      engine_value = engine_value || IsEngineValue(tokens, i);
    // A bare name the server names itself; a bare @@x too, but for the engine's number.
    if (item.Last <= item.First && !engine_value) return;
    const std::size_t begin = static_cast<std::size_t>(tokens[item.First].Position());
    const TToken& last = tokens[item.Last];
    const std::size_t end = static_cast<std::size_t>(last.Position()) + last.GetValue().size();
    const bool rewritten = engine_value || std::any_of(references.begin(), references.end(),
                                                       [&](const TVariableReference& r) {
                                                         return r.Begin >= begin && r.End <= end;
                                                       });
    if (!rewritten) return;
    // With an alias the server's name is the alias, the item's last token.
    const std::string& alias = last.GetValue();
    if (column == (alias.starts_with('`') ? DequoteIfEnclosed(alias, '`') : DequoteText(alias))) {
      return;
    }
    column = CutName(text.substr(begin, end - begin));
  };
  // A `*` stands for any number of columns: the items before the first one match the first
  // columns, those after the last one the last columns.
  std::size_t front = 0;
  while (front < items.size() && front < set.ColumnNames.size() && !is_star(items[front])) {
    name(items[front], set.ColumnNames[front]);
    ++front;
  }
  if (front == items.size()) return;
  for (std::size_t back = 1; back <= items.size() - front && back <= set.ColumnNames.size() - front;
       ++back) {
    const TSelectItem& item = items[items.size() - back];
    if (is_star(item)) break;
    name(item, set.ColumnNames[set.ColumnNames.size() - back]);
  }
}

}  // namespace quelmo
