// TfrmRegisterDatabase: the wizard that registers a database or edits a registration. Page
// "Welcome" picks the connectivity type (MySQL is the one offered), page "Database" holds the
// connection details, "Test Connection" and the database list. Both connect on a worker: the
// wizard keeps painting while a server is slow, and Cancel closes it at once.
// The stored password is never shown: editing starts with an empty field that, left empty,
// keeps it.
#pragma once

#include <QWizard>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/base/quelmo_form.h"
#include "app/dialogs/database_probe.h"
#include "schema/password_protection.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QWizardPage;

namespace quelmo {

class TDBRegistration;

class TfrmRegisterDatabase : public TfrmQuelmoFormBase<QWizard> {
  Q_OBJECT

 public:
  enum { kWelcomePage = 0, kDatabasePage = 1 };

  // `registration` null: a new one is added on Finish. Else that one is edited.
  explicit TfrmRegisterDatabase(TDBRegistration* registration, QWidget* parent = nullptr);
  ~TfrmRegisterDatabase() override;

  TDBRegistration* Registration() const { return registration_; }

  QComboBox* ConnectivityCombo() const { return cbConnectivity_; }
  QLineEdit* AliasEdit() const { return edAlias_; }
  QLineEdit* HostEdit() const { return edHost_; }
  QSpinBox* PortEdit() const { return edPort_; }
  QComboBox* DatabaseCombo() const { return cbDatabase_; }
  QToolButton* FetchButton() const { return btnFetch_; }
  QLineEdit* UserEdit() const { return edUser_; }
  QLineEdit* PasswordEdit() const { return edPassword_; }
  QCheckBox* PromptCheck() const { return cbPrompt_; }
  QPushButton* TestButton() const { return btnTest_; }
  // A test or list is running on the worker.
  bool Busy() const { return probe_.Busy(); }

  // "Test Connection" and the list button; the outcome comes later, on this thread.
  void TestConnection();
  void FetchDatabaseList(bool open_list = false);

 protected:
  bool validateCurrentPage() override;
  void done(int result) override;
  void initializePage(int id) override;

 private:
  QWizardPage* MakeWelcomePage();
  QWidget* MakeMySQLSheet();
  void LoadFromRegistration();
  void SetBusy(bool busy);
  void ShowProbeError(const std::exception_ptr& error);
  bool DatabasePageComplete() const;
  // Where the test and the list connect; the password is wiped when the worker is done.
  struct TProbeTarget {
    std::string host, database, user, password;
    std::int64_t port = 0;
    ~TProbeTarget() { WipeSecret(password); }
  };
  // Runs `work` on the worker with the fields as they are now; `succeeded` on this thread after
  // it, or the error is shown.
  void StartProbe(std::function<void(const TProbeTarget&)> work, std::function<void()> succeeded);
  // The password the test and the list use: the typed one, else the stored one. Null when the
  // stored one cannot be opened (the user is asked to type it).
  std::optional<std::string> ProbePassword();
  // Alias, host, port, database, user, password and prompt flag into the registration; the
  // description stays as it is.
  void SaveTo(TDBRegistration& registration) const;
  bool FinishRegistration();
  void AddRegistration();
  void UpdateRegistration();

  TDBRegistration* registration_;
  QComboBox* cbConnectivity_ = nullptr;
  QStackedWidget* sheets_ = nullptr;
  QLineEdit* edAlias_ = nullptr;
  QLineEdit* edHost_ = nullptr;
  QSpinBox* edPort_ = nullptr;
  QComboBox* cbDatabase_ = nullptr;
  QToolButton* btnFetch_ = nullptr;
  QLineEdit* edUser_ = nullptr;
  QLineEdit* edPassword_ = nullptr;
  QCheckBox* cbPrompt_ = nullptr;
  QPushButton* btnTest_ = nullptr;
  bool finish_allowed_ = false;
  TDatabaseProbe probe_;
};

// With no registration: registers a new database. Else edits that one. True when it closed
// with Finish (the registration is then saved).
bool ShowRegisterDatabase(TDBRegistration* registration);

}  // namespace quelmo
