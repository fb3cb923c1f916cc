/*
 * Claims a free name with a hard link and only then drops the old one, so no separate check for a
 * free name can go stale, and makes private folders whose failures end in the same EFCreateError.
 */
#include "foundation/file_aside.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "foundation/file_io.h"

namespace quelmo {

namespace {

[[noreturn]] void RaiseCreateError(const std::filesystem::path& path, int error) {
  throw EFCreateError("Cannot create file \"" + path.string() + "\". " + std::strerror(error));
}

}  // namespace

std::filesystem::path MoveFileAside(const std::filesystem::path& path, std::string_view suffix) {
  const std::string base = path.string() + std::string(suffix);
  for (int number = 0;; ++number) {
    // For "a.ini" and ".bad" the tries are "a.ini.bad", "a.ini.bad.1", "a.ini.bad.2".
    const std::filesystem::path target =
        std::filesystem::path(number == 0 ? base : base + "." + std::to_string(number));
    // A hard link never replaces an existing name, as rename would.
    if (::link(path.c_str(), target.c_str()) == 0) {
      if (::unlink(path.c_str()) != 0) {
        // Saved first, since the unlink that takes the new name back may change errno.
        const int error = errno;
        ::unlink(target.c_str());
        RaiseCreateError(target, error);
      }
      return target;
    }
    // Only a taken name is worth another number; a missing source, for one, would fail for every
    // number and keep the loop going.
    if (errno != EEXIST) RaiseCreateError(target, errno);
  }
}

void EnsurePrivateFolder(const std::filesystem::path& folder) {
  std::error_code error;
  // A folder that already exists keeps its permissions.
  if (std::filesystem::is_directory(folder, error)) return;
  std::filesystem::create_directories(folder, error);
  if (!error) {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
  }
  if (error) {
    throw EFCreateError("Cannot create folder \"" + folder.string() + "\". " + error.message());
  }
}

}  // namespace quelmo
