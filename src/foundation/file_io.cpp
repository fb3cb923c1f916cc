#include "foundation/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace quelmo {

namespace {

std::string ErrorText(int error) {
  return std::strerror(error);
}

[[noreturn]] void ThrowCreateError(const std::filesystem::path& path, int error) {
  throw EFCreateError("Cannot create file \"" + path.string() + "\". " + ErrorText(error));
}

mode_t CurrentUmask() {
  // umask can only be read by setting it; put it straight back.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

mode_t ModeForReplacement(const std::filesystem::path& path,
                          std::optional<std::filesystem::perms> permissions) {
  if (permissions) return static_cast<mode_t>(*permissions) & 07777;
  struct stat old_file {};
  if (::stat(path.c_str(), &old_file) == 0 && S_ISREG(old_file.st_mode))
    return old_file.st_mode & 07777;
  return 0666 & ~CurrentUmask();
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

void SyncFolder(const std::filesystem::path& folder) {
  // Makes the rename itself durable; a folder that cannot be synced is no reason to fail.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error))
    throw EFOpenError("Cannot open file \"" + path.string() + "\". " + ErrorText(EISDIR));
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EFOpenError("Cannot open file \"" + path.string() + "\". " + ErrorText(errno));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw EFOpenError("Cannot open file \"" + path.string() + "\". " + ErrorText(EIO));
  return std::move(bytes).str();
}

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::optional<std::filesystem::perms> permissions) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  // Renaming over a folder would fail only after the work is done, or, for an empty folder,
  // succeed and lose it: refuse up front.
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) ThrowCreateError(path, EISDIR);

  std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  std::vector<char> temp_name(pattern.begin(), pattern.end());
  temp_name.push_back('\0');
  int fd = ::mkostemp(temp_name.data(), O_CLOEXEC);
  if (fd < 0) ThrowCreateError(path, errno);

  int error = 0;
  if (!WriteAll(fd, bytes)) error = errno;
  if (!error && ::fchmod(fd, ModeForReplacement(path, permissions)) != 0) error = errno;
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && ::rename(temp_name.data(), path.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temp_name.data());
    ThrowCreateError(path, error);
  }
  SyncFolder(folder);
}

}  // namespace quelmo
