// The dialogs as the user sees them, filled as in use. With QUELMO_DIALOG_PICTURES set to a
// folder (run under xvfb-run), each is also saved there as a picture for the developers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>

#include "app/dialogs/login_dialog.h"
#include "app/dialogs/message_window.h"
#include "app/dialogs/register_database.h"
#include "app/dialogs/select_objects.h"
#include "app/dialogs/text_find_dialog.h"
#include "app/dialogs/wait_dialog.h"
#include "dialog_fixture.h"
#include "routine_test_objects.h"

namespace quelmo::app_test {
namespace {

using DialogPictures = DialogTest;

// Shows the window, checks that it can be drawn, and hides it again so the next one starts alone.
// The name becomes part of the file name, so each call needs its own. A failed ASSERT here leaves
// only this helper, and the test goes on with the next dialog.
void Picture(QWidget& window, const char* name) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_FALSE(window.grab().isNull()) << name;
  // Without the variable the dialogs are still shown and grabbed, only nothing is saved. With
  // /tmp/p the wait dialog goes to /tmp/p/42-wait.png; the folder must exist, as saving does not
  // create it.
  if (const char* folder = std::getenv("QUELMO_DIALOG_PICTURES")) {
    EXPECT_TRUE(window.grab().save(QStringLiteral("%1/42-%2.png").arg(folder, name)));
  }
  window.hide();
}

TEST_F(DialogPictures, EachDialogShowsFilled) {
  TfrmLogin login;
  login.SetUserName("root");
  login.SetPassword("secret");
  login.SetRole("debugger");
  login.SetRoleShown(true);
  Picture(login, "login-role");

  TfrmMessage messages;
  messages.SetMessages({{"The routine was stopped.", 0},
                        {"Column 'total' was truncated at row 1 of the INSERT into orders; the "
                         "value is kept as the server stored it.",
                         1},
                        {"Access denied for user 'shop'@'localhost' (using password: YES)", 2}});
  Picture(messages, "messages");

  TfrmTextFindDialog find;
  find.TextCombo()->addItems({"total", "customer_id"});
  find.TextCombo()->setEditText("total");
  Picture(find, "find-text");

  // Keeps the routines alive for the lists, which get only the pointers from get(). It is declared
  // before the dialog and so is destroyed after it.
  std::vector<TXNR_Owned<TTreeRoutine>> routines;
  TObjectList available, selected;
  for (const char* name : {"credit_rating", "place_order", "report_customers", "restock"}) {
    routines.push_back(XNR_MakeOwned<TTreeRoutine>(name, TXNR_ObjectType::Procedure, "()",
                                                   std::vector<TParameterSpec>{}));
    available.push_back(routines.back().get());
  }
  // The selected entry is the same object as in the available list, here place_order, and not a
  // second one of that name.
  selected.push_back(available[1]);
  TfrmSelectObjects select(available, selected);
  Picture(select, "select-objects");

  ShowWaitDialog({}, "Initializing debugger...");
  // The dialog is not created by the test but fetched through Current(), so a null must end the
  // test before the next line dereferences it.
  ASSERT_NE(TfrmWaitAMoment::Current(), nullptr);
  Picture(*TfrmWaitAMoment::Current(), "wait");
  HideWaitDialog();

  TfrmRegisterDatabase wizard(nullptr);
  Picture(wizard, "register-welcome");
  // Leaves the welcome page pictured above, so that the second picture shows the page with the
  // fields filled below.
  wizard.next();
  wizard.AliasEdit()->setText("Shop on the test server");
  wizard.HostEdit()->setText("db.example.test");
  wizard.PortEdit()->setValue(3307);
  wizard.DatabaseCombo()->setEditText("shop");
  wizard.UserEdit()->setText("debugger");
  wizard.PasswordEdit()->setText("secret");
  Picture(wizard, "register-database");
}

}  // namespace
}  // namespace quelmo::app_test
