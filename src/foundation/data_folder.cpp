/*
 * Keeps one process-wide folder path behind a mutex, stored by one function and handed out as a
 * copy by the other.
 */
#include "foundation/data_folder.h"

#include <mutex>

namespace quelmo {

namespace {

std::mutex g_mutex;
std::filesystem::path g_data_folder;

}  // namespace

void SetDataFolder(const std::filesystem::path& folder) {
  std::error_code ignored;
  if (!std::filesystem::exists(folder, ignored)) {
    std::filesystem::create_directories(folder, ignored);
    // Reached only for a folder that was missing, so an existing one keeps its permissions.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ignored);
  }
  std::lock_guard lock(g_mutex);
  g_data_folder = folder;
}

std::filesystem::path DataFolder() {
  std::lock_guard lock(g_mutex);
  return g_data_folder;
}

}  // namespace quelmo
