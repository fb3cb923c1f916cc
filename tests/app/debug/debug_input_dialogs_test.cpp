// The parameter dialog and the trigger dialog over the schema interfaces: their rows, the
// NULL box that typing clears, the operations a trigger offers and the tables they show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <functional>

#include "app/base/edition_specific.h"
#include "app/base/global_comps.h"
#include "app/base/memory_shortage.h"
#include "app/debug/debug_start_trigger.h"
#include "app/debug/edit_procedure_param_values.h"
#include "app/debug/edit_procedure_param_values_frame.h"
#include "app/debug/value_rows_view.h"
#include "input_dialog_pictures.h"
#include "routine_test_objects.h"
#include "user_folders.h"

namespace quelmo::app_test {
namespace {

using M = TXNR_ParameterMode;

// The dialogs keep their placement through the data module's settings.
class InputDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDataFolders();
    module_ = std::make_unique<TdmGlobalComps>();
  }
  void TearDown() override { module_.reset(); }

  ScopedUserFolders user_;
  std::unique_ptr<TdmGlobalComps> module_;
};
using ParamValuesDialogTest = InputDialogTest;
using StartTriggerDialogTest = InputDialogTest;

// Types a text into a value cell as the user does: an open editor, one key at a time.
QLineEdit* OpenEditor(TValueRowsView& view, int row) {
  view.PostEditor();
  const QModelIndex at = view.model()->index(row, TValueRowsModel::kValueColumn);
  view.setCurrentIndex(at);  // opens the editor, as every edit trigger is on
  for (auto* editor : view.viewport()->findChildren<QLineEdit*>())
    if (!editor->isHidden()) return editor;
  return nullptr;
}
void TypeValue(TValueRowsView& view, int row, const QString& text) {
  QLineEdit* editor = OpenEditor(view, row);
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, text);
}

TEST_F(ParamValuesDialogTest, AsksForTheInputParametersEachStartingAsNull) {
  TTreeRoutine procedure(
      "p_calc", TXNR_ObjectType::Procedure, "",
      {{"a", "INTEGER", M::In}, {"b", "VARCHAR(10)", M::Out}, {"c", "DECIMAL(5,2)", M::InOut}});
  auto dialog = TfrmEditProcedureParamValues::CreateForProcedure(nullptr, nullptr, &procedure);
  dialog->show();
  EXPECT_EQ(dialog->windowTitle(), "Edit Procedure Parameters");
  ASSERT_EQ(dialog->GetParamCount(), 2);
  EXPECT_EQ(dialog->Rows().DatatypeText(1), "DECIMAL(5,2)");
  for (int row = 0; row < 2; ++row) EXPECT_TRUE(dialog->GetParamValue(row).IsNull);

  TypeValue(*dialog->Frame()->Grid(), 1, "1,5");
  const TParamValue typed = dialog->GetParamValue(1);
  EXPECT_EQ(typed.Name, "c");
  EXPECT_EQ(typed.Value, "15") << "the numeric editor takes digits and a point only";
  EXPECT_FALSE(typed.IsNull) << "the first key clears NULL";
  EXPECT_FALSE(typed.IsDefault);
  EXPECT_TRUE(dialog->GetParamValue(0).IsNull);
  TypeValue(*dialog->Frame()->Grid(), 0, "-2x");
  EXPECT_EQ(dialog->GetParamValue(0).Value, "-2") << "the integer editor takes digits only";

  // Checking NULL again wins over the text. The box sits in the middle of its column: a click
  // beside it changes nothing.
  TValueRowsView* grid = dialog->Frame()->Grid();
  const QRect null_cell = grid->visualRect(dialog->Rows().index(1, TValueRowsModel::kNullColumn));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, null_cell.topLeft() + QPoint(2, 2));
  EXPECT_FALSE(dialog->GetParamValue(1).IsNull);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, null_cell.center());
  EXPECT_TRUE(dialog->GetParamValue(1).IsNull);
}

TEST_F(ParamValuesDialogTest, AFunctionAsksForEveryParameterButItsResult) {
  TTreeRoutine function("f_twice", TXNR_ObjectType::Function, "",
                        {{"x", "INT", M::In}, {"RETURN_VALUE", "BIGINT", M::Result}});
  auto dialog = TfrmEditProcedureParamValues::CreateForFunction(nullptr, nullptr, &function);
  EXPECT_EQ(dialog->windowTitle(), "Edit Function Parameters");
  ASSERT_EQ(dialog->GetParamCount(), 1);
  EXPECT_EQ(dialog->GetParamValue(0).Name, "x");
}

class TTypedColumn : public test::TProductColumn {
 public:
  TTypedColumn(std::string name, std::int16_t position, std::string type, bool computed)
      : TProductColumn(std::move(name), position), type_(std::move(type)), computed_(computed) {}
  std::string GetDatatypeText() override { return type_; }
  bool IsComputed() override { return computed_; }

