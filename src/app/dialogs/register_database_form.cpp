/*
 * Builds the entry form for a database registration and runs it modally. ShowRegisterDatabase
 * drives it: LoadFrom copies an existing registration into the widgets, the user edits them, and
 * SaveTo writes them back after OK, so Cancel leaves the registration untouched. A new
 * registration is created only once the form is confirmed.
 */
#include "app/dialogs/register_database_form.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "app/base/dsa_dialogs.h"
#include "app/base/registration_file_problems.h"
#include "schema/db_registration.h"
#include "schema/db_registration_manager.h"

namespace quelmo {

TfrmRegisterDatabase::TfrmRegisterDatabase(QWidget* parent) : TfrmQuelmoForm(parent) {
  setObjectName(QStringLiteral("frmRegisterDatabase"));
  setWindowTitle(QStringLiteral("Register Database"));
  auto* layout = new QFormLayout(this);
  // Takes the member pointer by reference, so one call creates the field, stores it and adds its
  // row. Passing the label as text lets QFormLayout make the field its buddy, which the &
  // shortcuts need.
  auto edit = [&](QLineEdit*& field, const char* name, const char* label) {
    field = new QLineEdit(this);
    field->setObjectName(QLatin1String(name));
    layout->addRow(QLatin1String(label), field);
  };
  edit(edAlias_, "edAlias", "&Alias:");
  edit(edDescription_, "edDescription", "D&escription:");
  edit(edHost_, "edHost", "&Host:");
  edPort_ = new QSpinBox(this);
  edPort_->setObjectName(QStringLiteral("edPort"));
  // The range has to come before the value: a QSpinBox starts with 0 to 99 and would clamp 3306 to
  // 99.
  edPort_->setRange(1, 65535);
  edPort_->setValue(3306);
  layout->addRow(QStringLiteral("P&ort:"), edPort_);
  edit(edDatabase_, "edDatabase", "&Database:");
  edit(edUser_, "edUser", "&User:");
  edit(edPassword_, "edPassword", "&Password:");
  edPassword_->setEchoMode(QLineEdit::Password);
  cbPrompt_ = new QCheckBox(QStringLiteral("Al&ways prompt for password"), this);
  cbPrompt_->setObjectName(QStringLiteral("cbPrompt"));
  layout->addRow(cbPrompt_);
  connect(cbPrompt_, &QCheckBox::toggled, edPassword_, &QWidget::setDisabled);
  edHost_->setText(QStringLiteral("localhost"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addRow(buttons);
  // The alias is tested trimmed, as SaveTo stores it, so "   " is refused. Returning without
  // accept() keeps the form open.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (edAlias_->text().trimmed().isEmpty()) {
      ShowMessageDSA(QStringLiteral("Please enter an alias for the database."), mtWarning);
      return;
    }
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfrmRegisterDatabase::LoadFrom(const TDBRegistration& registration) {
  const auto& properties = registration.Properties();
  edAlias_->setText(QString::fromStdString(registration.GetAlias()));
  edDescription_->setText(QString::fromStdString(registration.GetDescription()));
  edHost_->setText(QString::fromStdString(properties.GetHostName()));
  // A port of 0 or less leaves the spin box as it is, at 3306 in a fresh form.
  if (properties.GetPort() > 0) edPort_->setValue(int(properties.GetPort()));
  edDatabase_->setText(QString::fromStdString(properties.GetDatabase()));
  edUser_->setText(QString::fromStdString(properties.GetUserName()));
  // Only the placeholder tells of a stored password. The field's text stays empty, which SaveTo
  // reads as no change.
  const bool stored = properties.Contains(kRegPropPassword) ||
                      properties.Contains(kRegPropProtectedPassword);
  edPassword_->setPlaceholderText(stored ? QStringLiteral("(unchanged)") : QString());
  cbPrompt_->setChecked(properties.GetPromptForPassword());
}

void TfrmRegisterDatabase::SaveTo(TDBRegistration& registration) const {
  auto& properties = registration.Properties();
  registration.SetAlias(edAlias_->text().trimmed().toStdString());
  registration.SetDescription(edDescription_->text().toStdString());
  properties.SetHostName(edHost_->text().trimmed().toStdString());
  properties.SetPort(edPort_->value());
  properties.SetDatabase(edDatabase_->text().trimmed().toStdString());
  properties.SetUserName(edUser_->text().toStdString());
  properties.SetPromptForPassword(cbPrompt_->isChecked());
  // The tick wins over typed text: with it set, the password is replaced by an empty one.
  if (cbPrompt_->isChecked())
    properties.SetPassword("");
  else if (!edPassword_->text().isEmpty())
    properties.SetPassword(edPassword_->text().toStdString());
}

bool ShowRegisterDatabase(TDBRegistration* registration) {
  TfrmRegisterDatabase form;
  if (registration) form.LoadFrom(*registration);
  const bool confirmed = form.exec() == QDialog::Accepted;
  if (confirmed) {
    TDBRegistrationManager& manager = TDBRegistrationManager::Instance();
    if (registration) {
      form.SaveTo(*registration);
      manager.Update(registration);
    } else {
      std::unique_ptr<TDBRegistration> added = manager.CreateRegistration();
      form.SaveTo(*added);
      // SaveTo must run first, since the move gives the registration away.
      manager.Add(std::move(added));
    }
    ShowRegistrationFileProblems();
  }
  // Runs after OK and Cancel alike, once SaveTo has read the field.
  form.PasswordEdit()->clear();
  return confirmed;
}

}  // namespace quelmo
