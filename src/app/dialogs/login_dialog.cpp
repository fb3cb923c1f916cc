/*
 * Asks for login details in a modal dialog, with the caller's strings serving as both input and
 * output. ShowLogin is a shortcut to ShowLoginWithRole, which fills the fields, runs the dialog
 * and writes the results back only after OK. All three getters read through ReadMarked, so a field
 * left blank comes back as a marker and not as an empty string.
 */
#include "app/dialogs/login_dialog.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "schema/db_registration.h"

namespace quelmo {

namespace {

// Tests the raw text without trimming: a field holding one space counts as filled and is returned
// as that space, while a field with no characters gives kEmptyCredential.
QString ReadMarked(const QLineEdit* edit) {
  return edit->text().isEmpty() ? QString::fromLatin1(kEmptyCredential.data(),
                                                      static_cast<int>(kEmptyCredential.size()))
                                : edit->text();
}

}  // namespace

TfrmLogin::TfrmLogin(QWidget* parent) : TfrmQuelmoForm(parent) {
  setObjectName(QStringLiteral("frmLogin"));
  setWindowTitle(QStringLiteral("Connect As"));
  setMinimumSize(223, 210);
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(QStringLiteral("Login"), this);
  title->setObjectName(QStringLiteral("lblTitle"));
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto* subtitle = new QLabel(QStringLiteral("Enter authentication information"), this);
  subtitle->setObjectName(QStringLiteral("lblSubtitle"));
  layout->addWidget(title);
  layout->addWidget(subtitle);
  auto* fields = new QFormLayout;
  edUserName_ = new QLineEdit(this);
  edUserName_->setObjectName(QStringLiteral("edUserName"));
  edPassword_ = new QLineEdit(this);
  edPassword_->setObjectName(QStringLiteral("edPassword"));
  edPassword_->setEchoMode(QLineEdit::Password);
  fields->addRow(QStringLiteral("Username"), edUserName_);
  fields->addRow(QStringLiteral("Password"), edPassword_);
  edRole_ = new QLineEdit(this);
  edRole_->setObjectName(QStringLiteral("edRole"));
  lblRole_ = new QLabel(QStringLiteral("Role"), this);
  lblRole_->setObjectName(QStringLiteral("lblRole"));
  fields->addRow(lblRole_, edRole_);
  // Needs lblRole_ and edRole_ to exist already, as it touches both. Callers that want the role
  // turn it on afterwards.
  SetRoleShown(false);
  layout->addLayout(fields);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  edUserName_->setFocus();
}

QString TfrmLogin::UserName() const {
  return ReadMarked(edUserName_);
}

void TfrmLogin::SetUserName(const QString& user_name) {
  edUserName_->setText(user_name);
}

QString TfrmLogin::Password() const {
  return ReadMarked(edPassword_);
}

void TfrmLogin::SetPassword(const QString& password) {
  edPassword_->setText(password);
}

QString TfrmLogin::Role() const {
  return ReadMarked(edRole_);
}

void TfrmLogin::SetRole(const QString& role) {
  edRole_->setText(role);
}

void TfrmLogin::SetRoleShown(bool shown) {
  lblRole_->setVisible(shown);
  edRole_->setVisible(shown);
}

bool ShowLogin(QString& user_name, QString& password, const QString& title,
               const QString& subtitle) {
  // Gives ShowLoginWithRole something to write to. The hidden field stays empty, so after OK this
  // holds the marker, which is dropped here.
  QString role;
  return ShowLoginWithRole(user_name, password, title, subtitle, false, role);
}

bool ShowLoginWithRole(QString& user_name, QString& password, const QString& title,
                       const QString& subtitle, bool show_role, QString& role) {
  TfrmLogin login;
  login.SetUserName(user_name);
  login.SetPassword(password);
  login.SetRole(role);
  login.SetRoleShown(show_role);
  // The labels are not kept as members, so they are found by the object names set in the
  // constructor. Renaming one there would make findChild return null here.
  if (!title.isEmpty()) login.findChild<QLabel*>(QStringLiteral("lblTitle"))->setText(title);
  if (!subtitle.isEmpty())
    login.findChild<QLabel*>(QStringLiteral("lblSubtitle"))->setText(subtitle);
  if (login.exec() != QDialog::Accepted) return false;
  user_name = login.UserName();
  password = login.Password();
  // Written even when show_role is false: an empty role passed in then comes back as the marker.
  role = login.Role();
  return true;
}

}  // namespace quelmo
