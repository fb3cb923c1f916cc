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

// What was there is no regular file (a folder, a FIFO, a device): nothing to set aside as
// damaged, and nothing a save may take the place of.
class ENotARegularFile : public EFOpenError {
 public:
  // "Cannot open file "<path>". <reason>"
  ENotARegularFile(const std::filesystem::path& path, std::string reason);
  // "It is a folder, not a regular file." and the like.
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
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

// A regular file open for reading, and nothing else. The open never waits (without O_NONBLOCK
// a FIFO holds it until a writer comes) and what was opened is what gets checked, so a file
// swapped for a FIFO or a folder after someone looked at it is refused all the same. Every
// file the program reads is opened through it. Closed when it goes.
class TRegularFile {
 public:
  enum class TLinks { kFollow, kRefuse };
  // Raises EFOpenError naming the file when it cannot be opened, ENotARegularFile when it is not
  // a regular file (a folder, a FIFO, a device, a socket). With kRefuse a symbolic link is
  // refused too.
  explicit TRegularFile(const std::filesystem::path& path, TLinks links = TLinks::kFollow);
  ~TRegularFile();
  TRegularFile(const TRegularFile&) = delete;
  TRegularFile& operator=(const TRegularFile&) = delete;

  int Descriptor() const { return fd_; }
  // The size when it was opened.
  std::uint64_t Size() const { return size_; }
  // Reads up to `count` bytes into `buffer`; fewer only at the end of the file. Raises
  // EFOpenError naming the file.
  std::size_t Read(char* buffer, std::size_t count);

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// For a path handed to a library that opens the file itself (the settings store, the client
// library's certificates): false when nothing is there; true when a regular file (or a link to
// one) is; raises ENotARegularFile for anything else, EFOpenError for one that cannot be opened.
bool RegularFileExists(const std::filesystem::path& path);

// Why a file of this mode is no regular file, as the end of a message: "It is a folder, not a
// regular file." and the like; empty for a regular file.
std::string NotARegularFileReason(unsigned mode);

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
// place would be, and so is anything there that is not a regular file (a folder, a FIFO, a
// device): it is left as it is. On any failure the temporary file is removed, the old file is
// left as it was, and EFCreateError is raised.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::optional<std::filesystem::perms> permissions = std::nullopt);

}  // namespace quelmo
