// The SQL editor when memory runs out: the action ends with "Not enough memory to ...", what it
// had taken is let go, and the window goes on as before.
#include <gtest/gtest.h>

#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <functional>
#include <new>
#include <string>

#include "app/base/memory_shortage.h"
#include "app/sql/query_params_frame.h"
#include "app/sql/query_params_model.h"
#include "sql_editor_fixture.h"

namespace quelmo::app_test {
namespace {

class SqlEditorMemoryTest : public SqlEditorTest {
 protected:
  void TearDown() override {
    OnActionStart = nullptr;
    SqlEditorTest::TearDown();
  }
};

// An allocation that fails on the worker, wherever it is, ends the run with the message, never
// the exception's own text; the next Run runs. A new statement, and a prepared one run with its
// value.
TEST_F(SqlEditorMemoryTest, AnAllocationFailureInRunIsToldAndTheNextRunRuns) {
  TfrmEditSQLSimple& editor = NewEditor();
  for (bool prepared : {false, true}) {
    SCOPED_TRACE(prepared);
    if (prepared) {
      Run(editor, "SELECT ? + 1");
      ASSERT_EQ(editor.Parameters()->Model()->rowCount(), 1);
      editor.Parameters()->Model()->SetValue(0, "41", false);
    } else {
      editor.SetSQLText("SELECT 1");
    }
    editor.OnJobStart = [] { throw std::bad_alloc(); };
    RunShown(editor);
    EXPECT_TRUE(editor.MessagesInRed());
    EXPECT_EQ(editor.Messages().toStdString(),
              "Not enough memory to run the statement and hold its result.");
    EXPECT_FALSE(editor.IsRunning());
    editor.OnJobStart = nullptr;
    Run(editor, "SELECT 'alive'");
    EXPECT_FALSE(editor.MessagesInRed()) << editor.Messages().toStdString();
    EXPECT_EQ(Cell(editor, 0, 0), "alive");
  }
}

// The window's small slots (the grid's row, the history, the tabs, the pages) and a statement's
// completion run out of memory where they start: each ends with its message and leaves the
// window working.
TEST_F(SqlEditorMemoryTest, AnAllocationFailureInASlotIsToldAndTheWindowGoesOn) {
  struct Case {
    const char* what;
    std::function<void(TfrmEditSQLSimple&)> act;
  };
  const Case cases[] = {
      {"move to the row", [](TfrmEditSQLSimple& editor) { editor.Grid()->selectRow(1); }},
      {"show the statement",
       [](TfrmEditSQLSimple& editor) {
         editor.HistoryList()->setCurrentItem(editor.HistoryList()->topLevelItem(0));
       }},
      {"take the statement from the history",
       [](TfrmEditSQLSimple& editor) {
         emit editor.HistoryList()->itemDoubleClicked(editor.HistoryList()->topLevelItem(0), 1);
       }},
      {"switch the page", [](TfrmEditSQLSimple& editor) { editor.PageTabs()->setCurrentIndex(0); }},
      {"list the parameter history",
       [](TfrmEditSQLSimple& editor) {
         editor.BottomTabs()->setCurrentWidget(editor.Parameters());
       }},
      // A queued call: the statement's completion on the GUI thread.
      {"show what the statement gave", [](TfrmEditSQLSimple& editor) { RunShown(editor); }},
  };
  TfrmEditSQLSimple& editor = NewEditor();
  editor.AddPage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    editor.PageTabs()->setCurrentIndex(1);
    editor.BottomTabs()->setCurrentIndex(0);
    Run(editor, "SELECT 1 AS n UNION ALL SELECT 2");
    ASSERT_EQ(editor.Grid()->model()->rowCount(), 2);
    ASSERT_GE(editor.HistoryList()->topLevelItemCount(), 1);
    editor.HistoryList()->setCurrentItem(nullptr);
    editor.Grid()->clearSelection();

    OnActionStart = [&](const QString& what) {
      if (what == QLatin1String(c.what)) throw std::bad_alloc();
    };
    c.act(editor);
    OnActionStart = nullptr;
    EXPECT_TRUE(editor.MessagesInRed());
    EXPECT_EQ(editor.Messages().toStdString(), "Not enough memory to " + std::string(c.what) + ".");

    Run(editor, "SELECT 'alive'");
    EXPECT_FALSE(editor.MessagesInRed()) << editor.Messages().toStdString();
    EXPECT_EQ(Cell(editor, 0, 0), "alive");
  }
}

}  // namespace
}  // namespace quelmo::app_test
