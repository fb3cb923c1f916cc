// The Evaluate/Modify window on its own: what is typed into "New value" replaces the value
// shown there, however the field took the focus.
#include "app/debug/debug_evaluate_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "app/base/edition_specific.h"
#include "app/base/global_comps.h"
#include "user_folders.h"

namespace quelmo {
namespace {

TEST(DebugEvaluateDialogTest, TypingIntoNewValueReplacesTheShownValue) {
  app_test::ScopedUserFolders user;
  InitDataFolders();
  TdmGlobalComps module;  // where the window keeps its place and histories
  TfrmDebugEvaluate dialog;
  dialog.OnEvaluate = [](const QString&) {};
  dialog.SetAvailable(true);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QLineEdit* field = dialog.NewValueBox()->lineEdit();
  struct TCase {
    const char* name;
    void (*focus)(QLineEdit&);
  };
  const TCase cases[] = {
      {"a click", [](QLineEdit& edit) { QTest::mouseClick(&edit, Qt::LeftButton); }},
      {"the program", [](QLineEdit& edit) { edit.setFocus(Qt::OtherFocusReason); }},
      {"a label's key",
       [](QLineEdit& edit) { QTest::keyClick(edit.window(), Qt::Key_N, Qt::AltModifier); }},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.name);
    dialog.ExpressionBox()->setFocus();
    ASSERT_FALSE(field->hasFocus());
    // A variable whose value is NULL.
    dialog.ShowEvaluation(QStringLiteral("<null>"), false, true);
    ASSERT_TRUE(field->isEnabled());
    test.focus(*field);
    ASSERT_TRUE(field->hasFocus());
    // The selection follows the focus event.
    QTest::qWait(0);
    EXPECT_EQ(field->selectedText(), QStringLiteral("<null>"));
    QTest::keyClicks(field, "42");
    EXPECT_EQ(dialog.NewValueBox()->currentText(), QStringLiteral("42"));
  }
}

}  // namespace
}  // namespace quelmo
