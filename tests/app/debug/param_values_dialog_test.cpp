// The parameter dialog's history: the view of past values (a column per name, newest on top),
// picking and deleting a row, OK storing the values, histories saved and loaded as files; and
// the value editors fitting each datatype.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

#include "app/base/edition_specific.h"
#include "app/base/global_comps.h"
#include "app/base/memory_shortage.h"
#include "app/debug/edit_procedure_param_values.h"
#include "app/debug/edit_procedure_param_values_frame.h"
#include "app/debug/value_rows_view.h"
#include "app/editor/param_values_cache.h"
#include "debugger/mysql/mysql_start_values.h"
#include "input_dialog_pictures.h"
#include "modal_answerer.h"
#include "routine_test_objects.h"
#include "user_folders.h"

namespace quelmo::app_test {
namespace {

using M = TXNR_ParameterMode;

// Entries are appended, so the last call made is the newest: it has the highest index in the cache
// and stands in row 0 of the view. Values go in as stored, so a NULL is written "<nullstr>" and an
// empty text "<emptystr>".
void AddEntry(TParamValuesCache& cache, const std::vector<std::pair<std::string, std::string>>& lines) {
  TParamValuesEntry* entry = cache.AddEntry();
  for (const auto& [name, value] : lines) entry->Add(name, value);
}

// Read in binary mode, so that the byte order mark and the CR LF line ends, which the tests check,
// arrive unchanged. A file that cannot be opened gives an empty string, not an error.
std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Each test builds its dialogs as locals over this fixture's procedure and collects what they
// report in notices_. The dialogs' hooks capture the fixture or the test's locals, so a dialog
// must not outlive the test body.
class ParamHistoryDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDataFolders();
    module_ = std::make_unique<TdmGlobalComps>();
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    folder_ = std::filesystem::temp_directory_path() /
              ("param_history_" + std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    // OnActionStart is shared by the whole process, and a test may have set it to a lambda that
    // refers to its locals. Clearing it here keeps such a lambda from being called in a later
    // test.
    OnActionStart = nullptr;
    module_.reset();
    std::filesystem::remove_all(folder_);
  }
  // A dialog for procedure(a INT, b VARCHAR(10)) over `history`; notices are collected.
  std::unique_ptr<TfrmEditProcedureParamValues> Dialog(TParamValuesCache* history) {
    auto dialog = TfrmEditProcedureParamValues::CreateForProcedure(nullptr, history, &procedure_);
    dialog->Notify = [this](const QString& text, TMsgDlgType) { notices_ << text; };
    // answer_ is read when the question comes, not when the dialog is built, so a test can answer
    // No to one click and Yes to the next on the same dialog.
    dialog->Frame()->Ask = [this](const QString&, TMsgDlgType, TMsgDlgButtons) { return answer_; };
    return dialog;
  }
  static QStringList Row(QTreeWidget* view, int row) {
    QStringList cells;
    for (int column = 0; column < view->columnCount(); ++column)
      cells << view->topLevelItem(row)->text(column);
    return cells;
  }

