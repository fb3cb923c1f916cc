// Find and Find Next work on the syntax editor that has the focus, such as a routine's page.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/debug/debugger_actions.h"
#include "app/dialogs/find_text_bar.h"
#include "app/dialogs/text_find_dialog.h"
#include "app/editor/syntax_memo.h"
#include "dialog_answerer.h"
#include "main_window_fixture.h"
#include "modal_answerer.h"
#include "schema/schema_types.h"

namespace quelmo::app_test {
namespace {

// Walks one search through its whole life: the actions are off while the tree has the focus, on
// once the editor has it, then Ctrl+F finds the first match, F3 the second, and another F3 reports
// that there are no more.
TEST_F(MainWindowTest, CtrlFAndF3FindInTheFocusedRoutineEditor) {
  Register("Some database", 3306, "u", "p");  // else the window offers to register one
  TfrmMain& window = Window();
  QAction* find = window.Actions().Get(QStringLiteral("aSearchFind"));
  QAction* find_next = window.Actions().Get(QStringLiteral("aSearchFindNext"));
  auto* editor = new TSyntaxMemo;
  SetupSyntaxMemo(kDatasourceKindMySQL, *editor, true, true);
  editor->SetTextBytes("SET x1 = 1;\nSET x2 = x1;\nSET x3 = x2;");
  editor->setReadOnly(true);
  // addTab reparents the editor, so the tab widget owns it from here on. The page has to be the
  // current one, because a widget on a hidden page cannot take the focus.
  window.RoutinePages()->setCurrentIndex(window.RoutinePages()->addTab(editor, "p1"));
  window.DatabaseTreeView()->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(find->isEnabled());
  EXPECT_FALSE(find_next->isEnabled());
  editor->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(editor->hasFocus());
  EXPECT_TRUE(find->isEnabled());
  EXPECT_TRUE(find_next->isEnabled());

  {
    // The answerer has to exist before the key press: its count is checked as soon as keyClick
    // returns.
    DialogAnswerer<TfrmTextFindDialog> answer([](TfrmTextFindDialog& dialog) {
      dialog.TextCombo()->setEditText("x2");
      dialog.OkButton()->click();
    });
    QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(answer.times_shown(), 1);
  }
  EXPECT_EQ(editor->selectedText(), "x2");
  // Lines count from 0: the first x2 is the assignment target in the second line, and the next F3
  // goes on to the one at the end of the third.
  EXPECT_EQ(editor->CaretLine(), 1);
  // The window system gives the focus back once the dialog is gone.
  window.activateWindow();
  // Find Next is enabled by the editor's focus, so an F3 sent before the focus is back could find
  // nothing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }, 30000));
  QTest::keyClick(editor, Qt::Key_F3);
  EXPECT_EQ(editor->selectedText(), "x2");
  EXPECT_EQ(editor->CaretLine(), 2);
  ModalAnswerer answer(ModalAnswerer::Action::kClick, QMessageBox::Ok, false);
  QTest::keyClick(editor, Qt::Key_F3);
  EXPECT_EQ(answer.times_shown(), 1);
  EXPECT_EQ(answer.seen().text, "Search string 'x2' not found.");
}

// The bar's target is the editor inside the current page, here a child of a plain widget, even
// though the keys are typed into the bar.
TEST_F(MainWindowTest, TheQuickFindBarSearchesTheCurrentPagesEditor) {
  Register("Some database", 3306, "u", "p");
  TfrmMain& window = Window();
  auto* page = new QWidget;
  auto* editor = new TSyntaxMemo(page);
  SetupSyntaxMemo(kDatasourceKindMySQL, *editor, false, true);
  editor->SetTextBytes("SET a = 1;\nSET ab = a;\nSET abc = ab;");
  window.RoutinePages()->setCurrentIndex(window.RoutinePages()->addTab(page, "p1"));
  window.Actions().Get(QStringLiteral("aSearchOpenSearchBar"))->trigger();
  QLineEdit* edit = window.FindBar()->Edit();
  auto* next = window.FindBar()->findChild<QPushButton*>("btnFindNext");
  auto* previous = window.FindBar()->findChild<QPushButton*>("btnFindPrevious");
  // Each change of the text searches from the start, without regard to case.
  QTest::keyClicks(edit, "A");
  EXPECT_EQ(editor->CaretLine(), 0);
  EXPECT_EQ(editor->selectedText(), "a");
  QTest::keyClicks(edit, "b");
  EXPECT_EQ(editor->CaretLine(), 1);
  EXPECT_EQ(editor->selectedText(), "ab");
  // Positions count from the start of the text, newlines included: the second line starts at 11,
  // so its "ab" is at 11 + 4 = 15. The caret line alone could not tell the matches at 27 and 33
  // apart, as both are in the third line.
  auto start = [&] { return editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART); };
  EXPECT_EQ(start(), 15);
  next->click();
  EXPECT_EQ(start(), 27);  // "abc"
  next->click();
  EXPECT_EQ(start(), 33);  // "ab;"
  next->click();  // the last one: the selection stays, and no message interrupts
  EXPECT_EQ(start(), 33);
  previous->click();
  EXPECT_EQ(start(), 27);
  previous->click();
  EXPECT_EQ(start(), 15);
}

}  // namespace
}  // namespace quelmo::app_test
