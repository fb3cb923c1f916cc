// TfrmLogin: the "Connect As" dialog that asks for the user name and password of a registered
// database that does not store its password, and for a role when the caller wants one.
#pragma once

#include <QString>

#include "app/base/quelmo_form.h"

class QLabel;
class QLineEdit;

namespace quelmo {

class TfrmLogin : public TfrmQuelmoForm {
  Q_OBJECT

 public:
  explicit TfrmLogin(QWidget* parent = nullptr);

  // A blank field reads as "<<EMPTY_PASSWORD>>", which Connect takes as an empty value (an
  // empty argument would take the stored one instead).
  QString UserName() const;
  void SetUserName(const QString& user_name);
  QString Password() const;
  void SetPassword(const QString& password);
  QString Role() const;
  void SetRole(const QString& role);
  // The role's label and field show only when asked for.
  void SetRoleShown(bool shown);

  QLineEdit* UserNameEdit() const { return edUserName_; }
  QLineEdit* PasswordEdit() const { return edPassword_; }
  QLineEdit* RoleEdit() const { return edRole_; }

 private:
  QLineEdit* edUserName_;
  QLineEdit* edPassword_;
  QLabel* lblRole_;
  QLineEdit* edRole_;
};

// Shows the dialog with the given values; on OK sets both from it and answers true, on Cancel
// leaves them alone. An empty title or subtitle keeps the dialog's own.
bool ShowLogin(QString& user_name, QString& password, const QString& title = {},
               const QString& subtitle = {});
// ShowLogin that also asks for the role when `show_role` is set; the role is set on OK as well.
bool ShowLoginWithRole(QString& user_name, QString& password, const QString& title,
                       const QString& subtitle, bool show_role, QString& role);

}  // namespace quelmo
