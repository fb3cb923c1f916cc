/*
 * Checks the message grid, its clipboard copy and the error window built on it. The first two
 * tests own a window and read its grid directly. The last one runs the text trimming over a small
 * table, then opens the real error window, where a callback has to inspect and dismiss it because
 * the opening call returns only once the window is closed.
 */
#include "app/dialogs/message_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <stdexcept>

#include "dialog_answerer.h"

namespace quelmo {
namespace {

TEST(MessageWindow, RowsGrowWithTheirWrappedText) {
  TfrmMessage window;
  window.resize(546, 244);
  // Twenty copies of 27 characters give 540, enough to need more than three lines at a width of
  // 546 pixels.
  const QString longer = QString("A long message that wraps. ").repeated(20);
  window.SetMessages({{"  One line.  ", 0}, {longer, 1}, {"Third.", 2}});
  window.show();
  QTableWidget* grid = window.Grid();
  ASSERT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(grid->item(0, 1)->text(), "One line.");
  EXPECT_EQ(grid->rowHeight(0), 36);
  EXPECT_EQ(grid->rowHeight(2), 36);
  EXPECT_GT(grid->rowHeight(1), 3 * grid->fontMetrics().height());
  EXPECT_EQ(grid->rowHeight(1), window.GetRowHeight(longer));
  // A wider window wraps into fewer lines.
  const int narrow = grid->rowHeight(1);
  window.resize(1000, 244);
  // Polled, since the new height may come only with later events; the wait ends once the row is
  // lower than before.
  EXPECT_TRUE(QTest::qWaitFor([&] { return grid->rowHeight(1) < narrow; }, 30000));
  EXPECT_EQ(grid->rowHeight(1), window.GetRowHeight(longer));
}

TEST(MessageWindow, CopyToClipboardGivesEveryMessage) {
  TfrmMessage window;
  window.SetMessages({{"First", 0}, {"Second", 1}, {"Third", 2}});
  // Emptied first, so that text left by an earlier test cannot pass for the copy.
  QApplication::clipboard()->clear();
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "First\r\nSecond\r\nThird");
}

TEST(MessageWindow, TheErrorWindowLeavesOutTheStatement) {
  struct Case {
    const char* message;
    const char* shown;
  };
  for (const Case& c :
       {Case{"Unknown column 'x'\n STATEMENT: SELECT x FROM t", "Unknown column 'x'"},
        Case{"  plain error  ", "plain error"},
        Case{"STATEMENT: only a statement", ""}}) {
    EXPECT_EQ(ErrorWindowText(c.message), c.shown);
  }
  QString shown;
  bool continue_only = false;
  app_test::DialogAnswerer<TfrmMessage> answer([&](TfrmMessage& window) {
    shown = window.Grid()->item(0, 1)->text();
    continue_only = window.ContinueButton()->isEnabled() && !window.CancelButton()->isEnabled() &&
                    !window.OnlyMessagesCheckBox()->isVisible() && window.Grid()->rowCount() == 1;
    window.ContinueButton()->click();
  });
  // The line break before the marker goes too, so only "Access denied" is left.
  EXPECT_EQ(ShowErrorWindow(std::runtime_error("Access denied\r\nSTATEMENT: CALL p()")),
            QDialog::Accepted);
  EXPECT_EQ(answer.times_shown(), 1);
  EXPECT_EQ(shown, "Access denied");
  EXPECT_TRUE(continue_only);
}

}  // namespace
}  // namespace quelmo
