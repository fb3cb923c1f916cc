#include "foundation/xml_escape.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quelmo {

namespace {

// The escapes of both directions. Decoding is one pass over the text: none of the replacements
// produces an "&", so this gives the same result as replacing the entities one after the other
// with "&amp;" last.
constexpr std::array<std::pair<std::string_view, char>, 6> kEntities{{
    {"&amp;", '&'},
    {"&quot;", '"'},
    {"&#010;", '\n'},
    {"&#013;", '\r'},
    {"&lt;", '<'},
    {"&gt;", '>'},
}};

}  // namespace

std::string XMLEncode(std::string_view text) {
  std::string encoded;
  encoded.reserve(text.size());
  for (char c : text) {
    const auto entity = std::find_if(kEntities.begin(), kEntities.end(),
                                     [c](const auto& entry) { return entry.second == c; });
    if (entity != kEntities.end()) {
      encoded += entity->first;
    } else {
      encoded += c;
    }
  }
  return encoded;
}

std::string XMLDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [entity, character] : kEntities) {
        if (text.substr(i).starts_with(entity)) {
          decoded += character;
          i += entity.size() - 1;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) decoded += text[i];
  }
  return decoded;
}

}  // namespace quelmo
