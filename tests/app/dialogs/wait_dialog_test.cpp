/*
 * Checks the single "please wait" window, which free functions show, retitle and hide while the
 * code under test goes on working. Current() gives that window, or null when there is none. Both
 * the window and the command line switches that suppress it are shared by the whole process, so
 * the fixture resets them after each test.
 */
#include "app/dialogs/wait_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include "app/base/command_line_switches.h"

namespace quelmo {
namespace {

class WaitDialog : public ::testing::Test {
 protected:
  void TearDown() override {
    HideWaitDialog();
    // Reading a list with the program name alone drops the switches a test has set.
    ReadCommandLineSwitches({"quelmo"});
  }
};

TEST_F(WaitDialog, OneWindowOverTheMainWindowWithoutTakingTheFocus) {
  QMainWindow main;
  main.resize(800, 600);
  main.show();
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

  // With an empty first argument the window gets its default title, checked below.
  ShowWaitDialog({}, "Connecting...");
  TfrmWaitAMoment* window = TfrmWaitAMoment::Current();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->TextLabel()->text(), "Connecting...");
  EXPECT_EQ(window->windowTitle(), "Please wait a moment...");
  EXPECT_EQ(window->TextLabel()->textFormat(), Qt::PlainText);
  EXPECT_EQ(window->geometry().center(), main.frameGeometry().center());
  // The main window has to stay active, so that showing the wait window does not take the keyboard
  // from it.
  EXPECT_EQ(QApplication::activeWindow(), &main);
  // A second one changes nothing, not even the text.
  ShowWaitDialog("Other", "Starting debugger...");
  EXPECT_EQ(TfrmWaitAMoment::Current(), window);
  EXPECT_EQ(window->TextLabel()->text(), "Connecting...");
  SetWaitDialogText("Fetching metadata...");
  EXPECT_EQ(window->TextLabel()->text(), "Fetching metadata...");

  HideWaitDialog();
  EXPECT_EQ(TfrmWaitAMoment::Current(), nullptr);
  // Without a window both are harmless.
  SetWaitDialogText("nothing to show it in");
  HideWaitDialog();
}

TEST_F(WaitDialog, TheSwitchesKeepItHidden) {
  // Covers the three prefixes and differing case; "-debug" hides the window as well.
  for (const char* argument : {"-NoWaitDialog", "--nowaitdialog", "/NOWAITDIALOG", "-debug"}) {
    SCOPED_TRACE(argument);
    ReadCommandLineSwitches({"quelmo", argument});
    ShowWaitDialog({}, "Connecting...");
    EXPECT_EQ(TfrmWaitAMoment::Current(), nullptr);
    SetWaitDialogText("Fetching metadata...");
    HideWaitDialog();
  }
  // The counter-check: an unrelated switch hides nothing, and reading again replaces the switches
  // of the loop.
  ReadCommandLineSwitches({"quelmo", "-other"});
  ShowWaitDialog({}, "Connecting...");
  EXPECT_NE(TfrmWaitAMoment::Current(), nullptr);
}

TEST_F(WaitDialog, TextsArriveByEventAndNoPendingCallRunsInsideTheCalls) {
  bool ran = false;
  // Waits in the event queue as a probe: if showing the window or setting its text ran general
  // event processing, the flag would be set too early.
  QMetaObject::invokeMethod(qApp, [&] { ran = true; }, Qt::QueuedConnection);
  ShowWaitDialog({}, "Connecting...");
  TfrmWaitAMoment* window = TfrmWaitAMoment::Current();
  ASSERT_NE(window, nullptr);
  SetWaitDialogText("Fetching metadata...");
  EXPECT_FALSE(ran);
  // The event queue takes ownership of the event, so it has to be on the heap and is not deleted
  // here. The label keeps its old text until the event is delivered.
  QCoreApplication::postEvent(window, new TWaitDialogTextEvent("Starting debugger..."));
  EXPECT_EQ(window->TextLabel()->text(), "Fetching metadata...");
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran);
  EXPECT_EQ(window->TextLabel()->text(), "Starting debugger...");
}

}  // namespace
}  // namespace quelmo
