// Whole-file reading and crash-safe replacing of files. Every file the program writes goes
// through WriteFileAtomically, so a failed or interrupted save never leaves a half-written file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo {

// A file could not be read: "Cannot open file "<path>". <reason>" when it could not be opened
// (or is not a regular file), "Cannot read file "<path>". <reason>" when it could not be read
// whole.
class EFOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file could not be written: "Cannot create file "<path>". <reason>".
class EFCreateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The lines of a text: CR LF, a lone LF and a lone CR each end a line; a line break at the very
// end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);
// The lines joined by line feeds (none after the last): line i of the list is line i + 1 of
// the text.
std::string JoinLines(const std::vector<std::string>& lines);

inline constexpr std::uint64_t kNoFileSizeLimit = std::numeric_limits<std::uint64_t>::max();

// The whole file's bytes as they are, never fewer. Only a regular file (or a link to one) is
// read: a FIFO would hold the caller until a writer comes, a device like /dev/zero never ends.
// A file larger than `max_bytes`, or one there is not enough memory for, is refused.
// Raises EFOpenError, naming the file.
std::string ReadFileBytes(const std::filesystem::path& path,
                          std::uint64_t max_bytes = kNoFileSizeLimit);
// The first `count` bytes of a regular file (all of a shorter one). Raises EFOpenError.
std::string ReadFileHead(const std::filesystem::path& path, std::size_t count);

// "Cannot read file "<path>". Not enough memory to hold it."
[[noreturn]] void ThrowFileTooLargeForMemory(const std::filesystem::path& path);

// Runs `read`, which reads the file at `path` and works on its bytes: running out of memory
// anywhere in it fails as that file's read (EFOpenError naming it), so a caller never takes a
// bare std::bad_alloc, or a part of the file, for the file.
template <typename Read>
auto ReadingFile(const std::filesystem::path& path, Read&& read) -> decltype(read()) {
  try {
    return read();
  } catch (const std::bad_alloc&) {
    ThrowFileTooLargeForMemory(path);
  } catch (const std::length_error&) {
    ThrowFileTooLargeForMemory(path);
  }
}

// Writes the bytes to a temporary file in the same folder, flushes it to disk and renames it
// over `path`. The new file gets `permissions` when given, else the mode of the file it replaces,
// else the usual mode for new files (0666 less the umask); it keeps the owner and group of the
// file it replaces where the system allows. A symbolic link stays: the file it points to is
// replaced, in that file's folder. A file the user may not write is refused, as writing it in
// place would be. On any failure the temporary file is removed, the old file is left as it was,
// and EFCreateError is raised.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::optional<std::filesystem::perms> permissions = std::nullopt);

}  // namespace quelmo
