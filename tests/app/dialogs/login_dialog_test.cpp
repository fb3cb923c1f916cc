/*
 * Checks what the login functions show in their dialog and what they write back into the caller's
 * variables. A DialogAnswerer set up before each call inspects the dialog, fills it and closes it
 * while the call blocks. OK writes the fields back with blank ones replaced by a marker text, and
 * cancelling leaves the variables as they were.
 */
#include "app/dialogs/login_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "dialog_answerer.h"
#include "dialog_fixture.h"

namespace quelmo {
namespace {

using LoginDialog = app_test::DialogTest;

struct LoginCase {
  const char* label;
  bool show_role;
  QString user, password, role;        // in
  // Null differs from "": an empty string clears a password that was filled in, as in the last
  // case.
  const char* typed_password;          // null: the field is left as it starts
  QString out_user, out_password, out_role;
};

const QString kEmpty = QStringLiteral("<<EMPTY_PASSWORD>>");

TEST_F(LoginDialog, OkHandsBackTheFieldsWithBlanksMarked) {
  const LoginCase cases[] = {
      {"filled, role shown", true, "root", "secret", "admin", nullptr, "root", "secret", "admin"},
      {"typed password", false, "root", "", "", "typed", "root", "typed", kEmpty},
      {"all blank", true, "", "", "", nullptr, kEmpty, kEmpty, kEmpty},
      {"password cleared", true, "u", "p", "r", "", "u", kEmpty, "r"},
  };
  for (const LoginCase& c : cases) {
    SCOPED_TRACE(c.label);
    QString user = c.user, password = c.password, role = c.role;
    // Starts as the opposite of the expected value, so the check cannot pass unless the answerer
    // has set it.
    bool role_visible = !c.show_role;
    app_test::DialogAnswerer<TfrmLogin> answer([&](TfrmLogin& login) {
      EXPECT_EQ(login.UserNameEdit()->text(), c.user);
      EXPECT_EQ(login.PasswordEdit()->text(), c.password);
      EXPECT_EQ(login.RoleEdit()->text(), c.role);
      EXPECT_EQ(login.PasswordEdit()->echoMode(), QLineEdit::Password);
      // A widget counts as visible only while its window is shown, so this is read inside the
      // dialog and compared after it has closed.
      role_visible = login.RoleEdit()->isVisible() &&
                     login.findChild<QLabel*>(QStringLiteral("lblRole"))->isVisible();
      if (c.typed_password != nullptr) login.PasswordEdit()->setText(c.typed_password);
      login.accept();
    });
    EXPECT_TRUE(ShowLoginWithRole(user, password, {}, {}, c.show_role, role));
    EXPECT_EQ(answer.times_shown(), 1);
    EXPECT_EQ(role_visible, c.show_role);
    EXPECT_EQ(user, c.out_user);
    EXPECT_EQ(password, c.out_password);
    // A hidden role field comes back marked as blank too, as the second case shows.
    EXPECT_EQ(role, c.out_role);
  }
}

TEST_F(LoginDialog, CancelLeavesTheValuesAloneAndTitlesReplaceTheDialogsOwn) {
  QString user = "u", password = "", role = "r";
  app_test::DialogAnswerer<TfrmLogin> answer([](TfrmLogin& login) {
    EXPECT_EQ(login.findChild<QLabel*>(QStringLiteral("lblTitle"))->text(), "Title");
    EXPECT_EQ(login.findChild<QLabel*>(QStringLiteral("lblSubtitle"))->text(),
              "Enter authentication information");
    EXPECT_EQ(login.focusWidget(), login.UserNameEdit());
    // Typed and then cancelled, so "other" must not reach the caller's variable.
    login.UserNameEdit()->setText("other");
    login.reject();
  });
  EXPECT_FALSE(ShowLoginWithRole(user, password, "Title", {}, true, role));
  EXPECT_EQ(answer.times_shown(), 1);
  EXPECT_EQ(user, "u");
  // The blank password stays a plain empty string, as the marker is written only on OK.
  EXPECT_EQ(password, "");
  EXPECT_EQ(role, "r");
  // ShowLogin takes no role.
  app_test::DialogAnswerer<TfrmLogin> plain([](TfrmLogin& login) {
    EXPECT_FALSE(login.RoleEdit()->isVisible());
    login.accept();
  });
  EXPECT_TRUE(ShowLogin(user, password));
  EXPECT_EQ(password, kEmpty);
}

}  // namespace
}  // namespace quelmo
