// TfrmRegisterDatabase: registering a database or editing a registration, as one plain form:
// alias, description, host, port, database, user, password and "Always prompt for password".
// The stored password is never shown: editing leaves it as it is unless a new one is typed.
#pragma once

#include "app/base/quelmo_form.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace quelmo {

class TDBRegistration;

class TfrmRegisterDatabase : public TfrmQuelmoForm {
  Q_OBJECT

 public:
  explicit TfrmRegisterDatabase(QWidget* parent = nullptr);

  void LoadFrom(const TDBRegistration& registration);
  // Writes the fields into the registration; an empty password field keeps the stored one.
  void SaveTo(TDBRegistration& registration) const;

  QLineEdit* AliasEdit() const { return edAlias_; }
  QLineEdit* DescriptionEdit() const { return edDescription_; }
  QLineEdit* HostEdit() const { return edHost_; }
  QSpinBox* PortEdit() const { return edPort_; }
  QLineEdit* DatabaseEdit() const { return edDatabase_; }
  QLineEdit* UserEdit() const { return edUser_; }
  QLineEdit* PasswordEdit() const { return edPassword_; }
  QCheckBox* PromptCheck() const { return cbPrompt_; }

 private:
  QLineEdit* edAlias_;
  QLineEdit* edDescription_;
  QLineEdit* edHost_;
  QSpinBox* edPort_;
  QLineEdit* edDatabase_;
  QLineEdit* edUser_;
  QLineEdit* edPassword_;
  QCheckBox* cbPrompt_;
};

// With no registration: a new one, added to the manager when confirmed. Else edits that one
// and saves the manager. Answers true when confirmed.
bool ShowRegisterDatabase(TDBRegistration* registration);

}  // namespace quelmo
