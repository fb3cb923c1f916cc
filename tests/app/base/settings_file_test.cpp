#include "app/base/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>

#include "app/base/dsa_storage.h"
#include "app/base/user_notices.h"
#include "foundation/file_io.h"
#include "support/limited_child.h"

namespace quelmo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOutcomes =
    "1: the value was lost, 2: not told once naming the file, 3: the later write was not "
    "refused, 126: hung (an open that waits for a writer) or died";

// The per-user native store under its own folder.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    old_path_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_.path());
  }
  void TearDown() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, old_path_);
  }

  // Runs `check` in a child with notices held; it passes when exactly one notice naming `file`
  // was told.
  static int InChild(const fs::path& file, const std::function<int()>& check) {
    return test::RunLimited({.seconds = 60}, [&] {
      HoldNotices();
      if (const int failed = check()) return failed;
      const QStringList notices = TakeHeldNotices();
      return notices.size() == 1 && notices[0].contains(QString::fromStdString(file.string()))
                 ? 0
                 : 2;
    });
  }

  QTemporaryDir folder_;
  QString old_path_;
};

// A folder or a FIFO where a store's file belongs is never opened: the store keeps its values
// in memory, says why once, and the thing stays as it was.
TEST_F(SettingsFileTest, AStoreWhoseFileIsNoRegularFileStaysInMemory) {
  struct Row {
    const char* what;
    fs::path file;
    fs::file_type type;
    std::function<TSettingsStore()> open;
  };
  const fs::path ini = (folder_.path() + "/MiscSettings.ini").toStdString();
  const fs::path native =
      NativeSettingsFileName(QSettings::UserScope, DSAApplicationTitle()).toStdString();
  const Row rows[] = {
      {"an ini FIFO", ini, fs::file_type::fifo,
       [&] { return OpenIniSettings(QString::fromStdString(ini.string())); }},
      {"an ini folder", ini, fs::file_type::directory,
       [&] { return OpenIniSettings(QString::fromStdString(ini.string())); }},
      {"the native FIFO", native, fs::file_type::fifo,
       [] { return OpenNativeSettings(QSettings::UserScope, DSAApplicationTitle()); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(row.file);
    if (row.type == fs::file_type::fifo)
      ASSERT_EQ(::mkfifo(row.file.c_str(), 0600), 0);
    else
      fs::create_directory(row.file);
    EXPECT_EQ(InChild(row.file,
                      [&] {
                        const TSettingsStore store = row.open();
                        store->setValue("Forms.TfrmMain/Left", 12);
                        QCoreApplication::sendPostedEvents(store.get(), QEvent::UpdateRequest);
                        return store->value("Forms.TfrmMain/Left").toInt() == 12 ? 0 : 1;
                      }),
              0)
        << kOutcomes;
    EXPECT_EQ(fs::symlink_status(row.file).type(), row.type);
  }
  // The don't-show-again answers go the same way: asked, the message shows; told, nothing waits.
  EXPECT_EQ(InChild(native,
                    [] {
                      DSAIdentsSetState(QString(), "editor.sql.new", false);
                      return DSAIdentsGetState(QString(), "editor.sql.new") ? 0 : 1;
                    }),
            0)
      << kOutcomes;
}

// A file that was a regular file when the store was opened and is a FIFO by the time the store
// writes: the store's own write, a sync asked for and the store's end all leave it alone.
TEST_F(SettingsFileTest, AFileReplacedByAFifoLaterIsNotWrittenTo) {
  const fs::path file = (folder_.path() + "/DockingSettings.ini").toStdString();
  const fs::path fifo = (folder_.path() + "/fifo").toStdString();
  WriteFileAtomically(file, "[Layout]\nState=1\n");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(InChild(file,
                    [&] {
                      TSettingsStore store = OpenIniSettings(QString::fromStdString(file.string()));
                      if (store->value("Layout/State").toInt() != 1) return 1;
                      fs::rename(fifo, file);
                      store->setValue("Layout/State", 2);
                      QCoreApplication::sendPostedEvents(store.get(), QEvent::UpdateRequest);
                      if (!SyncSettings(*store).contains(QString::fromStdString(file.string())))
                        return 3;
                      store.reset();
                      return 0;
                    }),
            0)
      << kOutcomes;
  EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::fifo);
}

}  // namespace
}  // namespace quelmo
