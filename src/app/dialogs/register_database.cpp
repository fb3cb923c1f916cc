/*
 * Collects the connection details of a database in a wizard and saves them as a new or changed
 * registration. The connection test and the database list both go through StartProbe, which copies
 * the fields on the GUI thread, lets probe_ do the connecting and handles the outcome in a
 * callback. A passed test sets finish_allowed_, which a new registration needs before it can be
 * finished; an existing one starts with it set. Finish leads through validateCurrentPage to
 * FinishRegistration, and a failed save keeps the wizard open.
 */
#include "app/dialogs/register_database.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWizardPage>
#include <functional>
#include <memory>
#include <vector>

#include "app/base/dsa_dialogs.h"
#include "app/base/help_contexts.h"
#include "app/base/hour_glass.h"
#include "app/base/kx_help.h"
#include "app/base/memory_shortage.h"
#include "app/base/registration_file_problems.h"
#include "db/connection_type.h"
#include "foundation/text_helpers.h"
#include "schema/db_registration.h"
#include "schema/db_registration_manager.h"
#include "schema/password_protection.h"

namespace quelmo {

namespace {

const char kWelcomeSubtitle[] = "Via this wizard, you will register a database for use with Quelmo";
const char kDatabaseSubtitle[] = "Enter the database connection & authentication details.";
const char kTestSucceeded[] = "Connection test succeeded!";
const char kNoAlias[] = "Please enter an alias for the database.";
const char kUnopenablePassword[] =
    "The stored password cannot be opened here. Type the password to test the connection or "
    "list the databases.";
constexpr int kMinimumHeight = 481;

// A page whose Next and Finish follow a test of the wizard's own.
class TWizardPage : public QWizardPage {
 public:
  // Asked each time the wizard wants to know whether the page is complete. When what it depends on
  // changes, Changed() has to be called, or the wizard's buttons keep their old state.
  std::function<bool()> Complete;
  bool isComplete() const override { return Complete ? Complete() : QWizardPage::isComplete(); }
  void Changed() { emit completeChanged(); }
};

// The database drop-down: opening it asks for the server's list first, and opens when the
// list has come.
class TDatabaseNameCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> PopupRequested;
  // Calls the base class directly, past the override below, so the finished fetch can open the
  // list without starting another fetch.
  void ShowList() { QComboBox::showPopup(); }
  void showPopup() override {
    if (PopupRequested)
      PopupRequested();
    else
      ShowList();
  }
};

// A password may be stored under either of two properties, so both are checked.
bool HasStoredPassword(const TDBRegistration& registration) {
  return registration.Properties().Contains(kRegPropPassword) ||
         registration.Properties().Contains(kRegPropProtectedPassword);
}

QPixmap WelcomePicture() {
  QPixmap picture(150, 300);
  QPainter painter(&picture);
  QLinearGradient fill(0, 0, 0, picture.height());
  fill.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
  fill.setColorAt(1, QColor(0x6f, 0xa8, 0xdc));
  painter.fillRect(picture.rect(), fill);
  const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon);
  // QIcon::pixmap may return a picture smaller than asked for, so it is scaled up to the 64 pixels
  // that the placement below counts on.
  const QPixmap drive =
      icon.pixmap(64, 64).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // The x of 43 centres the icon: (150 - 64) / 2.
  painter.drawPixmap(43, 40, drive);
  return picture;
}

}  // namespace