  // Being a member, it is in place before SetUp calls InitDataFolders and goes only after TearDown
  // is done.
  ScopedUserFolders user_;
  std::unique_ptr<TdmGlobalComps> module_;
  std::filesystem::path folder_;
  // Row 0 of the value grid is a, row 1 is b; the tests address the parameters by these numbers.
  TTreeRoutine procedure_{"p", TXNR_ObjectType::Procedure, "",
                          {{"a", "INT", M::In}, {"b", "VARCHAR(10)", M::InOut}}};
  QStringList notices_;
  TModalResult answer_ = mrYes;
};

TEST_F(ParamHistoryDialogTest, TheViewShowsAColumnPerNameSortedAndTheNewestEntryOnTop) {
  TParamValuesCache history;
  // The names b, A, a and C make three columns. The shared column keeps the spelling A of the
  // older entry.
  AddEntry(history, {{"b", "1"}, {"A", "<emptystr>"}});
  AddEntry(history, {{"a", "2"}, {"C", "<nullstr>"}});
  auto dialog = Dialog(&history);
  QTreeWidget* view = dialog->Frame()->lvHistory;
  QStringList captions;
  for (int column = 0; column < view->columnCount(); ++column)
    captions << view->headerItem()->text(column);
  EXPECT_EQ(captions, (QStringList{"A", "b", "C"}))
      << "one column for A and a, sorted without regard to case";
  ASSERT_EQ(view->topLevelItemCount(), 2);
  // The top row is the second entry: a is 2, b is missing and C is NULL. A missing name and an
  // empty text both give an empty cell, while NULL shows its marker.
  EXPECT_EQ(Row(view, 0), (QStringList{"2", "", "<nullstr>"}));
  EXPECT_EQ(Row(view, 1), (QStringList{"", "1", ""})) << "<emptystr> shows as an empty cell";
  view->setCurrentItem(view->topLevelItem(0));
  SaveInputDialogPicture(*dialog, "parameter-dialog-with-history");

  // A dialog without a history of its caller keeps its own, hidden while empty.
  auto own = Dialog(nullptr);
  EXPECT_TRUE(own->OwnsHistory());
  EXPECT_FALSE(dialog->OwnsHistory());
}

TEST_F(ParamHistoryDialogTest, PickingARowFillsTheNamesItHoldsAndLeavesTheOthers) {
  TParamValuesCache history;
  AddEntry(history, {{"A", "<nullstr>"}});
  AddEntry(history, {{"a", "5"}, {"B", "<emptystr>"}});
  auto dialog = Dialog(&history);
  TParamValuesDatasource& rows = dialog->Rows();
  // Set before any pick, so that a pick that wrongly cleared b would show.
  rows.SetRow(1, "kept", false);

  // View rows count from the newest: of two entries, row 1 is index 0 of the cache. Its name A
  // fills the parameter a, since names match without regard to case.
  dialog->Frame()->PickHistoryRow(1);  // the older entry: a NULL, no b
  EXPECT_TRUE(rows.Row(0).IsNull);
  EXPECT_EQ(rows.Row(0).Value, "");
  EXPECT_EQ(rows.Row(1).Value, "kept") << "a name the entry lacks keeps its value";
  EXPECT_FALSE(rows.Row(1).IsNull);

  // This entry holds both names, so the NULL left in a by the pick before must be cleared and
  // "kept" in b replaced by an empty text.
  dialog->Frame()->PickHistoryRow(0);
  EXPECT_EQ(rows.Row(0).Value, "5");
  EXPECT_FALSE(rows.Row(0).IsNull);
  EXPECT_EQ(rows.Row(1).Value, "") << "an empty text, not NULL";
  EXPECT_FALSE(rows.Row(1).IsNull);
}

TEST_F(ParamHistoryDialogTest, OkStoresTheValuesOnceAndDeletingTheTopRowRemovesTheNewest) {
  TParamValuesCache history;
  AddEntry(history, {{"a", "1"}});
  auto dialog = Dialog(&history);
  dialog->show();
  // Typed into an open editor, then Enter: the edit is posted; the next Enter clicks OK.
  const QModelIndex cell = dialog->Rows().index(1, TValueRowsModel::kValueColumn);
  dialog->Frame()->Grid()->setCurrentIndex(cell);  // opens the editor
  auto* editor = dialog->Frame()->Grid()->viewport()->findChild<QLineEdit*>();
  // Without an editor the key clicks below would go to a null pointer, so the test stops here.
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "x y");
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible());
  // This Enter goes to the grid, as the editor has taken the first one. With no edit open it
  // accepts the dialog.
  QTest::keyClick(dialog->Frame()->Grid(), Qt::Key_Return);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  ASSERT_EQ(history.Count(), 2);
  // The parameter a was never touched, so it is stored as NULL and not left out of the entry.
  EXPECT_EQ(history.GetEntry(1)->Text(), "a=<nullstr>\nb=x y\n");

  // The first round appends a=1 with b NULL as the third entry. The second round stores the same
  // values again: the equal entry goes and the new one takes its place, so the count stays 3. The
  // very first entry, a=1 alone, has no b, so it is not equal and survives.
  for (int i = 0; i < 2; ++i) {
    auto again = Dialog(&history);
    again->Rows().SetRow(0, "1", false);
    again->accept();
  }
  ASSERT_EQ(history.Count(), 3) << "an equal older entry is dropped";
  EXPECT_EQ(history.GetEntry(2)->Text(), "a=1\nb=<nullstr>\n");
  EXPECT_EQ(history.GetEntry(0)->Text(), "a=1\n");

  auto shown = Dialog(&history);
  QTreeWidget* view = shown->Frame()->lvHistory;
  answer_ = mrNo;
  // A row must be current for the delete button to be enabled. Row 0 stands for the newest entry,
  // index 2 in the cache.
  view->setCurrentItem(view->topLevelItem(0));
  ASSERT_TRUE(shown->Frame()->btnDeleteHistory->isEnabled());
  shown->Frame()->btnDeleteHistory->click();
  // The question was answered No, so the entry is still there and the same row can be deleted by
  // the next click.
  EXPECT_EQ(history.Count(), 3);
  answer_ = mrYes;
  shown->Frame()->btnDeleteHistory->click();
  ASSERT_EQ(history.Count(), 2);
  EXPECT_EQ(view->topLevelItemCount(), 2);
  // Index 1 is now the newest, which shows that the entry at index 2 was removed and not the one
  // at index 0.
  EXPECT_EQ(history.GetEntry(1)->Text(), "a=<nullstr>\nb=x y\n");
}

