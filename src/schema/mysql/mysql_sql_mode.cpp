/*
 * Takes an sql_mode text apart, tests it for modes and rewrites it. The questions about a mode
 * walk the text in place through AnySqlModeName and stop at the first hit; the rewriting functions
 * collect the names, change that list and join it again.
 */
#include "schema/mysql/mysql_sql_mode.h"

#include <algorithm>
#include <array>

#include "foundation/ascii_text.h"

namespace quelmo {

namespace {

constexpr std::array<std::string_view, 2> kStrictModes{"STRICT_TRANS_TABLES", "STRICT_ALL_TABLES"};

bool IsStrictModeName(std::string_view name) {
  return std::ranges::any_of(kStrictModes,
                             [&](std::string_view strict) { return SameTextAscii(name, strict); });
}

// Calls `found` with each name in order until it answers true; whether one did. Walks the text
// in place: conditions ask for modes at every evaluation.
template <typename Found>
bool AnySqlModeName(std::string_view sql_mode, const Found& found) {
  std::size_t start = 0;
  // The last name sets end to size(), so start becomes size() + 1 and the loop ends. "A, ,B"
  // yields A and B, as the blank name is skipped.
  while (start <= sql_mode.size()) {
    std::size_t end = sql_mode.find(',', start);
    if (end == std::string_view::npos) end = sql_mode.size();
    const std::string_view name = TrimBlanks(sql_mode.substr(start, end - start));
    if (!name.empty() && found(name)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

// The views point into the caller's text, which must outlive them.
std::vector<std::string_view> SqlModeNames(std::string_view sql_mode) {
  std::vector<std::string_view> names;
  AnySqlModeName(sql_mode, [&](std::string_view name) {
    names.push_back(name);
    // Answering false keeps the walk going to the last name.
    return false;
  });
  return names;
}

std::string JoinSqlModeNames(const std::vector<std::string_view>& names) {
  std::string joined;
  for (const std::string_view name : names) {
    if (!joined.empty()) joined += ',';
    joined += name;
  }
  return joined;
}

bool SqlModeHas(std::string_view sql_mode, std::string_view mode) {
  // ANSI counts just when ANSI_QUOTES is asked for: "ANSI" has ANSI_QUOTES, but "ANSI_QUOTES" does
  // not have ANSI.
  const bool ansi_counts = SameTextAscii(mode, "ANSI_QUOTES");
  return AnySqlModeName(sql_mode, [&](std::string_view name) {
    return SameTextAscii(name, mode) || (ansi_counts && SameTextAscii(name, "ANSI"));
  });
}

bool IsStrictSqlMode(std::string_view sql_mode) {
  return AnySqlModeName(sql_mode, IsStrictModeName);
}

std::string WithoutStrictSqlModes(std::string_view sql_mode) {
  std::vector<std::string_view> names = SqlModeNames(sql_mode);
  std::erase_if(names, IsStrictModeName);
  return JoinSqlModeNames(names);
}

std::string SettableSqlMode(std::string_view shown) {
  std::vector<std::string_view> names = SqlModeNames(shown);
  for (std::string_view& name : names) {
    // The view may point to this literal because a literal lives as long as the program.
    if (SameTextAscii(name, "INVALID_DATES")) name = "ALLOW_INVALID_DATES";
  }
  return JoinSqlModeNames(names);
}

}  // namespace quelmo