 private:
  std::string type_;
  bool computed_;
};

class TRowTrigger : public TTreeTrigger {
 public:
  TRowTrigger(TXNR_TriggerTiming timing, TXNR_TriggerEvent event)
      : TTreeTrigger("trg", "orders", ""), timing_(timing), event_(event) {
    relation_.AddColumn(XNR_MakeOwned<TTypedColumn>("id", 1, "BIGINT UNSIGNED", false));
    relation_.AddColumn(XNR_MakeOwned<TTypedColumn>("total", 2, "DECIMAL(8,2)", false));
    relation_.AddColumn(XNR_MakeOwned<TTypedColumn>("doubled", 3, "DECIMAL(9,2)", true));
  }
  IXNR_Relation* GetRelation() override { return &relation_; }
  TXNR_TriggerTiming GetTiming() override { return timing_; }
  TXNR_TriggerEvent GetEvent() override { return event_; }

 private:
  test::TProductRelation relation_{"orders", TXNR_ObjectType::Table};
  TXNR_TriggerTiming timing_;
  TXNR_TriggerEvent event_;
};

std::vector<std::string> Names(const std::vector<TValueRow>& rows) {
  std::vector<std::string> names;
  for (const TValueRow& row : rows) names.push_back(row.Name);
  return names;
}

TEST_F(StartTriggerDialogTest, OffersTheTriggersOperationsAndTheRowsEachOneSees) {
  struct Case {
    TXNR_TriggerTiming timing;
    TXNR_TriggerEvent event;
    const char* timing_text;
    QStringList operations;
    bool choosable;
    bool old_shown;
    bool new_shown;
  };
  const Case cases[] = {
      {kTriggerBefore, kTriggerInsert, "Before", {"Insert"}, false, false, true},
      {kTriggerAfter, kTriggerUpdate, "After", {"Update"}, false, true, true},
      {kTriggerBefore, kTriggerDelete, "Before", {"Delete"}, false, true, false},
      {kTriggerAfter,
       kTriggerInsert | kTriggerDelete,
       "After",
       {"Insert", "Delete"},
       true,
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operations.join(",").toStdString());
    TRowTrigger trigger(c.timing, c.event);
    TfrmDebugStartTrigger dialog;
    dialog.LoadTrigger(&trigger);
    dialog.show();
    EXPECT_EQ(dialog.cbFireTiming->currentText(), c.timing_text);
    QStringList operations;
    for (int i = 0; i < dialog.cbFireOperation->count(); ++i)
      operations << dialog.cbFireOperation->itemText(i);
    EXPECT_EQ(operations, c.operations);
    EXPECT_EQ(dialog.cbFireOperation->isEnabled(), c.choosable);
    EXPECT_EQ(dialog.OldView->isVisibleTo(&dialog), c.old_shown);
    EXPECT_EQ(dialog.NewView->isVisibleTo(&dialog), c.new_shown);
  }
}

TEST_F(StartTriggerDialogTest, RowsStartNullAndCopyByColumnName) {
  TRowTrigger trigger(kTriggerBefore, kTriggerUpdate);
  TfrmDebugStartTrigger dialog;
  dialog.LoadTrigger(&trigger);
  dialog.show();
  EXPECT_EQ(Names(dialog.OldValues()), (std::vector<std::string>{"id", "total", "doubled"}));
  EXPECT_EQ(Names(dialog.NewValues()), (std::vector<std::string>{"id", "total"}))
      << "a computed column has no NEW value to give";
  EXPECT_EQ(dialog.OldGrid->DatatypeText(0), "BIGINT UNSIGNED");
  for (const TValueRow& row : dialog.OldValues()) EXPECT_TRUE(row.IsNull);
  for (const QToolButton* button : dialog.findChildren<QToolButton*>())
    EXPECT_FALSE(button->icon().isNull()) << button->toolTip().toStdString();

  TypeValue(*dialog.OldView, 0, "18446744073709551615");
  ASSERT_TRUE(dialog.btnCopyToNew->isEnabled());
  dialog.btnCopyToNew->click();
  const std::vector<TValueRow> fresh = dialog.NewValues();
  EXPECT_EQ(fresh[0].Value, "18446744073709551615");
  EXPECT_FALSE(fresh[0].IsNull);
  EXPECT_TRUE(fresh[1].IsNull);
}

TEST_F(StartTriggerDialogTest, ExecuteAnswersTheChosenOperationOnlyOnOk) {
  TRowTrigger trigger(kTriggerBefore, kTriggerInsert | kTriggerUpdate);
  for (const bool ok : {true, false}) {
    TfrmDebugStartTrigger dialog;
    QTimer::singleShot(0, &dialog, [&] {
      dialog.cbFireOperation->setCurrentIndex(1);
      ok ? dialog.accept() : dialog.reject();
    });
    int operation = -1;
    EXPECT_EQ(dialog.Execute(&trigger, operation), ok);
    EXPECT_EQ(operation, ok ? kTriggerOperationUpdate : -1);
  }
}

