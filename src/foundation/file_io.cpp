#include "foundation/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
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

// The file a save replaces: the final target of a symbolic link (a relative target counts from
// the link's folder), so the link stays a link and the file it points to gets the save.
std::filesystem::path FollowLinks(const std::filesystem::path& path) {
  std::filesystem::path target = path;
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    if (hops == 40) ThrowCreateError(path, ELOOP);
    std::error_code error;
    const std::filesystem::path link = std::filesystem::read_symlink(target, error);
    if (error) ThrowCreateError(path, error.value());
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
}

// Gives the new file the owner and group of the file it replaces where the system allows; a
// group it cannot keep gets no rights, since another group's members would hold them.
mode_t KeepOwnership(int fd, const struct stat& old_file, mode_t mode) {
  if (old_file.st_uid == ::geteuid() && old_file.st_gid == ::getegid()) return mode;
  if (::fchown(fd, old_file.st_uid, old_file.st_gid) == 0) return mode;
  if (::fchown(fd, static_cast<uid_t>(-1), old_file.st_gid) == 0) return mode;
  struct stat new_file {};
  if (::fstat(fd, &new_file) == 0 && new_file.st_gid == old_file.st_gid) return mode;
  return mode & ~static_cast<mode_t>(S_IRWXG);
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

namespace {

[[noreturn]] void ThrowOpenError(const std::filesystem::path& path, const std::string& reason) {
  throw EFOpenError("Cannot open file \"" + path.string() + "\". " + reason);
}

[[noreturn]] void ThrowReadError(const std::filesystem::path& path, const std::string& reason) {
  throw EFOpenError("Cannot read file \"" + path.string() + "\". " + reason);
}

[[noreturn]] void ThrowLargerThan(const std::filesystem::path& path, std::uint64_t size,
                                  std::uint64_t max_bytes) {
  ThrowReadError(path, "It holds " + std::to_string(size) + " bytes, more than the " +
                           std::to_string(max_bytes) + " that may be read.");
}

}  // namespace

std::string NotARegularFileReason(unsigned mode) {
  const mode_t type = static_cast<mode_t>(mode);
  if (S_ISREG(type)) return {};
  if (S_ISDIR(type)) return "It is a folder, not a regular file.";
  if (S_ISFIFO(type)) return "It is a named pipe (FIFO), not a regular file.";
  if (S_ISCHR(type) || S_ISBLK(type)) return "It is a device, not a regular file.";
  if (S_ISSOCK(type)) return "It is a socket, not a regular file.";
  return "It is not a regular file.";
}

ENotARegularFile::ENotARegularFile(const std::filesystem::path& path, std::string reason)
    : EFOpenError("Cannot open file \"" + path.string() + "\". " + reason),
      reason_(std::move(reason)) {}

TRegularFile::TRegularFile(const std::filesystem::path& path, TLinks links) : path_(path) {
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  if (links == TLinks::kRefuse) flags |= O_NOFOLLOW;
  fd_ = ::open(path.c_str(), flags);
  if (fd_ < 0) ThrowOpenError(path, ErrorText(errno));
  struct stat info {};
  std::string reason;
  if (::fstat(fd_, &info) != 0) {
    reason = ErrorText(errno);
  } else if (!S_ISREG(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw ENotARegularFile(path, NotARegularFileReason(info.st_mode));
  } else if (::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK) != 0) {
    // Reads of a regular file never wait anyway; blocking again keeps later reads plain.
    reason = ErrorText(errno);
  }
  if (!reason.empty()) {
    ::close(fd_);
    fd_ = -1;
    ThrowOpenError(path, reason);
  }
  size_ = static_cast<std::uint64_t>(info.st_size);
}

TRegularFile::~TRegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t TRegularFile::Read(char* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(fd_, buffer + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowReadError(path_, ErrorText(errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool RegularFileExists(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) return false;
  TRegularFile file(path);
  return true;
}

void ThrowFileTooLargeForMemory(const std::filesystem::path& path) {
  ThrowReadError(path, "Not enough memory to hold it.");
}

std::string ReadFileBytes(const std::filesystem::path& path, std::uint64_t max_bytes) {
  TRegularFile file(path);
  if (file.Size() > max_bytes) ThrowLargerThan(path, file.Size(), max_bytes);
  return ReadingFile(path, [&] {
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(file.Size()));
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    // A file that grew since it was measured is read to its end all the same; the probe keeps
    // the usual case (it did not) from growing the buffer.
    char more[16 * 1024];
    for (std::size_t got; (got = file.Read(more, sizeof more)) > 0;) {
      if (bytes.size() + got > max_bytes) ThrowLargerThan(path, bytes.size() + got, max_bytes);
      bytes.append(more, got);
    }
    return bytes;
  });
}

std::string ReadFileHead(const std::filesystem::path& path, std::size_t count) {
  TRegularFile file(path);
  std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(count, file.Size())), '\0');
  head.resize(file.Read(head.data(), head.size()));
  return head;
}

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::optional<std::filesystem::perms> permissions) {
  const std::filesystem::path target = FollowLinks(path);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  struct stat old_file {};
  const bool replacing = ::stat(target.c_str(), &old_file) == 0;
  // A rename would take the place of a FIFO or a device (or of an empty folder) and lose it, or
  // fail only after the work is done: anything but a regular file is refused up front.
  if (replacing && !S_ISREG(old_file.st_mode))
    throw EFCreateError("Cannot create file \"" + path.string() + "\". " +
                        NotARegularFileReason(old_file.st_mode));
  // The rename needs only the folder's permission: refuse what writing the file in place would.
  if (replacing && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    ThrowCreateError(path, errno);

  // A short name, so a file name near the longest the folder allows still gets one.
  std::string pattern = (folder / ".quelmo-save-XXXXXX").string();
  std::vector<char> temp_name(pattern.begin(), pattern.end());
  temp_name.push_back('\0');
  int fd = ::mkostemp(temp_name.data(), O_CLOEXEC);
  if (fd < 0) ThrowCreateError(path, errno);

  mode_t mode = 0666 & ~CurrentUmask();
  if (replacing && S_ISREG(old_file.st_mode)) mode = old_file.st_mode & 07777;
  if (permissions) mode = static_cast<mode_t>(*permissions) & 07777;
  if (replacing) mode = KeepOwnership(fd, old_file, mode);

  int error = 0;
  if (!WriteAll(fd, bytes)) error = errno;
  if (!error && ::fchmod(fd, mode) != 0) error = errno;
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && ::rename(temp_name.data(), target.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temp_name.data());
    ThrowCreateError(path, error);
  }
  SyncFolder(folder);
}

}  // namespace quelmo
