// With QUELMO_INPUT_DIALOG_PICTURES set to a folder (run under xvfb-run), the input dialogs
// the tests fill are saved there as pictures for the developers to look at.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <cstdlib>

namespace quelmo::app_test {

inline void SaveInputDialogPicture(QWidget& window, const char* name) {
  const char* folder = std::getenv("QUELMO_INPUT_DIALOG_PICTURES");
  if (folder == nullptr) return;
  const bool shown = window.isVisible();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(window.grab().save(QStringLiteral("%1/%2.png").arg(folder, name))) << name;
  if (!shown) window.hide();
}

}  // namespace quelmo::app_test
