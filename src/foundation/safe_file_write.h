// Writing a file so that a failure never leaves it half written: the bytes go to a temporary
// file in the same folder, which is flushed to disk and then renamed over the old file.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace quelmo {

class EFileWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `mode` is used for a new file; an existing file keeps its permissions.
void WriteFileSafely(const std::filesystem::path& file_name, std::string_view bytes,
                     unsigned mode = 0644);

}  // namespace quelmo