// The pages have to be built before LoadFromRegistration, which writes into their fields. Editing
// skips the Welcome page and allows Finish without a test, so an alias can be changed while the
// server is down.
TfrmRegisterDatabase::TfrmRegisterDatabase(TDBRegistration* registration, QWidget* parent)
    : TfrmQuelmoFormBase<QWizard>(parent), registration_(registration), probe_(this) {
  setObjectName(QStringLiteral("frmRegisterDatabase"));
  setWindowTitle(QStringLiteral("Register Database"));
  setWizardStyle(QWizard::ModernStyle);
  setOptions(QWizard::HaveFinishButtonOnEarlyPages);
  setButtonText(QWizard::BackButton, QStringLiteral("< &Back"));
  setButtonText(QWizard::NextButton, QStringLiteral("&Next >"));
  setButtonText(QWizard::FinishButton, QStringLiteral("&Finish"));
  setButtonText(QWizard::CancelButton, QStringLiteral("Cancel"));
  setButtonLayout({QWizard::Stretch, QWizard::BackButton, QWizard::NextButton,
                   QWizard::FinishButton, QWizard::CancelButton});
  resize(587, kMinimumHeight);
  setMinimumHeight(kMinimumHeight);
  setProperty(kHelpContextProperty, kHelpRegisterDatabase);

  setPage(kWelcomePage, MakeWelcomePage());
  auto* database = new TWizardPage;
  database->setTitle(QStringLiteral("Database"));
  database->setSubTitle(QLatin1String(kDatabaseSubtitle));
  database->Complete = [this] { return DatabasePageComplete(); };
  auto* database_layout = new QVBoxLayout(database);
  sheets_ = new QStackedWidget(database);
  sheets_->setObjectName(QStringLiteral("pcDatabase"));
  sheets_->addWidget(MakeMySQLSheet());
  database_layout->addWidget(sheets_);
  setPage(kDatabasePage, database);

  if (registration_) {
    LoadFromRegistration();
    finish_allowed_ = true;
    setStartId(kDatabasePage);
  }
}

TfrmRegisterDatabase::~TfrmRegisterDatabase() {
  // Done here because the field is a child widget and still exists in this destructor; Qt deletes
  // the children later, in the base class.
  edPassword_->clear();
}

QWizardPage* TfrmRegisterDatabase::MakeWelcomePage() {
  auto* page = new QWizardPage;
  page->setTitle(QStringLiteral("Welcome"));
  page->setSubTitle(QLatin1String(kWelcomeSubtitle));
  auto* layout = new QHBoxLayout(page);
  auto* picture = new QLabel(page);
  picture->setObjectName(QStringLiteral("imgWelcome"));
  picture->setPixmap(WelcomePicture());
  picture->setAlignment(Qt::AlignTop);
  layout->addWidget(picture);
  auto* fields = new QFormLayout;
  cbConnectivity_ = new QComboBox(page);
  cbConnectivity_->setObjectName(QStringLiteral("cbConnectivityType"));
  cbConnectivity_->addItem(QString::fromLatin1(XNR_ConnectionTypeName(ctMySQL)), int(ctMySQL));
  cbConnectivity_->setCurrentIndex(0);
  fields->addRow(QStringLiteral("Connectivity &type:"), cbConnectivity_);
  layout->addLayout(fields, 1);
  return page;
}

