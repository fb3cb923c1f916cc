/*
 * Answers small yes-or-no and lookup questions about strings and lists of lines, keeping no state
 * between calls.
 */
#include "foundation/text_helpers.h"

#include <algorithm>

#include "foundation/ascii_text.h"

namespace quelmo {

bool IsEmptyStr(std::string_view text, bool trim) {
  return (trim ? TrimBlanksAndControls(text) : text).empty();
}

bool IsAnsiChar(char32_t c) {
  return c < 256;
}

int IndexOfOrFirst(const std::vector<std::string>& list, std::string_view text) {
  auto found = std::find(list.begin(), list.end(), text);
  return found == list.end() ? 0 : static_cast<int>(found - list.begin());
}

bool IsStringsEmpty(const std::vector<std::string>& lines, bool trim) {
  // Joining is thus limited to nine lines; ten blank lines count as not empty even with `trim`.
  if (lines.size() > 9) return false;
  std::string text;
  // Without `trim` the added break counts as text: one empty line is not empty, no lines are.
  for (const auto& line : lines) text += line + "\n";
  return IsEmptyStr(text, trim);
}

bool IsQuotedWith(std::string_view text, char quote) {
  return text.size() >= 2 && text.front() == quote && text.back() == quote;
}

std::string StripQuotes(std::string_view text, char quote) {
  if (IsQuotedWith(text, quote)) text = text.substr(1, text.size() - 2);
  return std::string(text);
}

}  // namespace quelmo