// A new user types the first value as the dialog opens and presses Enter to see it taken: the
// keys land in the first value cell, and that Enter ends the edit without starting the run.
TEST_F(ParamHistoryDialogTest, KeysTypedAtOnceLandInTheFirstCellAndEnterWhileEditingDoesNotStart) {
  auto dialog = Dialog(nullptr);
  dialog->show();
  dialog->activateWindow();
  // Qt reports no focus widget until a window of the application is active, so the focus checks
  // below depend on this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  TValueRowsView* grid = dialog->Frame()->Grid();
  EXPECT_EQ(QApplication::focusWidget(), grid);
  EXPECT_EQ(grid->currentIndex(), dialog->Rows().index(0, TValueRowsModel::kValueColumn));
  // The focus widget is asked for anew with each key, because the first key opens an editor that
  // takes the focus: "4" goes to the grid and "2" to the editor.
  for (char key : std::string("42")) QTest::keyClick(QApplication::focusWidget(), key);
  // The value is in the rows before Enter is pressed: typing posts the text while the editor is
  // still open.
  EXPECT_EQ(dialog->Rows().Row(0).Value, "42");
  EXPECT_FALSE(dialog->Rows().Row(0).IsNull);

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible()) << "Enter while editing started the run";
  EXPECT_NE(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(QApplication::focusWidget(), grid) << "the edit ended, the cell stays current";
  EXPECT_EQ(dialog->Rows().Row(0).Value, "42");

  // Tab walks the values, not the dialog's tool buttons: the next value's editor opens.
  QTest::keyClick(grid, Qt::Key_Tab);
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  // A widget is not its own ancestor, so this fails when the focus is on the grid itself. It holds
  // only when an editor inside the grid has the focus.
  EXPECT_TRUE(grid->isAncestorOf(QApplication::focusWidget()));
  EXPECT_EQ(grid->currentIndex(), dialog->Rows().index(1, TValueRowsModel::kValueColumn));

  // The editor Tab opened takes this Enter and closes; the next one reaches the grid and accepts.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible()) << "Enter while editing started the run";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(dialog->GetParamValue(0).Value, "42");
  // Opening and closing the editor of b without typing leaves it NULL and does not turn it into an
  // empty text.
  EXPECT_TRUE(dialog->GetParamValue(1).IsNull);
}