QWidget* TfrmRegisterDatabase::MakeMySQLSheet() {
  auto* sheet = new QWidget;
  sheet->setObjectName(QStringLiteral("tsMySQL"));
  auto* layout = new QFormLayout(sheet);
  // Creates a field, stores it in the member passed by reference and appends a row, so the order
  // of the calls is the order on screen. addRow makes the field the label's buddy, which is what
  // makes the & shortcuts work.
  auto edit = [&](QLineEdit*& field, const char* name, const char* label) {
    field = new QLineEdit(sheet);
    field->setObjectName(QLatin1String(name));
    layout->addRow(QLatin1String(label), field);
  };
  edit(edAlias_, "edAlias", "&Alias:");
  edit(edHost_, "edHostname", "&Hostname:");
  edHost_->setText(QStringLiteral("localhost"));
  // The client library takes 0 as its default port and wraps larger numbers to another one.
  edPort_ = new QSpinBox(sheet);
  edPort_->setObjectName(QStringLiteral("edPort"));
  edPort_->setRange(1, 65535);
  edPort_->setValue(int(kDefaultMySQLPort));
  layout->addRow(QStringLiteral("P&ort:"), edPort_);

  auto* database_row = new QHBoxLayout;
  auto* combo = new TDatabaseNameCombo(sheet);
  // Opening the drop-down only starts the fetch; the list opens from the callback once the names
  // are in. The button further down fetches without opening it.
  combo->PopupRequested = WithinMemory(QStringLiteral("list the databases"), TellShortageInBox,
                                       [this] { FetchDatabaseList(true); });
  cbDatabase_ = combo;
  cbDatabase_->setObjectName(QStringLiteral("cbDatabase"));
  cbDatabase_->setEditable(true);
  // Pressing Enter on a typed name must not add it to the list, which holds only names fetched
  // from the server.
  cbDatabase_->setInsertPolicy(QComboBox::NoInsert);
  btnFetch_ = new QToolButton(sheet);
  btnFetch_->setObjectName(QStringLiteral("btnFetchDatabases"));
  btnFetch_->setText(QStringLiteral("..."));
  btnFetch_->setToolTip(QStringLiteral("Fetch List of Available Databases"));
  connect(btnFetch_, &QToolButton::clicked, this,
          WithinMemory(QStringLiteral("list the databases"), TellShortageInBox,
                       [this] { FetchDatabaseList(); }));
  database_row->addWidget(cbDatabase_, 1);
  database_row->addWidget(btnFetch_);
  auto* database_label = new QLabel(QStringLiteral("&Database:"), sheet);
  // The row is a layout, not a single widget, so addRow cannot set a buddy. Without this line the
  // label's shortcut would not reach the field; the password row needs the same.
  database_label->setBuddy(cbDatabase_);
  layout->addRow(database_label, database_row);

  edit(edUser_, "edUsername", "&Username:");
  auto* password_row = new QHBoxLayout;
  edPassword_ = new QLineEdit(sheet);
  edPassword_->setObjectName(QStringLiteral("edPassword"));
  edPassword_->setEchoMode(QLineEdit::Password);
  cbPrompt_ = new QCheckBox(QStringLiteral("Al&ways prompt for password"), sheet);
  cbPrompt_->setObjectName(QStringLiteral("cbPromptForPassword"));
  password_row->addWidget(edPassword_, 1);
  password_row->addWidget(cbPrompt_);
  auto* password_label = new QLabel(QStringLiteral("&Password:"), sheet);
  password_label->setBuddy(edPassword_);
  layout->addRow(password_label, password_row);

  btnTest_ = new QPushButton(QStringLiteral("Test &Connection"), sheet);
  btnTest_->setObjectName(QStringLiteral("btnTestConnection"));
  // Push buttons in a dialog are auto-default, so without this Enter could start a connection
  // test.
  btnTest_->setAutoDefault(false);
  connect(btnTest_, &QPushButton::clicked, this,
          WithinMemory(QStringLiteral("test the connection"), TellShortageInBox,
                       [this] { TestConnection(); }));
  auto* test_row = new QHBoxLayout;
  test_row->addStretch(1);
  test_row->addWidget(btnTest_);
  layout->addRow(test_row);
  return sheet;
}

void TfrmRegisterDatabase::LoadFromRegistration() {
  const TDBRegProperties& properties = registration_->Properties();
  edAlias_->setText(QString::fromStdString(registration_->GetAlias()));
  edHost_->setText(QString::fromStdString(properties.GetHostName()));
  const std::int64_t port = properties.GetPort();
  // An out-of-range port leaves the default set by MakeMySQLSheet. Passed on as it is, the spin
  // box would clamp it to a wrong but plausible value: 0 would become 1 and 70000 would become
  // 65535.
  if (port >= 1 && port <= 65535) edPort_->setValue(int(port));
  cbDatabase_->setEditText(QString::fromStdString(properties.GetDatabase()));
  edUser_->setText(QString::fromStdString(properties.GetUserName()));
  // A placeholder is not text: the field still reads as empty, which ProbePassword and SaveTo take
  // as "use or keep the stored password".
  edPassword_->setPlaceholderText(HasStoredPassword(*registration_) ? QStringLiteral("(unchanged)")
                                                                    : QString());
  cbPrompt_->setChecked(properties.GetPromptForPassword());
}

void TfrmRegisterDatabase::initializePage(int id) {
  QWizard::initializePage(id);
  // One sheet per connectivity type; only MySQL's exists, since only it is offered.
  if (id == kDatabasePage) sheets_->setCurrentIndex(0);
}

bool TfrmRegisterDatabase::DatabasePageComplete() const {
  return finish_allowed_ && !probe_.Busy();
}

// Every call with true needs a later call with false, or the wait cursor and the disabled buttons
// stay. StartProbe's callback makes that call, or done() when the probe is dropped.
void TfrmRegisterDatabase::SetBusy(bool busy) {
  if (busy)
    setCursor(Qt::WaitCursor);
  else
    unsetCursor();
  btnTest_->setEnabled(!busy);
  btnFetch_->setEnabled(!busy);
  // The cast holds because the constructor makes this page a TWizardPage. Changed() has the wizard
  // ask DatabasePageComplete() again, whose answer depends on probe_.
  static_cast<TWizardPage*>(page(kDatabasePage))->Changed();
}

