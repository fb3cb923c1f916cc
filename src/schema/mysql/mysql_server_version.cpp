/*
 * Turns a server's version text into a level that feature checks can compare, and a level into its
 * short text.
 */
#include "schema/mysql/mysql_server_version.h"

#include <array>
#include <utility>

#include "foundation/ascii_text.h"

namespace quelmo {

TMySQLServerVersion ServerVersionLevel(std::string_view version_text) {
  using V = TMySQLServerVersion;
  static constexpr std::array<std::pair<std::string_view, V>, 7> kPrefixes = {{
      {"4.0.", V::V4},
      {"4.1.", V::V41},
      {"5.0.", V::V5},
      {"5.1.", V::V51},
      {"5.2.", V::V51},
      {"5.5.", V::V55},
      {"5.6.", V::V56},
  }};
  // The prefixes end in a dot, so "5.1." does not match "5.10.2"; "5.7.44" matches none and gives
  // V6.
  for (const auto& [prefix, level] : kPrefixes) {
    if (StartsWithAscii(version_text, prefix)) return level;
  }
  return V::V6;
}

std::string_view ServerVersionText(TMySQLServerVersion level) {
  static constexpr std::array<std::string_view, 8> kTexts = {"UNKNOWN", "4",   "4.1", "5",
                                                             "5.1",     "5.5", "5.6", "6"};
  // The level is the index, so kTexts must keep the order of the enum.
  const auto index = static_cast<std::size_t>(level);
  return index < kTexts.size() ? kTexts[index] : kTexts[0];
}

}  // namespace quelmo
