// The query parameters frame on the SQL editor's Parameters tab, on the editor's copy of the
// connection inside its transaction.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/editor/param_values_cache.h"
#include "app/sql/query_params_frame.h"
#include "app/sql/query_params_model.h"
#include "sql_editor_fixture.h"

namespace quelmo::app_test {
namespace {

class QueryParamsInEditorTest : public SqlEditorTest {};

// A good file is inserted first, then two bad ones are tried in the same session, and the last
// query shows that the transaction and its single row outlived the refusals.
TEST_F(QueryParamsInEditorTest, AFileGoesWholeAndABadOneIsRefusedWithTheTransactionOpen) {
  Exec(*connection_, "CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, b LONGBLOB)");
  const std::string file = TempFile("nul.bin").string();
  std::ofstream(file, std::ios::binary) << std::string("\0a\0\xff\x01", 5);
  const std::string oversized = TempFile("big.bin").string();
  std::ofstream(oversized, std::ios::binary).close();
  // One byte above the server's limit, made by resizing so that the content needn't be written.
  std::filesystem::resize_file(oversized, std::stoull(Admin("SELECT @@max_allowed_packet")) + 1);

  TfrmEditSQLSimple& editor = NewEditor();
  // This first run brings up the row for :b. It inserts nothing, as the count of 1 at the end
  // shows.
  Run(editor, "INSERT INTO t (b) VALUES (:b)");
  TfrmEditQueryParamsFrame& frame = *editor.Parameters();
  ASSERT_EQ(frame.Model()->rowCount(), 1);
  frame.Model()->ChangeType(0, pdtBLOB);
  frame.Model()->SetValue(0, file, false);
  RunShown(editor);
  EXPECT_FALSE(editor.MessagesInRed()) << editor.Messages().toStdString();
  EXPECT_EQ(frame.History()->Count(), 1);

  for (const std::string& bad : {oversized, file + ".missing"}) {
    frame.Model()->SetValue(0, bad, false);
    // RunShown would fail here, because it expects the editor to be running, and a refused run
    // never gets that far.
    editor.RunQuery();
    EXPECT_FALSE(editor.IsRunning());
    EXPECT_TRUE(editor.MessagesInRed());
    EXPECT_TRUE(editor.Messages().contains("Parameter \"b\"")) << editor.Messages().toStdString();
    EXPECT_EQ(frame.Model()->Row(0).Value, bad);
    // The count stays at 1, so a refused value doesn't enter the history.
    EXPECT_EQ(frame.History()->Count(), 1);
  }
  Run(editor, "SELECT @@in_transaction, COUNT(*), HEX(MAX(b)) FROM t");
  EXPECT_EQ(Cell(editor, 0, 0), "1");
  EXPECT_EQ(Cell(editor, 0, 1), "1");
  EXPECT_EQ(Cell(editor, 0, 2), "006100FF01");
}

}  // namespace
}  // namespace quelmo::app_test
