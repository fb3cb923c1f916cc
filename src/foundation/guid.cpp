/*
 * Makes random GUIDs and converts them to and from braced text, where byte i is the i-th pair of
 * hex digits, so no group is byte-swapped in either direction.
 */
#include "foundation/guid.h"

#include <uuid/uuid.h>

namespace quelmo {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Offsets of the four dashes in the braced text; every other inner character is a hex digit.
constexpr bool IsDashPosition(std::size_t pos) {
  // The opening brace is position 0, so eight digits put the first dash at 9; each later one
  // follows four digits.
  return pos == 9 || pos == 14 || pos == 19 || pos == 24;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

TGUID TGUID::NewGUID() {
  uuid_t raw;
  uuid_generate_random(raw);
  TGUID guid;
  for (std::size_t i = 0; i < guid.bytes_.size(); ++i) guid.bytes_[i] = raw[i];
  return guid;
}

TGUID TGUID::FromString(std::string_view text) {
  auto fail = [&] {
    return EGUIDConvertError("'" + std::string(text) + "' is not a valid GUID value");
  };
  // 38 is two braces, four dashes and 32 digits. The size is tested first, so front() and back()
  // are never called on an empty text.
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') throw fail();
  TGUID guid;
  std::size_t byte = 0;
  for (std::size_t pos = 1; pos < 37;) {
    if (IsDashPosition(pos)) {
      if (text[pos] != '-') throw fail();
      ++pos;
      continue;
    }
    const int high = HexValue(text[pos]);
    // Groups have even lengths, so a pair never spans a dash in valid text, and pos + 1 is at most
    // 36. The 32 digits fill exactly 16 bytes.
    const int low = HexValue(text[pos + 1]);
    if (high < 0 || low < 0) throw fail();
    guid.bytes_[byte++] = static_cast<std::uint8_t>(high * 16 + low);
    pos += 2;
  }
  return guid;
}

bool TGUID::IsEmpty() const {
  for (std::uint8_t b : bytes_) {
    if (b != 0) return false;
  }
  return true;
}

std::string TGUID::ToString() const {
  std::string text = "{";
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    // These bytes open the second to fifth groups, giving 8-4-4-4-12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHexDigits[bytes_[i] >> 4];
    text += kHexDigits[bytes_[i] & 0x0F];
  }
  text += '}';
  return text;
}

}  // namespace quelmo
