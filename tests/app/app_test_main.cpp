// Runs every application test inside one QApplication on the offscreen platform, so the
// tests need no display.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "foundation/kx_singleton.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // The program's own shutdown step: singletons go while the application still exists.
  quelmo::TkxSingleton::FreeAllInstances();
  return result;
}
