// Test support for files: temporary folders and saves made to fail.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo::xml_test {

// A fresh folder, removed with its content at the end of the scope.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The names in the folder, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

enum class SaveFailure { kReadOnlyFolder, kFileSizeLimit, kTargetIsFolder, kMissingFolder };
const std::vector<SaveFailure>& AllSaveFailures();
const char* SaveFailureName(SaveFailure failure);

// Prepares a folder holding "kept.xml" with known content, sets up `failure`, calls `save` with
// the path to write, and expects it to raise EFCreateError and to leave the folder as it was.
// The read-only folder needs a user that folder permissions apply to: as root the save runs in
// a child process that has become "nobody".
void ExpectSaveFailsAndKeepsOldFile(SaveFailure failure,
                                    const std::function<void(const std::filesystem::path&)>& save);

}  // namespace quelmo::xml_test