// A user types a value, presses Tab and types the next: each text lands in its own value cell
// and reaches the run, in both dialogs. A key typed on another cell of a row goes to that row's
// value; one the value cannot take is told beside the cell; Tab past the last row leaves the
// table.
TEST_F(InputDialogTest, TabThenTypingFillsTheNextValueAndAKeyNotTakenIsTold) {
  TTreeRoutine procedure("p", TXNR_ObjectType::Procedure, "",
                         {{"a", "INTEGER", M::In}, {"b", "VARCHAR(10)", M::In}});
  TRowTrigger trigger(kTriggerBefore, kTriggerInsert);
  struct Case {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    std::function<TValueRowsView*(QDialog&)> view;
    const char* second;      // typed after the Tab
    const char* first_type;  // named in the word for a refused key
    const char* picture;     // of the dialog after the Tab and the typing
  };
  const Case cases[] = {
      {"parameter dialog",
       [&] {
         return std::unique_ptr<QDialog>(
             TfrmEditProcedureParamValues::CreateForProcedure(nullptr, nullptr, &procedure));
       },
       [](QDialog& dialog) {
         return static_cast<TfrmEditProcedureParamValues&>(dialog).Frame()->Grid();
       },
       "x y", "INTEGER", "parameter-dialog-tab-typed"},
      {"trigger dialog",
       [&] {
         auto dialog = std::make_unique<TfrmDebugStartTrigger>();
         dialog->LoadTrigger(&trigger);
         return std::unique_ptr<QDialog>(std::move(dialog));
       },
       [](QDialog& dialog) { return static_cast<TfrmDebugStartTrigger&>(dialog).NewView; },
       "99", "BIGINT UNSIGNED", "trigger-dialog-tab-typed"},
  };
  auto type = [](const char* keys) {
    for (const char* key = keys; *key != 0; ++key)
      QTest::keyClick(QApplication::focusWidget(), *key);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QDialog> dialog = c.make();
    TValueRowsView* view = c.view(*dialog);
    TValueRowsModel& rows = *view->Rows();
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    view->setFocus();
    view->setCurrentIndex(rows.index(0, TValueRowsModel::kValueColumn));
    type("42");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    type(c.second);
    SaveInputDialogPicture(*dialog, c.picture);
    EXPECT_EQ(rows.Row(0).Value, "42");
    EXPECT_EQ(rows.Row(1).Value, c.second);
    EXPECT_FALSE(rows.Row(1).IsNull);

    // Back to the first value, whose editor holds it all selected: a letter is not taken.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QToolTip::hideText();
    type("z");
    EXPECT_EQ(rows.Row(0).Value, "42");
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().startsWith(
        QStringLiteral("Not taken: a value of type %1 takes only digits").arg(c.first_type)))
        << QToolTip::text().toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    // A key on the NULL box's cell goes to the row's value (Space stays the box's).
    view->setCurrentIndex(rows.index(0, TValueRowsModel::kNullColumn));
    ASSERT_EQ(QApplication::focusWidget(), view);
    type("7");
    EXPECT_EQ(rows.Row(0).Value, "7");
    EXPECT_FALSE(rows.Row(0).IsNull);

    // Tab from the last value goes on to the dialog's other controls.
    view->setCurrentIndex(rows.index(1, TValueRowsModel::kValueColumn));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_FALSE(view->isAncestorOf(QApplication::focusWidget()));
    EXPECT_NE(QApplication::focusWidget(), view);
    EXPECT_EQ(rows.Row(1).Value, c.second);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
  }
}

// OK and the choice of operation run out of memory as they start: the dialog says so and stays
// open, and the next OK answers.
TEST_F(StartTriggerDialogTest, OkOutOfMemoryIsToldAndTheDialogGoesOn) {
  TRowTrigger trigger(kTriggerBefore, kTriggerInsert | kTriggerUpdate);
  TfrmDebugStartTrigger dialog;
  QStringList notices;
  dialog.Notify = [&](const QString& text, TMsgDlgType) { notices << text; };
  QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  QTimer::singleShot(0, &dialog, [&] {
    OnActionStart = [](const QString&) { throw std::bad_alloc(); };
    dialog.cbFireOperation->setCurrentIndex(1);
    ok->click();
    OnActionStart = nullptr;
    EXPECT_TRUE(dialog.isVisible());
    ok->click();
  });
  int operation = -1;
  EXPECT_TRUE(dialog.Execute(&trigger, operation));
  OnActionStart = nullptr;
  EXPECT_EQ(notices, QStringList({"Not enough memory to change the operation.",
                                  "Not enough memory to keep the values."}));
  EXPECT_EQ(operation, kTriggerOperationUpdate);
}

}  // namespace
}  // namespace quelmo::app_test
