/*
 * Drives the dialog in which objects are picked from a checkable, filtered list. The dialog
 * changes the caller's selection list in place, so the tests act on lines or buttons and then read
 * that list. Typing a filter only starts a timer; the lines change when it fires or when a test
 * calls FillList itself. The last test goes through SelectObjects, which shows the dialog and
 * returns whether it was accepted.
 */
#include "app/dialogs/select_objects.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "app/base/memory_shortage.h"
#include "dialog_answerer.h"
#include "dialog_fixture.h"
#include "modal_answerer.h"
#include "routine_test_objects.h"

namespace quelmo::app_test {
namespace {

class SelectObjectsTest : public DialogTest {
 protected:
  void TearDown() override {
    // The hook is global and its lambda captures locals of a test. Clearing it here keeps it from
    // outliving them when a test stops early.
    OnActionStart = nullptr;
    DialogTest::TearDown();
  }
  void SetUp() override {
    DialogTest::SetUp();
    // The names are chosen for the filters: "place" has to find both place_order and PLACE_refund,
    // so case must not count, and "o" finds only place_order and report_customers.
    for (const char* name : {"place_order", "report_customers", "PLACE_refund", "credit"})
      owned_.push_back(XNR_MakeOwned<TTreeRoutine>(name, TXNR_ObjectType::Procedure, "()",
                                                   std::vector<TParameterSpec>{}));
    for (auto& object : owned_) available_.push_back(object.get());
  }
  // Writes each visible line as "+name" when checked and "-name" when not, so one comparison
  // covers order, filter and checks.
  static QStringList Lines(const TfrmSelectObjects& dialog) {
    QStringList lines;
    for (int row = 0; row < dialog.ObjectList()->count(); ++row) {
      const QListWidgetItem* item = dialog.ObjectList()->item(row);
      lines << (item->checkState() == Qt::Checked ? "+" : "-") + item->text();
    }
    return lines;
  }
  static std::vector<std::string> Names(const TObjectList& list) {
    std::vector<std::string> names;
    for (IXNR_BaseInterface* object : list) names.push_back(object->GetName());
    return names;
  }

  // Owns the objects. The two lists below hold plain pointers into it, so it has to outlive them
  // and each dialog; being declared first, it is destroyed last.
  std::vector<TXNR_Owned<TTreeRoutine>> owned_;
  TObjectList available_;
  TObjectList selected_;
};

TEST_F(SelectObjectsTest, TheFilterAppliesOnceItsTimerFires) {
  // Index 2 is PLACE_refund, which therefore has to open already checked.
  selected_ = {available_[2]};
  TfrmSelectObjects dialog(available_, selected_);
  EXPECT_EQ(Lines(dialog),
            QStringList({"-place_order", "-report_customers", "+PLACE_refund", "-credit"}));
  EXPECT_EQ(dialog.FilterTimer().interval(), TfrmSelectObjects::kFilterDelayMs);
  EXPECT_TRUE(dialog.FilterTimer().isSingleShot());
  QTest::keyClicks(dialog.FilterEdit(), "place");
  EXPECT_TRUE(dialog.FilterTimer().isActive());
  EXPECT_EQ(dialog.ObjectList()->count(), 4);  // nothing before the timer fires
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.FilterTimer().isActive(); }, 30000));
  // The check on PLACE_refund survives the rebuilding of the list.
  EXPECT_EQ(Lines(dialog), QStringList({"-place_order", "+PLACE_refund"}));
}

TEST_F(SelectObjectsTest, ChecksKeepTheSelectionInStep) {
  TfrmSelectObjects dialog(available_, selected_);
  dialog.ObjectList()->item(3)->setCheckState(Qt::Checked);
  dialog.ObjectList()->item(1)->setCheckState(Qt::Checked);
  EXPECT_EQ(Names(selected_), (std::vector<std::string>{"credit", "report_customers"}));
  dialog.ObjectList()->item(3)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(Names(selected_), (std::vector<std::string>{"report_customers"}));
  // Select All and None act on the lines the filter shows.
  dialog.FilterEdit()->setText("o");
  // Called directly so that the test need not wait for the filter timer.
  dialog.FillList();
  ASSERT_EQ(dialog.ObjectList()->count(), 2);
  dialog.findChild<QToolButton*>("btnSelectAll")->click();
  // report_customers was selected already, so it keeps its place and is not added twice;
  // place_order goes behind it.
  EXPECT_EQ(Names(selected_), (std::vector<std::string>{"report_customers", "place_order"}));
  dialog.findChild<QToolButton*>("btnSelectNone")->click();
  EXPECT_TRUE(selected_.empty());
}

// A check and Select All run out of memory as they start: an error box says so, the selection
// is as it was, and the next Select None and Select All do their work.
TEST_F(SelectObjectsTest, ACheckOutOfMemoryIsToldAndTheNextOneWorks) {
  struct Case {
    // Serves twice: it picks the action in which the hook throws, and it is the end of the
    // expected message.
    const char* what;
    void (*act)(TfrmSelectObjects&);
  };
  const Case cases[] = {
      {"select the object",
       [](TfrmSelectObjects& dialog) { dialog.ObjectList()->item(1)->setCheckState(Qt::Checked); }},
      {"select the objects",
       [](TfrmSelectObjects& dialog) { dialog.findChild<QToolButton*>("btnSelectAll")->click(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    selected_.clear();
    TfrmSelectObjects dialog(available_, selected_);
    OnActionStart = [&](const QString& what) {
      // Throws for the named action only, so other actions that pass through the hook are left
      // alone.
      if (what == QLatin1String(c.what)) throw std::bad_alloc();
    };
    {
      ModalAnswerer box(ModalAnswerer::Action::kClick, QMessageBox::Ok, false);
      c.act(dialog);
      EXPECT_EQ(box.seen().text.toStdString(), "Not enough memory to " + std::string(c.what) + ".");
    }
    OnActionStart = nullptr;
    EXPECT_TRUE(selected_.empty());
    dialog.findChild<QToolButton*>("btnSelectNone")->click();
    dialog.findChild<QToolButton*>("btnSelectAll")->click();
    EXPECT_EQ(selected_.size(), available_.size());
  }
}

TEST_F(SelectObjectsTest, ClosingWithNothingCheckedTakesTheHighlightedLine) {
  struct Case {
    const char* label;
    bool accept;
    int checked;  // -1: none
    std::vector<std::string> selected;
  };
  // Row 2, PLACE_refund, is highlighted in each case. With no check it becomes the selection, even
  // on Cancel, where only the return value differs. With row 0 checked the highlight is ignored
  // and place_order alone is selected.
  for (const Case& c : {Case{"OK, none checked", true, -1, {"PLACE_refund"}},
                        Case{"Cancel, none checked", false, -1, {"PLACE_refund"}},
                        Case{"OK, one checked", true, 0, {"place_order"}}}) {
    SCOPED_TRACE(c.label);
    selected_.clear();
    DialogAnswerer<TfrmSelectObjects> answer([&](TfrmSelectObjects& dialog) {
      if (c.checked >= 0) dialog.ObjectList()->item(c.checked)->setCheckState(Qt::Checked);
      dialog.ObjectList()->setCurrentRow(2);
      c.accept ? dialog.accept() : dialog.reject();
    });
    EXPECT_EQ(SelectObjects(available_, selected_), c.accept);
    EXPECT_EQ(answer.times_shown(), 1);
    EXPECT_EQ(Names(selected_), c.selected);
  }
}

}  // namespace
}  // namespace quelmo::app_test
