/*
 * Writes the bytes to a mkstemp file beside the target, sets its mode, flushes it and renames it
 * over the target, so the path holds either the old content or the new. Once the temporary file
 * exists, a failing step unlinks it before EFileWriteError is thrown.
 */
#include "foundation/safe_file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace quelmo {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& file_name, int error) {
  throw EFileWriteError("Cannot write file \"" + file_name.string() +
                        "\": " + std::strerror(error));
}

}  // namespace

void WriteFileSafely(const std::filesystem::path& file_name, std::string_view bytes,
                     unsigned mode) {
  struct stat existing {};
  if (::stat(file_name.c_str(), &existing) == 0) mode = existing.st_mode & 07777;

  std::string temp = file_name.string() + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) Fail(file_name, errno);
  // The caller's errno arrives by value, so close and unlink cannot overwrite it before Fail
  // reports it.
  auto give_up = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    Fail(file_name, error);
  };
  // mkstemp creates the file with owner-only access, so the mode is set explicitly.
  if (::fchmod(fd, mode) != 0) give_up(errno);
  for (size_t written = 0; written < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      give_up(errno);
    }
    written += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) give_up(errno);
  if (::close(fd) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    Fail(file_name, error);
  }
  if (::rename(temp.c_str(), file_name.c_str()) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    Fail(file_name, error);
  }
}

}  // namespace quelmo
