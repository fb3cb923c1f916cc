#include "foundation/guid.h"

#include <uuid/uuid.h>

namespace quelmo {

TGUID CreateGUID() {
  TGUID guid;
  uuid_generate_random(guid.bytes.data());
  return guid;
}

TGUID GetEmptyGUID() {
  return TGUID{};
}

bool IsEmptyGUID(const TGUID& guid) {
  return guid == GetEmptyGUID();
}

std::string GUIDToString(const TGUID& guid) {
  char text[37];
  uuid_unparse_upper(guid.bytes.data(), text);
  return "{" + std::string(text) + "}";
}

std::optional<TGUID> StringToGUID(std::string_view text) {
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
    text = text.substr(1, 36);
  }
  if (text.size() != 36) return std::nullopt;
  std::string plain(text);
  TGUID guid;
  if (uuid_parse(plain.c_str(), guid.bytes.data()) != 0) return std::nullopt;
  return guid;
}

}  // namespace quelmo
