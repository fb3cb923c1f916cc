// Small tests on texts and string lists used across the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo {

// The text is empty, after trimming blanks and control characters when `trim` is set.
bool IsEmptyStr(std::string_view text, bool trim);

// The character's code is below 256.
bool IsAnsiChar(char32_t c);

// The index of `text` in `list`, 0 (not -1) when absent.
int IndexOfOrFirst(const std::vector<std::string>& list, std::string_view text);

// False for more than 9 lines (a long text is never taken for empty); otherwise IsEmptyStr of
// the lines joined as one text, each followed by a line break.
bool IsStringsEmpty(const std::vector<std::string>& lines, bool trim);

// At least 2 characters, starting and ending with `quote`.
bool IsQuotedWith(std::string_view text, char quote);

// Without the first and last character when IsQuotedWith; otherwise unchanged.
std::string StripQuotes(std::string_view text, char quote);

// How many entries have a kind (0..7) in `kinds`, a bit set where bit k stands for kind k.
// Kinds above 7 are never counted. `kind_of` gives an entry's kind.
template <class List, class KindOf>
int CountItemsOfKinds(const List& list, std::uint8_t kinds, KindOf kind_of) {
  int count = 0;
  for (const auto& entry : list) {
    unsigned kind = static_cast<unsigned>(kind_of(entry));
    if (kind <= 7 && (kinds & (1u << kind))) ++count;
  }
  return count;
}

}  // namespace quelmo
