// The SQL editor when memory runs out: the action ends with "Not enough memory to ...", what it
// had taken is let go, and the window goes on as before.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "app/sql/query_params_frame.h"
#include "app/sql/query_params_model.h"
#include "sql_editor_fixture.h"

namespace quelmo::app_test {
namespace {

class SqlEditorMemoryTest : public SqlEditorTest {};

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

}  // namespace
}  // namespace quelmo::app_test