void TfrmRegisterDatabase::ShowProbeError(const std::exception_ptr& error) {
  ShowMessageDSA(ProbeErrorText(error), mtError);
}

std::optional<std::string> TfrmRegisterDatabase::ProbePassword() {
  // An empty string is a valid answer and means connecting without a password: it is returned when
  // nothing is typed and nothing is stored. Only null stops the probe.
  if (!edPassword_->text().isEmpty() || !registration_ || !HasStoredPassword(*registration_))
    return edPassword_->text().toStdString();
  std::optional<std::string> stored;
  try {
    stored = registration_->OpenStoredPassword();
  } catch (const std::exception&) {
    // A key that cannot be used: the store has told the user why.
  }
  // Reached both when OpenStoredPassword gives nothing and when it throws, since the catch leaves
  // the optional empty.
  if (!stored) {
    ShowMessageDSA(QLatin1String(kUnopenablePassword), mtWarning);
    edPassword_->setFocus();
  }
  return stored;
}

void TfrmRegisterDatabase::StartProbe(std::function<void(const TProbeTarget&)> work,
                                      std::function<void()> succeeded) {
  // SetBusy disables the two buttons but not the drop-down, so opening the list during a running
  // test ends up here and is ignored.
  if (probe_.Busy()) return;
  // Asked before SetBusy(true), because it may show a warning and give up; returning at that point
  // leaves the wizard usable.
  std::optional<std::string> password = ProbePassword();
  if (!password) return;
  // The worker gets copies of the fields and so never touches a widget. A std::function may be
  // copied, and the shared pointer makes all its copies use one target, whose destructor wipes the
  // password when the last of them is gone.
  auto target = std::make_shared<TProbeTarget>();
  target->host = edHost_->text().trimmed().toStdString();
  target->database = cbDatabase_->currentText().trimmed().toStdString();
  // User name and password are taken as typed, since blanks can be part of them; host and database
  // are trimmed. SaveTo does the same, so what was tested is what gets saved.
  target->user = edUser_->text().toStdString();
  target->port = edPort_->value();
  target->password = std::move(*password);
  SetBusy(true);
  probe_.Start([target, work = std::move(work)] { work(*target); },
               [this, succeeded = std::move(succeeded)](std::exception_ptr error) {
                 // Comes first so that the cursor and buttons are back to normal before a message
                 // or the list opens.
                 SetBusy(false);
                 if (error)
                   ShowProbeError(error);
                 else
                   succeeded();
               });
}

void TfrmRegisterDatabase::TestConnection() {
  StartProbe(
      [](const TProbeTarget& target) {
        TestDatabaseConnection(target.host, target.database, target.port, target.password,
                               target.user);
      },
      [this] {
        // Set before Changed(), which makes the wizard read it through DatabasePageComplete().
        finish_allowed_ = true;
        static_cast<TWizardPage*>(page(kDatabasePage))->Changed();
        ShowMessageDSA(QLatin1String(kTestSucceeded), mtInformation);
      });
}

void TfrmRegisterDatabase::FetchDatabaseList(bool open_list) {
  // Remembered because refilling the combo box overwrites its edit text.
  const std::string typed = cbDatabase_->currentText().toStdString();
  // Shared by both callbacks: the worker fills the vector, and the second callback reads it only
  // after the work has succeeded.
  auto names = std::make_shared<std::vector<std::string>>();
  StartProbe(
      [names](const TProbeTarget& target) {
        *names = FetchDatabaseNames(target.host, target.user, target.password, target.port);
      },
      [this, names, typed, open_list] {
        cbDatabase_->clear();
        for (const std::string& name : *names) cbDatabase_->addItem(QString::fromStdString(name));
        // A server that reports no databases must not cost the user the typed name, so it is put
        // back. Otherwise the current entry is chosen from the fetched names with the help of the
        // typed one.
        if (names->empty())
          cbDatabase_->setEditText(QString::fromStdString(typed));
        else
          cbDatabase_->setCurrentIndex(IndexOfOrFirst(*names, typed));
        // Calling showPopup() here would request another fetch, and each finished fetch would
        // start the next.
        if (open_list) static_cast<TDatabaseNameCombo*>(cbDatabase_)->ShowList();
      });
}

