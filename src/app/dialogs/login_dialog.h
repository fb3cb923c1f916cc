// TfrmLogin: the "Connect As" dialog that asks for the user name and password of a registered
// database that does not store its password.
#pragma once

#include <QString>

#include "app/base/quelmo_form.h"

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

  QLineEdit* UserNameEdit() const { return edUserName_; }
  QLineEdit* PasswordEdit() const { return edPassword_; }

 private:
  QLineEdit* edUserName_;
  QLineEdit* edPassword_;
};

// Shows the dialog with the given values; on OK sets both from it and answers true, on Cancel
// leaves them alone. An empty title or subtitle keeps the dialog's own.
bool ShowLogin(QString& user_name, QString& password, const QString& title = {},
               const QString& subtitle = {});

}  // namespace quelmo
