#include "foundation/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/run_as_nobody.h"
#include "xml_test_support.h"

namespace quelmo {
namespace {

namespace fs = std::filesystem;
using namespace xml_test;

// A save through a symbolic link replaces the file it points to, in that file's folder, and
// leaves the link a link, however the link is written.
TEST(WriteFileAtomically, ASymbolicLinkKeepsPointingAtTheSavedFile) {
  struct Row {
    const char* what;
    fs::path link;    // relative to the folder
    fs::path target;  // what the link holds; relative ones count from the link's folder
    fs::path file;    // the file that gets the save, relative to the folder
  };
  TempFolder folder;
  const Row rows[] = {
      {"relative, into another folder", "links/settings.xml", "../data/settings.xml",
       "data/settings.xml"},
      {"absolute", "abs.xml", folder.path() / "data" / "abs-target.xml", "data/abs-target.xml"},
      {"a link to a link", "twice.xml", "links/settings.xml", "data/settings.xml"},
      {"dangling: the file is created", "new.xml", "data/new-target.xml", "data/new-target.xml"},
  };
  fs::create_directories(folder.path() / "links");
  fs::create_directories(folder.path() / "data");
  WriteFileAtomically(folder.path() / "data" / "settings.xml", "old");
  WriteFileAtomically(folder.path() / "data" / "abs-target.xml", "old");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path link = folder.path() / row.link;
    if (!fs::is_symlink(link)) fs::create_symlink(row.target, link);
    for (const char* content : {"first save", "second save"}) {
      WriteFileAtomically(link, content);
      EXPECT_TRUE(fs::is_symlink(link));
      EXPECT_EQ(ReadFileBytes(folder.path() / row.file), content);
    }
  }
  // No temporary file is left anywhere.
  EXPECT_EQ(FolderEntries(folder.path() / "data"),
            (std::vector<std::string>{"abs-target.xml", "new-target.xml", "settings.xml"}));
  EXPECT_EQ(FolderEntries(folder.path() / "links"), std::vector<std::string>{"settings.xml"});

  const fs::path loop = folder.path() / "loop.xml";
  fs::create_symlink("loop.xml", loop);
  EXPECT_THROW(WriteFileAtomically(loop, "x"), EFCreateError);
}

// A file its user may not write is refused as writing it in place would be, even though the
// folder would let the save replace it. Permissions do not bind root, so the save runs as
// "nobody".
TEST(WriteFileAtomically, AReadOnlyFileIsRefused) {
  TempFolder folder;
  const fs::path file = folder.path() / "readonly.xml";
  WriteFileAtomically(file, "old");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(folder.path(), fs::perms::all);  // anyone may add and rename files here
  auto save = [&file] {
    try {
      WriteFileAtomically(file, "new");
      return 1;
    } catch (const EFCreateError& e) {
      return std::string(e.what()).ends_with("Permission denied") ? 0 : 2;
    }
  };
  const int result = test::RunAsUserNotRoot(save);
  if (result == test::kCannotBecomeNobody)
    GTEST_SKIP() << "cannot run the save as a user who is not root";
  EXPECT_EQ(result, 0) << "1: the save succeeded, 2: another error";
  EXPECT_EQ(ReadFileBytes(file), "old");
  EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"readonly.xml"});
}

// A saved file keeps its owner, group and mode; root may give it any owner, so the case needs
// root.
TEST(WriteFileAtomically, TheSavedFileKeepsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file another user's ownership needs root";
  TempFolder folder;
  const fs::path file = folder.path() / "shared.xml";
  WriteFileAtomically(file, "old");
  ASSERT_EQ(::chown(file.c_str(), test::kNobody, test::kNobody), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  WriteFileAtomically(file, "new");
  struct stat saved {};
  ASSERT_EQ(::stat(file.c_str(), &saved), 0);
  EXPECT_EQ(saved.st_uid, test::kNobody);
  EXPECT_EQ(saved.st_gid, test::kNobody);
  EXPECT_EQ(saved.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFileBytes(file), "new");
}

// Names up to the longest a folder allows (255 bytes) are saved: the temporary name does not
// grow with the file name.
TEST(WriteFileAtomically, NamesUpToTheLongestAllowedAreSaved) {
  TempFolder folder;
  for (const std::size_t length : {1u, 247u, 248u, 255u}) {
    SCOPED_TRACE(length);
    const fs::path file = folder.path() / std::string(length, 'n');
    WriteFileAtomically(file, "old");
    WriteFileAtomically(file, "new");
    EXPECT_EQ(ReadFileBytes(file), "new");
    fs::remove(file);
  }
  EXPECT_TRUE(FolderEntries(folder.path()).empty());
  // One byte more is the system's own refusal.
  EXPECT_THROW(WriteFileAtomically(folder.path() / std::string(256, 'n'), "x"), EFCreateError);
}

}  // namespace
}  // namespace quelmo
