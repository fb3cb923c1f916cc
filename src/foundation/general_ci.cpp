/*
 * Looks up collation weights in a table of code point runs and compares two UTF-8 texts by walking
 * them in step, one code point from each at a time.
 */
#include "foundation/general_ci.h"

#include <algorithm>
#include <iterator>

#include "foundation/code_points.h"

namespace quelmo {

namespace {

struct TWeightRun {
  char32_t First;
  char32_t Last;
  char32_t Weight;  // of First
  char32_t Step;    // 0: the run weighs Weight throughout; 1: Weight + (c - First)
};

// Must stay sorted by First, as the binary search relies on it and then checks a single run.
constexpr TWeightRun kWeightRuns[] = {
#include "foundation/general_ci_weights.inc"
};

}  // namespace

char32_t GeneralCiWeight(char32_t c) {
  const auto run =
      std::upper_bound(std::begin(kWeightRuns), std::end(kWeightRuns), c,
                       [](char32_t code, const TWeightRun& r) { return code < r.First; });
  if (run == std::begin(kWeightRuns)) return c;
  const TWeightRun& found = *std::prev(run);
  if (c > found.Last) return c;
  // In a run with First 0x61, Weight 0x41 and Step 1, c = 0x63 weighs 0x41 + 2 = 0x43.
  return found.Weight + found.Step * (c - found.First);
}

bool GeneralCiSameText(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    std::size_t length_a = 0, length_b = 0;
    const char32_t ca = DecodeCodePoint(a, i, length_a);
    const char32_t cb = DecodeCodePoint(b, j, length_b);
    if (ca == kInvalidCodePoint || cb == kInvalidCodePoint) {
      // Malformed bytes have no weight and match only identical bytes.
      if (a.substr(i, length_a) != b.substr(j, length_b)) return false;
    } else if (GeneralCiWeight(ca) != GeneralCiWeight(cb)) {
      return false;
    }
    // A length of 0 still moves on one byte, so the loop ends.
    i += length_a > 0 ? length_a : 1;
    j += length_b > 0 ? length_b : 1;
  }
  return i == a.size() && j == b.size();
}

}  // namespace quelmo