// There are three outcomes for the password: with the prompt box checked both stored forms are
// emptied, a typed password is stored, and an empty field leaves the properties alone. The last
// case keeps the old password when editing and stores none for a new registration.
void TfrmRegisterDatabase::SaveTo(TDBRegistration& registration) const {
  TDBRegProperties& properties = registration.Properties();
  registration.SetAlias(edAlias_->text().trimmed().toStdString());
  properties.SetHostName(edHost_->text().trimmed().toStdString());
  properties.SetPort(edPort_->value());
  properties.SetDatabase(cbDatabase_->currentText().trimmed().toStdString());
  properties.SetUserName(edUser_->text().toStdString());
  properties.SetPromptForPassword(cbPrompt_->isChecked());
  if (cbPrompt_->isChecked()) {
    // Asked for at every connect: nothing stored, also not an older one.
    properties.SetPassword("");
    properties.SetString(kRegPropProtectedPassword, "");
  } else if (!edPassword_->text().isEmpty()) {
    properties.SetPassword(edPassword_->text().toStdString());
  }
}

// The registration is filled in before the manager gets it, so it is complete when added. Add
// takes over ownership, and `added` is null afterwards.
void TfrmRegisterDatabase::AddRegistration() {
  TDBRegistrationManager& manager = TDBRegistrationManager::Instance();
  std::unique_ptr<TDBRegistration> added = manager.CreateRegistration();
  SaveTo(*added);
  manager.Add(std::move(added));
}

void TfrmRegisterDatabase::UpdateRegistration() {
  // A failed save leaves the registration as it was, as the file still has it.
  const std::string alias = registration_->GetAlias();
  // Copied before SaveTo overwrites the fields. The alias is saved separately because it is set on
  // the registration itself and not among its properties.
  TDBRegProperties properties;
  properties.Assign(registration_->Properties());
  SaveTo(*registration_);
  try {
    TDBRegistrationManager::Instance().Update(registration_);
  } catch (...) {
    registration_->SetAlias(alias);
    registration_->Properties().Assign(properties);
    // Passed on so that FinishRegistration shows the error and keeps the wizard open.
    throw;
  }
}

bool TfrmRegisterDatabase::FinishRegistration() {
  // An alias of blanks only counts as missing, because SaveTo would trim it to nothing.
  if (edAlias_->text().trimmed().isEmpty()) {
    ShowMessageDSA(QLatin1String(kNoAlias), mtWarning);
    edAlias_->setFocus();
    return false;
  }
  try {
    // Lives only inside the try block, so it is gone before any message appears, also when an
    // exception leaves the block.
    THourGlass hour_glass;
    if (registration_)
      UpdateRegistration();
    else
      AddRegistration();
  } catch (...) {
    // Kept first, so that problems with the registration file can be shown before the error that
    // ended the save.
    const std::exception_ptr error = std::current_exception();
    ShowRegistrationFileProblems();
    ShowProbeError(error);
    return false;
  }
  ShowRegistrationFileProblems();
  return true;
}

// Qt calls this on Next and Finish and stays on the page when it answers false. Saving happens
// here and not in done(), so a missing alias or a failed save leaves the user's input on screen.
bool TfrmRegisterDatabase::validateCurrentPage() {
  if (currentId() != kDatabasePage) return QWizard::validateCurrentPage();
  // Finish (or accept) before a connection test passed, or while one runs, does nothing.
  return DatabasePageComplete() && FinishRegistration();
}

void TfrmRegisterDatabase::done(int result) {
  // A test still waiting for its server goes on alone; its outcome is dropped.
  if (result == QDialog::Rejected) {
    probe_.Drop();
    // The dropped probe no longer runs the callback that would have done this.
    SetBusy(false);
  }
  TfrmQuelmoFormBase<QWizard>::done(result);
}

// Accepted implies a finished save, because Finish gets past validateCurrentPage only when
// FinishRegistration answered true.
bool ShowRegisterDatabase(TDBRegistration* registration) {
  TfrmRegisterDatabase form(registration, QApplication::activeWindow());
  return form.exec() == QDialog::Accepted;
}

}  // namespace quelmo
