// A 128-bit GUID: the identity of schema objects and registered databases.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelmo {

struct TGUID {
  std::array<std::uint8_t, 16> bytes{};

  friend bool operator==(const TGUID&, const TGUID&) = default;
  friend auto operator<=>(const TGUID&, const TGUID&) = default;
};

// A random (version 4) GUID.
TGUID CreateGUID();

// The all-zero GUID, "{00000000-0000-0000-0000-000000000000}".
TGUID GetEmptyGUID();
bool IsEmptyGUID(const TGUID& guid);

// The braced text form in capitals, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string GUIDToString(const TGUID& guid);

// Reads the braced form (braces optional, either case); nullopt for anything else.
std::optional<TGUID> StringToGUID(std::string_view text);

}  // namespace quelmo