TEST_F(ParamHistoryDialogTest, ASavedHistoryLoadsIntoAFreshWindowAndABadFileChangesNothing) {
  // The name is in small letters on purpose: the file writes it as ABC, and loading must still
  // find the parameter.
  TTreeRoutine lower{"q", TXNR_ObjectType::Procedure, "", {{"abc", "INT", M::In}}};
  TParamValuesCache history;
  auto dialog = TfrmEditProcedureParamValues::CreateForProcedure(nullptr, &history, &lower);
  dialog->Notify = [this](const QString& text, TMsgDlgType) { notices_ << text; };
  dialog->Rows().SetRow(0, "42", false);
  const std::filesystem::path file = folder_ / "values.pvh";
  // Stands in for the file dialog. Its argument tells a save from a load.
  dialog->ChooseFile = [&](bool save) {
    EXPECT_TRUE(save);
    return QString::fromStdString(file.string());
  };
  dialog->btnSave->click();
  EXPECT_TRUE(notices_.isEmpty()) << notices_.join('\n').toStdString();
  const std::string bytes = FileBytes(file);
  // With a start position of 0, rfind looks only at the beginning, so this checks that the file
  // opens with the UTF-8 byte order mark.
  EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF", 0), 0u);
  EXPECT_NE(bytes.find("<ABC VALUE=\"42\">\r\n"), std::string::npos) << bytes;

  // No history is passed in, so this dialog starts with an empty one of its own, and the entry
  // found after the load can only come from the file.
  auto fresh = TfrmEditProcedureParamValues::CreateForProcedure(nullptr, nullptr, &lower);
  fresh->Notify = dialog->Notify;
  fresh->LoadValuesFromDisk(file);
  ASSERT_EQ(fresh->History()->Count(), 1);
  // Loading adds entries to the history; the test then picks the row to bring the value into the
  // grid.
  fresh->Frame()->PickHistoryRow(0);
  EXPECT_EQ(fresh->Rows().Row(0).Value, "42") << "ABC in the file is the parameter abc";

  const std::filesystem::path damaged = folder_ / "damaged.pvh";
  // Half of the bytes leave the document without its end. The temporary stream closes at the end
  // of this statement, so everything is on disk before the load reads it.
  std::ofstream(damaged, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  fresh->LoadValuesFromDisk(damaged);
  // Both dialogs report to the same list. The save and the good load added nothing, so the one
  // notice belongs to the damaged file.
  ASSERT_EQ(notices_.size(), 1);
  EXPECT_TRUE(notices_[0].contains("damaged.pvh")) << notices_[0].toStdString();
  EXPECT_EQ(fresh->History()->Count(), 1);
  EXPECT_EQ(fresh->Frame()->lvHistory->topLevelItemCount(), 1);
}

// An action that runs out of memory ends with the message and leaves the dialog as it was.
TEST_F(ParamHistoryDialogTest, AnActionOutOfMemoryIsToldAndTheDialogGoesOn) {
  TTreeRoutine lower{"q", TXNR_ObjectType::Procedure, "", {{"abc", "INT", M::In}}};
  auto dialog = TfrmEditProcedureParamValues::CreateForProcedure(nullptr, nullptr, &lower);
  dialog->Notify = [this](const QString& text, TMsgDlgType) { notices_ << text; };
  dialog->Rows().SetRow(0, "42", false);
  // The hook runs inside the button's slot. An exception must not leave a slot and pass through
  // Qt, so the dialog has to catch it there and turn it into a notice.
  dialog->ChooseFile = [](bool) -> QString { throw std::bad_alloc(); };
  dialog->btnLoad->click();
  dialog->btnSave->click();
  EXPECT_EQ(notices_, QStringList({"Not enough memory to load the values.",
                                   "Not enough memory to save the values."}));
  const std::filesystem::path file = folder_ / "after.pvh";
  // The same dialog is used again with a hook that works, to show that the failed actions left it
  // usable and its value in place.
  dialog->ChooseFile = [&](bool) { return QString::fromStdString(file.string()); };
  dialog->btnSave->click();
  EXPECT_EQ(notices_.size(), 2) << notices_.join('\n').toStdString();
  EXPECT_NE(FileBytes(file).find("<ABC VALUE=\"42\">"), std::string::npos);
  EXPECT_EQ(dialog->Rows().Row(0).Value, "42");
}

// Picking and deleting a history row run out of memory, as they start or in the question: an
// error box says so, the history is as it was, and the next pick and delete do their work.
TEST_F(ParamHistoryDialogTest, AHistorySlotOutOfMemoryIsToldAndTheNextOneWorks) {
  struct Case {
    const char* what;
    bool in_question;  // the Delete's question runs out, not the slot's start
  };
  for (const Case c : {Case{"take the values from the history", false},
                       Case{"delete the values", false}, Case{"delete the values", true}}) {
    SCOPED_TRACE(std::string(c.what) + (c.in_question ? " (question)" : ""));
    TParamValuesCache history;
    AddEntry(history, {{"a", "1"}});
    AddEntry(history, {{"a", "2"}});
    auto dialog = Dialog(&history);
    QTreeWidget* view = dialog->Frame()->lvHistory;
    // Compared as strings, since == on two char pointers would compare addresses.
    const bool deletes = std::string(c.what) == "delete the values";
    if (deletes) {
      // Making a row current is itself a pick, which fills a with 2. It is therefore done before
      // the failing hook is set and before "kept" is written below.
      view->setCurrentItem(view->topLevelItem(0));
      if (c.in_question) {
        dialog->Frame()->Ask = [](const QString&, TMsgDlgType, TMsgDlgButtons) -> TModalResult {
          throw std::bad_alloc();
        };
      }
    }
    dialog->Rows().SetRow(0, "kept", false);
    // Throws only for the action under test, so other actions reported through the hook go on. In
    // the question case it never throws, and the failure comes from Ask instead. It refers to c,
    // so it must be cleared before the round ends.
    OnActionStart = [&](const QString& what) {
      if (!c.in_question && what == QLatin1String(c.what)) throw std::bad_alloc();
    };
    {
      // Set up before the click, because the error box is modal: the click or the row change does
      // not return until something answers it.
      ModalAnswerer box(ModalAnswerer::Action::kClick, QMessageBox::Ok, false);
      if (deletes)
        dialog->Frame()->btnDeleteHistory->click();
      else
        view->setCurrentItem(view->topLevelItem(1));
      EXPECT_EQ(box.times_shown(), 1);
      EXPECT_EQ(box.seen().text.toStdString(), "Not enough memory to " + std::string(c.what) + ".");
    }
    OnActionStart = nullptr;
    // Neither the cache, the view nor the grid may show a half-done action.
    EXPECT_EQ(history.Count(), 2);
    EXPECT_EQ(view->topLevelItemCount(), 2);
    EXPECT_EQ(dialog->Rows().Row(0).Value, "kept");

    dialog->Frame()->Ask = [](const QString&, TMsgDlgType, TMsgDlgButtons) { return mrYes; };
    // After a failed delete row 0 is still current, and making it current again would signal no
    // change. Clearing the current row first makes the next line a real pick in every case.
    view->setCurrentItem(nullptr);
    view->setCurrentItem(view->topLevelItem(0));
    EXPECT_EQ(dialog->Rows().Row(0).Value, "2");
    dialog->Frame()->btnDeleteHistory->click();
    EXPECT_EQ(history.Count(), 1);
    EXPECT_EQ(view->topLevelItemCount(), 1);
  }
  // These failures were told in the error box, so nothing may have come through Notify as well.
  EXPECT_TRUE(notices_.isEmpty()) << notices_.join('\n').toStdString();
}

TEST_F(ParamHistoryDialogTest, ANameTheFileCannotHoldLeavesTheFileAsItWas) {
  // The parameter's name becomes the element's name in the file, as with ABC above, and XML allows
  // no "$" in a name.
  TTreeRoutine odd{"q", TXNR_ObjectType::Procedure, "", {{"p$1", "INT", M::In}}};
  const std::filesystem::path file = folder_ / "kept.pvh";
  // Known contents show whether a save that fails has already emptied or overwritten the file.
  std::ofstream(file, std::ios::binary) << "earlier bytes";
  auto dialog = TfrmEditProcedureParamValues::CreateForProcedure(nullptr, nullptr, &odd);
  dialog->Notify = [this](const QString& text, TMsgDlgType) { notices_ << text; };
  dialog->ChooseFile = [&](bool) { return QString::fromStdString(file.string()); };
  dialog->Rows().SetRow(0, "1", false);
  dialog->btnSave->click();
  ASSERT_EQ(notices_.size(), 1);
  EXPECT_TRUE(notices_[0].contains("p$1")) << notices_[0].toStdString();
  EXPECT_EQ(FileBytes(file), "earlier bytes");
  // The history was empty before the click, so the save itself stored the entry, although the file
  // could not be written.
  EXPECT_EQ(dialog->History()->Count(), 1) << "the values stay in the history";
}

// A Boolean's value is a check box in the cell, toggled by a click or the space key; it yields
// 1 or 0 as the start values take them, and NULL keeps its own box.
TEST_F(ParamHistoryDialogTest, ABooleanValueIsACheckBoxYieldingOneOrZero) {
  TTreeRoutine routine{"b",
                       TXNR_ObjectType::Procedure,
                       "",
                       {{"flag", "BOOLEAN", M::In}, {"n", "TINYINT(1)", M::In}}};
  auto dialog = TfrmEditProcedureParamValues::CreateForProcedure(nullptr, nullptr, &routine);
  dialog->show();
  TParamValuesDatasource& rows = dialog->Rows();
  TValueRowsView* grid = dialog->Frame()->Grid();
  const QModelIndex flag = rows.index(0, TValueRowsModel::kValueColumn);
  // NULL shows a cleared box too, so the check state alone does not tell NULL from 0; IsNull does.
  ASSERT_EQ(flag.data(Qt::CheckStateRole), Qt::Unchecked);
  EXPECT_TRUE(rows.Row(0).IsNull);
  EXPECT_FALSE(rows.flags(rows.index(1, TValueRowsModel::kValueColumn)) & Qt::ItemIsUserCheckable)
      << "TINYINT(1), what the server makes of BOOL, keeps the integer editor";

  grid->setCurrentIndex(flag);
  // One press turns NULL into 1: it sets the box and clears NULL together.
  QTest::keyClick(grid, Qt::Key_Space);
  EXPECT_EQ(rows.GetParamValue(0).Value, "1");
  EXPECT_FALSE(rows.GetParamValue(0).IsNull);
  EXPECT_EQ(flag.data(Qt::CheckStateRole), Qt::Checked);
  EXPECT_FALSE(flag.data(Qt::DisplayRole).isValid()) << "the box alone shows the value";
  EXPECT_TRUE(grid->viewport()->findChildren<QLineEdit*>().isEmpty()) << "no text editor";
  // Text typed on the box is not taken, and the user is told so.
  QTest::keyClick(grid, Qt::Key_X);
  EXPECT_EQ(rows.GetParamValue(0).Value, "1");
  EXPECT_EQ(QToolTip::text(),
            "Not taken: a value of type BOOLEAN is its check box; Space sets or clears it.");

  // Asks the style where it draws the box, so the click below hits it whatever the style's margins
  // are. The style makes room for a box only when HasCheckIndicator is set. The rectangle is in
  // the viewport's coordinates, so the click must go to the viewport and not to the grid.
  QStyleOptionViewItem option;
  option.initFrom(grid->viewport());
  option.rect = grid->visualRect(flag);
  option.features = QStyleOptionViewItem::HasCheckIndicator;
  const QRect box = grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option,
                                                  grid->viewport());
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
  EXPECT_EQ(rows.GetParamValue(0).Value, "0");
  EXPECT_EQ(flag.data(Qt::CheckStateRole), Qt::Unchecked);

  rows.SetNull(0, true);
  EXPECT_TRUE(rows.GetParamValue(0).IsNull);
  rows.SetRow(0, "", false);  // NULL cleared on an empty value: the cleared box is sent
  EXPECT_EQ(rows.GetParamValue(0).Value, "0");
  // Any text but 0 or 1 has to stay visible, or the user would take 7 for a plain 1.
  rows.SetRow(0, "7", false);  // a text from elsewhere: the box and the text beside it
  EXPECT_EQ(flag.data(Qt::CheckStateRole), Qt::Checked);
  EXPECT_EQ(flag.data(Qt::DisplayRole).toString(), "7");

  // Follows the two texts one step further: the start value built from them is the integer 1 or 0,
  // not a string.
  TDebugDatatype boolean;
  boolean.DataType = TXNR_Datatype::Boolean;
  EXPECT_EQ(MySQLStartValue(boolean, "1", false), TSqlValue::FromInt64(1));
  EXPECT_EQ(MySQLStartValue(boolean, "0", false), TSqlValue::FromInt64(0));
}

