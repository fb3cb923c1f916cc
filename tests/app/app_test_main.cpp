// Runs every application test inside one QApplication on the offscreen platform, so the
// tests need no display, with the per-user folders (HOME, XDG_*) in a temporary folder, so no
// test reads or writes the real user's files, and with a guard that fails a test left waiting
// on a modal dialog instead of letting it hang.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

#include "app/base/quelmo_application.h"
#include "foundation/kx_singleton.h"
#include "modal_answerer.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QTemporaryDir user_folders;
  if (!user_folders.isValid()) return 1;
  const QByteArray root = user_folders.path().toUtf8();
  setenv("HOME", (root + "/home").constData(), 1);
  setenv("XDG_DATA_HOME", (root + "/home/.local/share").constData(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/home/.config").constData(), 1);
  setenv("XDG_CACHE_HOME", (root + "/home/.cache").constData(), 1);
  QDir().mkpath(user_folders.path() + "/home");
  // The program's own application object, with its last resort for errors.
  quelmo::TQuelmoApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // Answerers answer within milliseconds; a dialog nobody answers fails its test, not the run.
  quelmo::app_test::UnansweredModalGuard guard(5000);
  const int result = RUN_ALL_TESTS();
  // The program's own shutdown step: singletons go while the application still exists.
  quelmo::TkxSingleton::FreeAllInstances();
  return result;
}
