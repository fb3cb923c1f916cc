#pragma once

#include <cstdint>
#include <string_view>

namespace quelmo {

// The keyword file of each datasource kind (0..10): the file in the data folder that holds
// the dialect's keywords, reserved words and functions. Kinds outside the table give "".
std::string_view DatasourceKindKeywordFile(std::uint8_t kind);

}  // namespace quelmo
