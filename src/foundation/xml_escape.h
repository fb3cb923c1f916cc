// The escapes of attribute values in the program's XML files. Decoding an encoded text gives
// exactly the text that was encoded; other entities are left as they stand, as older files
// expect.
#pragma once

#include <string>
#include <string_view>

namespace quelmo {

// "&" -> "&amp;", '"' -> "&quot;", LF -> "&#010;", CR -> "&#013;", "<" -> "&lt;", ">" -> "&gt;".
std::string XMLEncode(std::string_view text);

// The reverse of XMLEncode.
std::string XMLDecode(std::string_view text);

}  // namespace quelmo