TEST(ValueEditorRuleTest, DateAndTimeTypesTakeIsoTextAndNumbersTheirDigits) {
  // The patterns only limit what can be typed and do not prove a value valid. The one for Decimal
  // also matches "1..2", a lone "-" and an empty text, so the server still has to judge what was
  // typed. Year takes digits like Integer and has no placeholder, unlike the other date types.
  const struct {
    TXNR_Datatype type;
    const char* placeholder;
    const char* pattern;
  } cases[] = {
      {TXNR_Datatype::Date, "YYYY-MM-DD", ""},
      {TXNR_Datatype::Time, "HH:MM:SS[.ffffff]", ""},
      {TXNR_Datatype::DateTime, "YYYY-MM-DD HH:MM:SS[.ffffff]", ""},
      {TXNR_Datatype::Timestamp, "YYYY-MM-DD HH:MM:SS[.ffffff]", ""},
      {TXNR_Datatype::Year, "", "-?[0-9]+"},
      {TXNR_Datatype::Integer, "", "-?[0-9]+"},
      {TXNR_Datatype::Decimal, "", "-?[0-9]*[.]*[0-9]*"},
      {TXNR_Datatype::VarChar, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    const TValueEditorRule rule = ValueEditorRule(static_cast<int>(c.type));
    EXPECT_EQ(rule.Placeholder, c.placeholder);
    EXPECT_EQ(rule.Pattern, c.pattern);
  }
}

}  // namespace
}  // namespace quelmo::app_test
