#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quelmo {

// A 128-bit identity for schema objects and registered databases. The bytes are kept in the
// order of the text form, so the text round-trips exactly. New values are random (version 4).
class TGUID {
 public:
  TGUID() = default;  // the empty (all zero) GUID

  static TGUID NewGUID();
  // The braced text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; upper- or lower-case hex.
  // Anything else raises EGUIDConvertError.
  static TGUID FromString(std::string_view text);

  bool IsEmpty() const;
  std::string ToString() const;  // braced, upper-case hex

  const std::array<std::uint8_t, 16>& Bytes() const { return bytes_; }
  friend bool operator==(const TGUID&, const TGUID&) = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

// The all-zero GUID, "{00000000-0000-0000-0000-000000000000}": the identity of an object that
// has none yet.
inline TGUID GetEmptyGUID() {
  return TGUID();
}
inline bool IsEmptyGUID(const TGUID& guid) {
  return guid.IsEmpty();
}

class EGUIDConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace quelmo
