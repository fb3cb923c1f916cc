// The grid's editors: the Datatype list and the BLOB file button apply at once, and a run takes
// the text of an edit still open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <fstream>

#include "app/sql/query_params_delegate.h"
#include "query_params_frame_fixture.h"

namespace quelmo::app_test {
namespace {

// Walks through three editors on one prepared statement: the type list and the file button must
// change the model without a run, while the line edit is still open when the run starts.
TEST_F(QueryParamsFrameTest, EditorsApplyAtOnceAndARunTakesAnOpenEdit) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString file = folder.filePath("data.bin");
  std::ofstream(file.toStdString(), std::ios::binary) << "bytes";
  Prepare("SELECT :p, HEX(:b)");
  frame_->resize(700, 400);
  frame_->show();
  QTableView& grid = *frame_->Grid();
  const int p = RowOf("p");
  const int b = RowOf("b");

  grid.edit(Model().index(b, TQueryParamsModel::kTypeColumn));
  auto* list = qobject_cast<QComboBox*>(frame_->Delegate()->OpenEditor());
  ASSERT_NE(list, nullptr);
  list->setCurrentIndex(pdtBLOB);
  // In Qt, setCurrentIndex doesn't emit activated, which stands for a choice by the user, so the
  // test emits it itself. The enum value serves as the list index.
  emit list->activated(pdtBLOB);
  EXPECT_EQ(Model().Row(b).Type, pdtBLOB);
  EXPECT_TRUE(Model().Row(b).IsNull);  // no file yet

  // Supplies the path directly, so the click on the button opens no file dialog that would block
  // the test.
  frame_->Delegate()->ChooseFile = [&](QWidget*) { return file; };
  grid.edit(Model().index(b, TQueryParamsModel::kValueColumn));
  auto* blob = qobject_cast<TBlobFileEditor*>(frame_->Delegate()->OpenEditor());
  ASSERT_NE(blob, nullptr);
  blob->findChild<QToolButton*>()->click();
  EXPECT_EQ(Model().Row(b).Value, file.toStdString());
  EXPECT_FALSE(Model().Row(b).IsNull);
  // Pending events are handled before the test checks that no editor is left open.
  QApplication::processEvents();
  EXPECT_EQ(frame_->Delegate()->OpenEditor(), nullptr);

  grid.edit(Model().index(p, TQueryParamsModel::kValueColumn));
  auto* edit = qobject_cast<QLineEdit*>(frame_->Delegate()->OpenEditor());
  ASSERT_NE(edit, nullptr);
  edit->setText(QStringLiteral("typed"));
  // Nothing has committed the line edit yet, so "typed" can reach the server only if applying the
  // values takes it from the open editor.
  Run();
  EXPECT_EQ(Field(0), "typed");
  // These are the hex codes of the letters in "bytes": 62 79 74 65 73.
  EXPECT_EQ(Field(1), "6279746573");
  EXPECT_EQ(Model().Row(p).Value, "typed");
}

}  // namespace
}  // namespace quelmo::app_test
