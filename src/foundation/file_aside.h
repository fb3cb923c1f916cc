// Keeping a damaged file for the user instead of overwriting it.
#pragma once

#include <filesystem>
#include <string_view>

namespace quelmo {

// Renames `path` to `path` + `suffix`, or, when that name is taken, to the first free
// `path` + `suffix` + "." + 1, 2, ...; never replaces a file. Answers the new name. Raises
// EFCreateError when the file cannot be moved.
std::filesystem::path MoveFileAside(const std::filesystem::path& path, std::string_view suffix);

// Creates the folder (with missing parents) when it does not exist, the last level readable by
// the user alone. Raises EFCreateError when it cannot be created.
void EnsurePrivateFolder(const std::filesystem::path& folder);

}  // namespace quelmo
