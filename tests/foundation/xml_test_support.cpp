/*
 * Supplies a temporary folder and a way to make saving fail on purpose.
 * ExpectSaveFailsAndKeepsOldFile writes a file, sets up one kind of failure, runs the caller's
 * save function and then checks three things: that EFCreateError was raised, that the old file is
 * unchanged and that the folder holds no extra entries. File permissions, the file size limit and
 * the signal handler are changed only for the duration of the save.
 */
#include "xml_test_support.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "foundation/file_io.h"
#include "support/run_as_nobody.h"

namespace quelmo::xml_test {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  // mkdtemp replaces the six X characters in place, so the pattern must be a writable string and
  // holds the real path afterwards.
  std::string pattern = (fs::temp_directory_path() / "quelmo-xml-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code error;
  // A folder left without write permission could not be emptied, so the owner's rights come back
  // first. The error_code overloads keep the destructor from throwing.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(path_, error);
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Directory iteration has no fixed order, so names are sorted to compare with a literal list.
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<SaveFailure>& AllSaveFailures() {
  static const std::vector<SaveFailure> all{
      SaveFailure::kReadOnlyFolder, SaveFailure::kFileSizeLimit, SaveFailure::kTargetIsFolder,
      SaveFailure::kMissingFolder};
  return all;
}

const char* SaveFailureName(SaveFailure failure) {
  switch (failure) {
    case SaveFailure::kReadOnlyFolder:
      return "read-only folder";
    case SaveFailure::kFileSizeLimit:
      return "file size limit";
    case SaveFailure::kTargetIsFolder:
      return "target is a folder";
    case SaveFailure::kMissingFolder:
      return "missing folder";
  }
  return "?";
}

namespace {

constexpr const char* kOldContent = "old content";

// 0 when `save` raised EFCreateError, else a code saying what happened instead.
int RunSave(const std::function<void(const fs::path&)>& save, const fs::path& target) {
  try {
    save(target);
    return 1;
  } catch (const EFCreateError&) {
    return 0;
  } catch (...) {
    return 2;
  }
}

int RunWithFileSizeLimit(const std::function<void(const fs::path&)>& save, const fs::path& target) {
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit limit = old_limit;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
  // without special rights. The save must write more than 64 bytes to run into it.
  limit.rlim_cur = 64;
  // Writing past the limit sends SIGXFSZ, which would end the process by default. With the signal
  // ignored, the write fails with an error instead.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  int result = RunSave(save, target);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  return result;
}

}  // namespace

void ExpectSaveFailsAndKeepsOldFile(SaveFailure failure,
                                    const std::function<void(const fs::path&)>& save) {
  TempFolder temp;
  const fs::path folder = temp.path();
  const fs::path kept = folder / "kept.xml";
  WriteFileAtomically(kept, kOldContent);
  fs::path target = kept;
  int result = -1;
  switch (failure) {
    case SaveFailure::kReadOnlyFolder:
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
      // Permission bits do not stop root, so the save runs as another user and reports its outcome
      // as a number.
      result = test::RunAsUserNotRoot([&] { return RunSave(save, target); });
      fs::permissions(folder, fs::perms::owner_all);
      break;
    case SaveFailure::kFileSizeLimit:
      result = RunWithFileSizeLimit(save, target);
      break;
    case SaveFailure::kTargetIsFolder:
      target = folder / "sub";
      fs::create_directory(target);
      // The file inside shows whether the save emptied or replaced the folder that stands at its
      // target.
      WriteFileAtomically(target / "inner.txt", kOldContent);
      result = RunSave(save, target);
      EXPECT_EQ(ReadFileBytes(target / "inner.txt"), kOldContent);
      break;
    case SaveFailure::kMissingFolder:
      target = folder / "missing" / "kept.xml";
      result = RunSave(save, target);
      break;
  }
  EXPECT_EQ(result, 0) << "1: the save succeeded, 2: another exception, "
                       << test::kCannotBecomeNobody << ": could not become nobody, "
                       << test::kChildFailed << ": the child process failed";
  EXPECT_EQ(ReadFileBytes(kept), kOldContent);
  // The exact listing also catches a temporary file that a failed save left behind.
  std::vector<std::string> expected{"kept.xml"};
  if (failure == SaveFailure::kTargetIsFolder) expected.push_back("sub");
  EXPECT_EQ(FolderEntries(folder), expected);
}

}  // namespace quelmo::xml_test
