// The per-user data folder (registered databases, settings, keyword files, welcome page).
// The application sets it once at start; tests point it at a temporary folder. The engine
// only reads it.
#pragma once

#include <filesystem>

namespace quelmo {

// Sets the folder and creates it (with missing parents, the last level readable by the user
// alone). A folder that cannot be created is still set: reading and writing in it then fails
// with the file's own error, where the user sees it.
void SetDataFolder(const std::filesystem::path& folder);

// The folder last set; empty before SetDataFolder.
std::filesystem::path DataFolder();

}  // namespace quelmo
