/*
 * Checks how start-up prepares the per-user data and documents folders, fills the data folder with
 * shipped files and tracks the last used folder. Tests that touch the disk create a
 * ScopedUserFolders first, then call InitDataFolders, which settles the path that CopyShippedFiles
 * copies into. The data folder and the last used folder are program-wide state, so they carry over
 * from one call to the next until they are set again.
 */
#include "app/base/edition_specific.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

#include "foundation/data_folder.h"
#include "foundation/file_io.h"
#include "user_folders.h"

namespace quelmo {
namespace {

using app_test::ScopedUserFolders;
using app_test::StagedShareFolder;

std::filesystem::path Path(const QString& text) {
  return std::filesystem::path(text.toStdString());
}

TEST(EditionFolders, FirstStartMakesFoldersAndCopiesLaterStartsChangeNothing) {
  ScopedUserFolders user;
  InitDataFolders();
  // The trailing slash is part of the path, and the checks below append file names straight to it.
  const QString data = user.Home() + "/.local/share/Quelmo for MySQL/";
  EXPECT_EQ(DataFolderPath(), data);
  EXPECT_EQ(DataFolder(), Path(data));
  EXPECT_TRUE(DocumentsFolder().startsWith(user.Home() + "/"));
  EXPECT_TRUE(DocumentsFolder().endsWith("/Quelmo for MySQL/"));
  EXPECT_TRUE(QFileInfo(DocumentsFolder()).isDir());
  EXPECT_EQ(GetLastUsedFolder(), DocumentsFolder());
  // Exactly owner_all (0700): group and others get no access to the user's data.
  EXPECT_EQ(std::filesystem::status(Path(data)).permissions(), std::filesystem::perms::owner_all);

  EXPECT_TRUE(CopyShippedFiles(StagedShareFolder()).isEmpty());
  for (const char* name : {"kw_mysql.txt", "kw_sql.txt"})
    EXPECT_EQ(ReadFileBytes(Path(data + name)),
              ReadFileBytes(Path(StagedShareFolder() + "/" + name)))
        << name;
  // The bundle is read where it is, and the demo database is the demo server's: never copied.
  EXPECT_FALSE(QFile::exists(data + "quelmo_res.rcc"));
  ASSERT_TRUE(QFile::exists(StagedShareFolder() + "/demo/demo.sql"));
  EXPECT_FALSE(QFile::exists(data + "demo"));

  // The user's own changes to a copy survive the next start.
  WriteFileAtomically(Path(data + "kw_sql.txt"), "edited");
  // Moves the last used folder away, so the final check proves that InitDataFolders sets it back
  // to the documents folder.
  SetLastUsedFolder("/elsewhere/script.sql");
  InitDataFolders();
  EXPECT_TRUE(CopyShippedFiles(StagedShareFolder()).isEmpty());
  EXPECT_EQ(ReadFileBytes(Path(data + "kw_sql.txt")), "edited");
  EXPECT_EQ(DataFolderPath(), data);
  EXPECT_EQ(GetLastUsedFolder(), DocumentsFolder());
}

TEST(EditionFolders, XdgDataHomeCountsOnlyWhenAbsolute) {
  struct Case {
    const char* xdg_data_home;  // one starting with "/" is put under the test's root
    const char* expected;       // under the root
  };
  const Case cases[] = {
      {"/xdg", "/xdg/Quelmo for MySQL/"},
      {"relative/share", "/home/.local/share/Quelmo for MySQL/"},
      {"", "/home/.local/share/Quelmo for MySQL/"},
  };
  for (const Case& c : cases) {
    ScopedUserFolders user;
    // An absolute value has to lie under this case's own root, which is known only at run time.
    // The relative and empty ones are passed on unchanged and must lead to the default below HOME.
    const QString value = QString(c.xdg_data_home).startsWith('/') ? user.Root() + c.xdg_data_home
                                                                   : QString(c.xdg_data_home);
    user.Set("XDG_DATA_HOME", value.toUtf8());
    InitDataFolders();
    EXPECT_EQ(DataFolderPath(), user.Root() + c.expected) << c.xdg_data_home;
  }
}

TEST(EditionFolders, NoAbsoluteFolderOrAnUnmakeableOneStopsStartUp) {
  {
    // Neither variable gives an absolute folder here, so there is nothing to fall back on and
    // start-up must fail.
    ScopedUserFolders user;
    user.Set("HOME", QByteArray());
    user.Set("XDG_DATA_HOME", "relative");
    EXPECT_THROW(InitDataFolders(), EDataFolderError);
  }
  {
    ScopedUserFolders user;
    user.Set("HOME", "home/relative");
    EXPECT_THROW(InitDataFolders(), EDataFolderError);
  }
  {
    ScopedUserFolders user;
    // A file where the data folder should be.
    QDir().mkpath(user.Home() + "/.local/share");
    // A file in the folder's place makes creation fail even for root, which a permission-based
    // obstacle would not.
    WriteFileAtomically(Path(user.Home() + "/.local/share/Quelmo for MySQL"), "x");
    try {
      InitDataFolders();
      ADD_FAILURE() << "no error";
    } catch (const EDataFolderError& error) {
      // The message has to name the folder, so that the user can tell what stands in the way.
      EXPECT_NE(std::string(error.what()).find("Quelmo for MySQL"), std::string::npos);
    }
  }
}

TEST(EditionFolders, ShippedSubfoldersAreCopiedAndAMissingShareIsReported) {
  ScopedUserFolders user;
  InitDataFolders();
  const QString shipped = user.Root() + "/shipped";
  QDir().mkpath(shipped + "/Welcome");
  WriteFileAtomically(Path(shipped + "/Welcome/index.htm"), "<html>welcome</html>");
  // The bundle lies beside the subfolder in the same source, so its absence from the data folder
  // shows it was left out on purpose while the rest was copied.
  WriteFileAtomically(Path(shipped + "/quelmo_res.rcc"), "bundle");
  EXPECT_TRUE(CopyShippedFiles(shipped).isEmpty());
  EXPECT_EQ(ReadFileBytes(Path(DataFolderPath() + "Welcome/index.htm")), "<html>welcome</html>");
  EXPECT_FALSE(QFile::exists(DataFolderPath() + "quelmo_res.rcc"));

  // A missing source folder comes back as one problem text containing its path, not as an
  // exception.
  const QStringList problems = CopyShippedFiles(user.Root() + "/nowhere");
  ASSERT_EQ(problems.size(), 1);
  EXPECT_TRUE(problems[0].contains(user.Root() + "/nowhere"));
}

// The folder is taken from the text of the path, since these files need not exist. It keeps its
// trailing slash, and a file directly under the root gives "/".
TEST(EditionFolders, LastUsedFolderIsTheFolderOfTheChosenFile) {
  const struct {
    const char* file;
    const char* folder;
  } cases[] = {
      {"/a/b.sql", "/a/"},
      {"/a/b/c.pvh", "/a/b/"},
      {"/top.sql", "/"},
  };
  for (const auto& c : cases) {
    SetLastUsedFolder(c.file);
    EXPECT_EQ(GetLastUsedFolder(), c.folder) << c.file;
  }
}

}  // namespace
}  // namespace quelmo
