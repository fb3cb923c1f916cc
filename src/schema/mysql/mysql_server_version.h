#pragma once

// The server version levels that the MySQL feature gates test.

#include <cstdint>
#include <string_view>

namespace quelmo {

enum class TMySQLServerVersion : std::uint8_t {
  Unknown = 0,
  V4 = 1,
  V41 = 2,
  V5 = 3,
  V51 = 4,
  V55 = 5,
  V56 = 6,
  V6 = 7,  // every later server, MariaDB included
};

// The level of a server version text ("10.11.19-MariaDB-0+deb12u1" gives V6): a text that
// starts with none of the old prefixes counts as the newest level.
TMySQLServerVersion ServerVersionLevel(std::string_view version_text);
// "UNKNOWN", "4", "4.1", "5", "5.1", "5.5", "5.6", "6".
std::string_view ServerVersionText(TMySQLServerVersion level);

}  // namespace quelmo
