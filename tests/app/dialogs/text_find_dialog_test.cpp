/*
 * Checks how the find dialog trades its state with a find component. Loading fills the controls
 * from the component's options, history and text, or from the editor's text when the component
 * asks for that; saving writes them back. A fake component supplies the editor's side. Most tests
 * call load and save directly, while the last one runs Execute, which does both around the shown
 * dialog.
 */
#include "app/dialogs/text_find_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dialog_answerer.h"
#include "dialog_fixture.h"
#include "modal_answerer.h"

namespace quelmo {
namespace {

using TextFindDialog = app_test::DialogTest;

// Stands in for an editor: the two overrides return whatever strings the test has set, and the
// rest of the state comes from the base class.
class TFakeFindComponent : public TFindDialogComponent {
 public:
  QString selection;
  QString word;
  QString EditorSelection() const override { return selection; }
  QString EditorWordAtCaret() const override { return word; }
};

bool Checked(const TfrmTextFindDialog& dialog, const char* name) {
  // A wrong control name is recorded as a failure and then counts as unchecked, so the test goes
  // on without using a null pointer.
  auto* button = dialog.findChild<QAbstractButton*>(QLatin1String(name));
  EXPECT_NE(button, nullptr) << name;
  return button != nullptr && button->isChecked();
}

TEST_F(TextFindDialog, EachOptionBitShowsInItsControlAndComesBack) {
  struct Case {
    unsigned bit;
    const char* set;    // checked when the bit is set
    const char* clear;  // checked when it is clear (a two-way choice), else null
  };
  const Case cases[] = {
      {kFindCaseSensitive, "cbCaseSensitive", nullptr},
      {kFindWholeWords, "cbWholeWords", nullptr},
      {kFindBackward, "rbBackward", "rbForward"},
      {kFindSelectedText, "rbSelectedText", "rbGlobal"},
      {kFindEntireScope, "rbEntireScope", "rbFromCursor"},
      {kFindRegularExpression, "cbRegularExpressions", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    // Ties each flag to its row: row 0 has to be 1, row 2 has to be 4 and row 5 has to be 32. Rows
    // therefore have to stay in bit order.
    EXPECT_EQ(c.bit, 1u << (&c - cases));
    for (bool on : {true, false}) {
      TfrmTextFindDialog dialog;
      TFakeFindComponent component;
      // Switched off because taking text from the editor also changes the scope options, which
      // would disturb the bits under test.
      component.TakeTextFromEditor = false;
      // Either this bit alone or the other five without it. For kFindBackward that is 4, then 0x3F
      // & ~4 = 0x3B, so a control wired to the wrong bit shows up in one of the two.
      component.Options = on ? c.bit : 0x3Fu & ~c.bit;
      dialog.LoadFromFindDialog(component);
      EXPECT_EQ(Checked(dialog, c.set), on);
      if (c.clear != nullptr) {
        EXPECT_EQ(Checked(dialog, c.clear), !on);
      }
    }
  }
  // Every combination comes back as it went in.
  for (unsigned options = 0; options < 64; ++options) {
    TfrmTextFindDialog dialog;
    TFakeFindComponent component;
    component.TakeTextFromEditor = false;
    component.Options = options;
    dialog.LoadFromFindDialog(component);
    // Cleared between load and save, so that the value compared below can only come from the
    // controls.
    component.Options = 0;
    dialog.SaveToFindDialog(component);
    EXPECT_EQ(component.Options, options);
  }
}

TEST_F(TextFindDialog, TakesTheEditorsSelectionOrElseTheWordAtTheCaret) {
  TFakeFindComponent component;
  component.Text = "old";
  component.Options = kFindCaseSensitive;
  // All three sources are set, so the result shows their order: the selection comes before the
  // word and the stored text. A selection also switches on selected text and entire scope, while
  // case sensitivity is kept.
  component.selection = "abc";
  component.word = "word";
  {
    TfrmTextFindDialog dialog;
    dialog.LoadFromFindDialog(component);
    EXPECT_EQ(dialog.TextCombo()->currentText(), "abc");
    EXPECT_TRUE(Checked(dialog, "rbSelectedText"));
    EXPECT_TRUE(Checked(dialog, "rbEntireScope"));
    EXPECT_TRUE(Checked(dialog, "cbCaseSensitive"));
  }
  component.selection.clear();
  // Asks for selected text although nothing is selected; loading has to fall back to the global
  // choice.
  component.Options = kFindSelectedText;
  {
    TfrmTextFindDialog dialog;
    dialog.LoadFromFindDialog(component);
    EXPECT_EQ(dialog.TextCombo()->currentText(), "word");
    EXPECT_TRUE(Checked(dialog, "rbGlobal"));
    EXPECT_TRUE(Checked(dialog, "rbFromCursor"));
  }
  // The word at the caret is still set, yet the stored text is now used.
  component.TakeTextFromEditor = false;
  TfrmTextFindDialog dialog;
  dialog.LoadFromFindDialog(component);
  EXPECT_EQ(dialog.TextCombo()->currentText(), "old");
}

TEST_F(TextFindDialog, SavingATextPutsItOnceAtTheTopOfTheHistory) {
  TFakeFindComponent component;
  component.TakeTextFromEditor = false;
  component.History = {"x", "abc", "y"};
  // The first pass moves "abc" from the middle to the top; the second finds it there already and
  // must not add it again. The count stays at 3.
  for (int time = 0; time < 2; ++time) {
    TfrmTextFindDialog dialog;
    dialog.LoadFromFindDialog(component);
    EXPECT_EQ(dialog.TextCombo()->count(), component.History.size());
    dialog.TextCombo()->setEditText("abc");
    dialog.SaveToFindDialog(component);
  }
  EXPECT_EQ(component.Text, "abc");
  EXPECT_EQ(component.History, QStringList({"abc", "x", "y"}));
}

TEST_F(TextFindDialog, ABlankTextCannotBeSearchedFor) {
  TfrmTextFindDialog dialog;
  TFakeFindComponent component;
  component.TakeTextFromEditor = false;
  dialog.LoadFromFindDialog(component);
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
  EXPECT_FALSE(dialog.SearchAllButton()->isEnabled());
  QTest::keyClicks(dialog.TextCombo()->lineEdit(), "a");
  EXPECT_TRUE(dialog.OkButton()->isEnabled());
  EXPECT_TRUE(dialog.SearchAllButton()->isEnabled());
  // A change made by code, not by typing, has to update the button as well.
  dialog.TextCombo()->setEditText({});
  EXPECT_FALSE(dialog.OkButton()->isEnabled());

  // Enter reaches accept() whatever the button shows.
  dialog.open();
  app_test::ModalAnswerer answer(app_test::ModalAnswerer::Action::kClick, QMessageBox::Ok,
                                 false);
  dialog.accept();
  EXPECT_EQ(answer.times_shown(), 1);
  EXPECT_EQ(answer.seen().text, "The search string can not be blank.");
  EXPECT_TRUE(dialog.isVisible());
  dialog.reject();
}

TEST_F(TextFindDialog, ExecuteAnswersTheButtonAndSavesUnlessCancelled) {
  struct Case {
    const char* button;
    int result;
    bool saved;
  };
  for (const Case& c : {Case{"btnOK", TfrmTextFindDialog::kResultOk, true},
                        Case{"btnSearchAll", TfrmTextFindDialog::kResultSearchAll, true},
                        Case{"btnCancel", TfrmTextFindDialog::kResultCancel, false}}) {
    SCOPED_TRACE(c.button);
    TFakeFindComponent component;
    component.selection = "abc";
    // Set up before Execute, which returns only after one of the buttons has closed the dialog.
    app_test::DialogAnswerer<TfrmTextFindDialog> answer([&](TfrmTextFindDialog& dialog) {
      dialog.TextCombo()->setEditText("def");
      dialog.findChild<QPushButton*>(QLatin1String(c.button))->click();
    });
    EXPECT_EQ(TfrmTextFindDialog::Execute(component), c.result);
    EXPECT_EQ(answer.times_shown(), 1);
    EXPECT_EQ(component.Text, c.saved ? "def" : "");
    // The selection "abc" switches both scope bits on while loading, 8 | 16 = 24, and saving
    // brings them back. After Cancel the component still has its initial 0.
    EXPECT_EQ(component.Options, c.saved ? kFindSelectedText | kFindEntireScope : 0u);
  }
}

}  // namespace
}  // namespace quelmo
