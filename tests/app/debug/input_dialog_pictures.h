// With QUELMO_INPUT_DIALOG_PICTURES set to a folder (run under xvfb-run), the input dialogs
// the tests fill are saved there as pictures for the developers to look at; with a window
// manager running there, the pictures show the windows' title bars.
#pragma once

#include <gtest/gtest.h>

#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cstdlib>

namespace quelmo::app_test {

// `framed`: with the window manager's title bar, when there is one.
inline void SaveInputDialogPicture(QWidget& window, const char* name, bool framed = true) {
  const char* folder = std::getenv("QUELMO_INPUT_DIALOG_PICTURES");
  if (folder == nullptr) return;
  const bool shown = window.isVisible();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QPixmap picture = window.grab();
  if (framed) {
    // The frame comes a moment after the window shows; without a manager there is none. The
    // screen holds the title bar; the window itself is drawn afresh over what the screen still
    // shows of it.
    (void)QTest::qWaitFor([&] { return window.frameGeometry() != window.geometry(); }, 1000);
    const QRect frame = window.frameGeometry();
    if (frame != window.geometry()) {
      QPixmap screen =
          window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
      QPainter painter(&screen);
      painter.drawPixmap(window.geometry().topLeft() - frame.topLeft(), picture);
      painter.end();
      picture = screen;
    }
  }
  EXPECT_TRUE(picture.save(QStringLiteral("%1/%2.png").arg(folder, name))) << name;
  if (!shown) window.hide();
}

}  // namespace quelmo::app_test
