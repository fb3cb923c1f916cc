/*
 * Folds, compares and trims text byte by byte with the character tests of the header. Folding
 * never changes a length, so the comparisons can check sizes first. The trims return views into
 * the caller's text, which must outlive them.
 */
#include "foundation/ascii_text.h"

#include <algorithm>

namespace quelmo {

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), AsciiUpper);
  return upper;
}

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
  return lower;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  // The size check must come first, because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiUpper(x) == AsciiUpper(y);
         });
}

bool StartsWithAscii(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

namespace {

// Text made up of trimmed characters alone is used up by the first loop and ends empty.
template <class Trimmed>
std::string_view TrimIf(std::string_view text, Trimmed trimmed) {
  while (!text.empty() && trimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && trimmed(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  return TrimIf(text, IsBlankChar);
}

std::string_view TrimBlanksAndControls(std::string_view text) {
  return TrimIf(text, IsBlankOrControl);
}

}  // namespace quelmo
