// The register-database wizard against the private server: the pages and their buttons, the
// connection test and the database list on a worker (a server that never answers included),
// the port's range, what Finish writes for a new and for an edited registration, and the ways
// Finish is refused.
#include "app/dialogs/register_database.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <memory>

#include "app/base/kx_help.h"
#include "app/dialogs/database_probe.h"
#include "db/mysql/test_server.h"
#include "foundation/file_io.h"
#include "support/freezable_proxy.h"
#include "main_window_fixture.h"
#include "modal_answerer.h"
#include "support/load_bounds.h"

namespace quelmo {
namespace {

using app_test::ModalAnswerer;
using Wizard = TfrmRegisterDatabase;

// The count goes to qWaitFor as a plain number of milliseconds, so this constant has to stay in
// that unit.
constexpr auto kBound = test::LoadedBound(std::chrono::seconds(3));

// Holds the steps the wizard tests share. A test opens a wizard, fills in the account, and runs
// each connection test or list fetch through Probe, which returns the text of the message box. The
// file text is read from disk, so checks on it see what was really saved and not what the manager
// holds in memory.
class RegisterDatabaseTest : public app_test::MainWindowTest {
 protected:
  // With null the wizard makes a new registration; with a pointer it edits that one. The caller
  // owns the wizard, while the registration stays with whoever passed it and has to outlive the
  // wizard.
  std::unique_ptr<Wizard> Open(TDBRegistration* registration = nullptr) {
    auto wizard = std::make_unique<Wizard>(registration);
    wizard->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(wizard.get()));
    return wizard;
  }
  // Fills the Database page with the private server's account and `password`.
  static void Fill(Wizard& wizard, const test::TestServer& server, const std::string& password) {
    // Moves on only from the Welcome page, so Fill can be called again on the Database page, as
    // the first test does to replace a wrong password.
    if (wizard.currentId() == Wizard::kWelcomePage) wizard.next();
    wizard.AliasEdit()->setText("Private");
    wizard.HostEdit()->setText("127.0.0.1");
    wizard.PortEdit()->setValue(int(server.port));
    wizard.UserEdit()->setText(QString::fromStdString(server.user));
    wizard.PasswordEdit()->setText(QString::fromStdString(password));
  }
  // Runs the test or the list and answers the message it shows (none for a list that worked).
  static QString Probe(Wizard& wizard, const std::function<void()>& start) {
    // The answerer has to exist before start() runs, because the box can open at any point from
    // then until the wait ends. Without a box the returned text is empty, which callers compare
    // with "".
    ModalAnswerer answer(ModalAnswerer::Action::kClick, QMessageBox::Ok, false);
    start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !wizard.Busy(); }, int(kBound.count())));
    return answer.seen().text;
  }
  // A hidden button counts as not enabled here. Tests that need to tell hidden from greyed out ask
  // the button itself.
  static bool Enabled(Wizard& wizard, QWizard::WizardButton which) {
    return wizard.button(which)->isVisible() && wizard.button(which)->isEnabled();
  }
  static std::string FileText() {
    return ReadFileBytes(TDBRegistrationManager::Instance().FileName());
  }
};

TEST_F(RegisterDatabaseTest, ANewRegistrationWalksBothPagesAndFinishesOnlyAfterAPassedTest) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  auto wizard = Open();
  EXPECT_EQ(wizard->currentId(), Wizard::kWelcomePage);
  EXPECT_EQ(wizard->currentPage()->title(), "Welcome");
  EXPECT_EQ(wizard->currentPage()->subTitle(),
            "Via this wizard, you will register a database for use with Quelmo");
  ASSERT_EQ(wizard->ConnectivityCombo()->count(), 1);
  EXPECT_EQ(wizard->ConnectivityCombo()->currentText(), "MySQL");
  EXPECT_EQ(wizard->ConnectivityCombo()->currentData().toInt(), 7);
  EXPECT_TRUE(Enabled(*wizard, QWizard::NextButton));
  EXPECT_FALSE(Enabled(*wizard, QWizard::FinishButton));
  EXPECT_FALSE(Enabled(*wizard, QWizard::BackButton));
  EXPECT_FALSE(wizard->button(QWizard::HelpButton)->isVisible());
  EXPECT_EQ(wizard->buttonText(QWizard::BackButton), "< &Back");
  EXPECT_EQ(wizard->buttonText(QWizard::NextButton), "&Next >");

  wizard->next();
  EXPECT_EQ(wizard->currentPage()->subTitle(),
            "Enter the database connection & authentication details.");
  EXPECT_FALSE(Enabled(*wizard, QWizard::NextButton));
  EXPECT_FALSE(Enabled(*wizard, QWizard::FinishButton));
  EXPECT_TRUE(Enabled(*wizard, QWizard::BackButton));
  EXPECT_EQ(wizard->PortEdit()->value(), 3306);
  EXPECT_EQ(wizard->FetchButton()->toolTip(), "Fetch List of Available Databases");

  // A wrong password: the server's 1045 with its number, and the wizard keeps what was typed.
  Fill(*wizard, server, "wrong password");
  // The click only starts the attempt; the refusal arrives while Probe waits for the wizard to
  // stop being busy.
  const QString refused = Probe(*wizard, [&] { wizard->TestButton()->click(); });
  EXPECT_TRUE(refused.startsWith("Error 1045 (28000): Access denied")) << refused.toStdString();
  EXPECT_FALSE(Enabled(*wizard, QWizard::FinishButton));
  // Finish by the keyboard's default or by code is refused the same way.
  wizard->accept();
  EXPECT_TRUE(wizard->isVisible());
  EXPECT_EQ(wizard->AliasEdit()->text(), "Private");
  EXPECT_EQ(wizard->PasswordEdit()->text(), "wrong password");

  Fill(*wizard, server, server.password);
  // This time the test is started by the method and not by the button, so both ways in are
  // covered.
  EXPECT_EQ(Probe(*wizard, [&] { wizard->TestConnection(); }), "Connection test succeeded!");
  ASSERT_TRUE(Enabled(*wizard, QWizard::FinishButton));
  wizard->button(QWizard::FinishButton)->click();
  EXPECT_EQ(wizard->result(), QDialog::Accepted);

  TDBRegistrationManager& manager = TDBRegistrationManager::Instance();
  ASSERT_EQ(manager.GetCount(), 1);
  EXPECT_EQ(manager.GetRegistration(0)->GetAlias(), "Private");
  const std::string file = FileText();
  // The space before PASSWORD in the next search matters: without it, PROMPT_FOR_PASSWORD=" would
  // match as well, since it ends in the same text.
  EXPECT_NE(file.find("PASSWORD_PROTECTED=\""), std::string::npos) << file;
  EXPECT_EQ(file.find(" PASSWORD=\""), std::string::npos) << file;
  EXPECT_EQ(file.find(server.password), std::string::npos);
  // Compared for equality, so one extra bit for the group or for others fails the test: the mode
  // has to be exactly 0600.
  EXPECT_EQ(std::filesystem::status(manager.FileName()).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(RegisterDatabaseTest, AlwaysPromptTestsWithTheTypedPasswordAndStoresNone) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  auto wizard = Open();
  Fill(*wizard, server, server.password);
  wizard->PromptCheck()->setChecked(true);
  // Prompting must not lock the field, because the connection test below still needs the typed
  // password.
  EXPECT_TRUE(wizard->PasswordEdit()->isEnabled());
  EXPECT_EQ(Probe(*wizard, [&] { wizard->TestConnection(); }), "Connection test succeeded!");
  wizard->button(QWizard::FinishButton)->click();
  ASSERT_EQ(wizard->result(), QDialog::Accepted);
  const std::string file = FileText();
  EXPECT_EQ(file.find(" PASSWORD=\""), std::string::npos) << file;
  EXPECT_EQ(file.find("PASSWORD_PROTECTED"), std::string::npos) << file;
  // The file records that the password is to be asked for, while neither the plain nor the sealed
  // form is written.
  EXPECT_NE(file.find("PROMPT_FOR_PASSWORD"), std::string::npos) << file;
}

TEST_F(RegisterDatabaseTest, ThePortTakesOnlyOneTo65535) {
  auto wizard = Open();
  wizard->next();
  // "taken" says whether the box ends up holding the typed number. For "70000" the value has to be
  // something else within 1 to 65535; for "65535" it has to be 65535 itself.
  struct {
    const char* typed;
    bool taken;
  } cases[] = {{"0", false}, {"65536", false}, {"70000", false}, {"1", true}, {"65535", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Each case starts again from 3306, so a value left by the case before cannot pass for the
    // result. Selecting it all makes the typed digits replace it.
    wizard->PortEdit()->setValue(3306);
    wizard->PortEdit()->selectAll();
    // Real key presses are used because setValue() would clamp the number without going through
    // the typing checks. Tab then leaves the field, which commits the text.
    QTest::keyClicks(wizard->PortEdit(), c.typed);
    QTest::keyClick(wizard->PortEdit(), Qt::Key_Tab);
    const int port = wizard->PortEdit()->value();
    EXPECT_EQ(port == QString(c.typed).toInt(), c.taken) << port;
    EXPECT_TRUE(port >= 1 && port <= 65535) << port;
  }
}

TEST_F(RegisterDatabaseTest, TheListSelectsTheTypedDatabaseOrElseTheFirst) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  auto wizard = Open();
  Fill(*wizard, server, server.password);
  QComboBox& list = *wizard->DatabaseCombo();
  // The typed name is in the server's list, so it has to stay selected after the fetch fills the
  // combo box.
  list.setEditText("mysql");
  EXPECT_EQ(Probe(*wizard, [&] { wizard->FetchButton()->click(); }), "");
  ASSERT_GT(list.count(), 1);
  EXPECT_GE(list.findText("information_schema"), 0);
  EXPECT_EQ(list.currentText(), "mysql");

  list.setEditText("no_such_database");
  // Opening the drop-down fetches the list first, then shows it.
  EXPECT_EQ(Probe(*wizard, [&] { list.showPopup(); }), "");
  EXPECT_EQ(list.currentIndex(), 0);
  EXPECT_EQ(list.currentText(), list.itemText(0));
  // Probe returns as soon as the wizard is no longer busy, and the drop-down may appear slightly
  // later, hence a second wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return list.view()->isVisible(); }, int(kBound.count())));
  list.hidePopup();

  // A port nothing listens on: the client's error with its number (2002 or 2003 by the
  // client library's version).
  wizard->PortEdit()->setValue(1);
  const QString refused = Probe(*wizard, [&] { wizard->FetchDatabaseList(); });
  EXPECT_TRUE(refused.startsWith("Error 2002 (HY000): Can't connect") ||
              refused.startsWith("Error 2003 (HY000): Can't connect"))
      << refused.toStdString();
  // A failed fetch leaves the earlier list and its selection in place.
  EXPECT_EQ(list.currentText(), list.itemText(0));
}

TEST_F(RegisterDatabaseTest, AServerThatNeverAnswersLeavesTheWindowLiveAndCancelClosesAtOnce) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  // Held by pointer so that the test can destroy it midway, while the worker is still waiting on
  // the connection.
  auto proxy = std::make_unique<test::TFreezableProxy>(server.port);
  proxy->Freeze();
  auto wizard = Open();
  Fill(*wizard, server, server.password);
  wizard->PortEdit()->setValue(int(proxy->Port()));
  // A 10 ms timer could fire about 30 times in the 300 ms wait below. Asking for 5 leaves room for
  // a busy machine, yet a blocked GUI thread would give none.
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);
  // Lives until the end of the test, so it also catches a box that opens after Cancel. Its count
  // has to stay at zero.
  ModalAnswerer late(ModalAnswerer::Action::kClick, QMessageBox::Ok, false);
  wizard->TestConnection();
  // Everything below relies on the attempt still running, so the test stops here if it has already
  // ended.
  ASSERT_TRUE(wizard->Busy());
  QTest::qWait(300);
  EXPECT_GE(ticks, 5) << "the GUI thread waited for the server";
  EXPECT_TRUE(wizard->Busy());
  EXPECT_EQ(wizard->cursor().shape(), Qt::WaitCursor);
  EXPECT_FALSE(wizard->TestButton()->isEnabled());
  EXPECT_FALSE(wizard->FetchButton()->isEnabled());
  EXPECT_FALSE(Enabled(*wizard, QWizard::FinishButton));

  // Cancel has to work in the middle of an attempt: the window is gone before the worker has its
  // answer.
  wizard->button(QWizard::CancelButton)->click();
  EXPECT_FALSE(wizard->isVisible());
  EXPECT_EQ(wizard->result(), QDialog::Rejected);
  // The server goes away: the worker's failure comes back and is dropped unseen.
  proxy.reset();
  JoinDatabaseProbes();
  // Runs the event loop once the workers are done, so that a late result gets its chance to open a
  // box. Without this the zero count below would prove little.
  QTest::qWait(50);
  EXPECT_EQ(late.times_shown(), 0) << late.seen().text.toStdString();
  EXPECT_EQ(TDBRegistrationManager::Instance().GetCount(), 0);
}

TEST_F(RegisterDatabaseTest, EditingOpensOnTheDatabasePageAndFinishKeepsTheStoredPassword) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  TDBRegistration* registration = Register("Stored", server.port, server.user, server.password);
  // A database every server keeps: the fetched list selects the registration's own, and other
  // tests make and drop theirs on the same server meanwhile.
  registration->Properties().SetDatabase("information_schema");
  registration->SetDescription("kept as it is");
  TDBRegistrationManager::Instance().Update(registration);
  // As a later start reads it: the password sealed only.
  TDBRegistrationManager::Instance().RefreshFromFile(*registration);
  // Guards the premise of the test: with the plain password still in the properties, the later
  // Connect could succeed without the sealed one.
  ASSERT_FALSE(registration->Properties().Contains(kRegPropPassword));

  auto wizard = Open(registration);
  EXPECT_EQ(wizard->currentId(), Wizard::kDatabasePage);
  EXPECT_TRUE(wizard->button(QWizard::BackButton)->isVisible());
  // Back is shown but greyed out, so the two states are checked separately here; Enabled() would
  // give false for a hidden button too.
  EXPECT_FALSE(wizard->button(QWizard::BackButton)->isEnabled());
  // An edited registration can be finished at once, whereas a new one needs a passed connection
  // test first.
  EXPECT_TRUE(Enabled(*wizard, QWizard::FinishButton));
  EXPECT_EQ(wizard->AliasEdit()->text(), "Stored");
  EXPECT_EQ(wizard->PortEdit()->value(), int(server.port));
  // The empty field with its placeholder stands for "leave the password as it is", so finishing
  // with it empty must not erase the stored one.
  EXPECT_EQ(wizard->PasswordEdit()->text(), "");
  EXPECT_EQ(wizard->PasswordEdit()->placeholderText(), "(unchanged)");
  wizard->button(QWizard::FinishButton)->click();
  ASSERT_EQ(wizard->result(), QDialog::Accepted);
  // Read back from the file, so the checks below see what Finish wrote and not values left in
  // memory.
  TDBRegistrationManager::Instance().RefreshFromFile(*registration);
  EXPECT_EQ(registration->GetDescription(), "kept as it is");
  // The caller supplies nothing but empty strings, so the connection depends on the password that
  // the save kept.
  ASSERT_NO_THROW(registration->Connect("", ""));
  EXPECT_TRUE(registration->IsConnected());
  registration->Disconnect();

  // Again: the test and the list use the stored password too; a new alias is kept.
  wizard = Open(registration);
  EXPECT_EQ(Probe(*wizard, [&] { wizard->TestConnection(); }), "Connection test succeeded!");
  EXPECT_EQ(Probe(*wizard, [&] { wizard->FetchDatabaseList(); }), "");
  EXPECT_GT(wizard->DatabaseCombo()->count(), 0);
  wizard->AliasEdit()->setText("Renamed");
  wizard->button(QWizard::FinishButton)->click();
  ASSERT_EQ(wizard->result(), QDialog::Accepted);
  TDBRegistrationManager::Instance().RefreshFromFile(*registration);
  EXPECT_EQ(registration->GetAlias(), "Renamed");
  ASSERT_NO_THROW(registration->Connect("", ""));
  registration->Disconnect();
}

TEST_F(RegisterDatabaseTest, FinishIsRefusedWithoutAnAliasAndWhenTheFileCannotBeWritten) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  TDBRegistration* registration = Register("Stored", server.port, server.user, server.password);
  auto wizard = Open(registration);
  // Two spaces, not an empty text: an alias of blanks alone counts as missing.
  wizard->AliasEdit()->setText("  ");
  {
    // The inner block ends this answerer before the next one is set up, so each box is matched
    // with its own click.
    ModalAnswerer answer(ModalAnswerer::Action::kClick, QMessageBox::Ok, false);
    wizard->button(QWizard::FinishButton)->click();
    EXPECT_EQ(answer.seen().text, "Please enter an alias for the database.");
  }
  EXPECT_TRUE(wizard->isVisible());

  // The store's lock cannot be made: the save fails before anything is written.
  TDBRegistrationManager& manager = TDBRegistrationManager::Instance();
  const std::filesystem::path lock = manager.Folder() / "databases.xml.lock";
  // An earlier save may have left a lock file, and create_directory would fail on it. With a
  // directory of that name in the way, the lock can no longer be opened as a file.
  std::filesystem::remove(lock);
  std::filesystem::create_directory(lock);
  // Taken after the lock is blocked and before Finish, so that the comparison below shows the
  // failed save changed no byte.
  const std::string before = FileText();
  wizard->AliasEdit()->setText("Renamed");
  {
    ModalAnswerer answer(ModalAnswerer::Action::kClick, QMessageBox::Ok, false);
    wizard->button(QWizard::FinishButton)->click();
    EXPECT_TRUE(answer.seen().text.contains("databases.xml.lock"))
        << answer.seen().text.toStdString();
  }
  EXPECT_TRUE(wizard->isVisible());
  // The new alias must not stay in the registration when the save fails, or memory and file would
  // disagree.
  EXPECT_EQ(registration->GetAlias(), "Stored") << "the registration as the file has it";
  EXPECT_EQ(FileText(), before);
  wizard->reject();

  // A new one is not added either.
  auto added = Open();
  Fill(*added, server, server.password);
  // The connection test has to pass first, otherwise Finish would be disabled and the click would
  // never reach the save.
  EXPECT_EQ(Probe(*added, [&] { added->TestConnection(); }), "Connection test succeeded!");
  {
    ModalAnswerer answer(ModalAnswerer::Action::kClick, QMessageBox::Ok, false);
    added->button(QWizard::FinishButton)->click();
    EXPECT_FALSE(answer.seen().text.isEmpty());
  }
  EXPECT_TRUE(added->isVisible());
  // Only "Stored" remains: the registration that could not be saved is not left in the manager
  // either.
  EXPECT_EQ(manager.GetCount(), 1);
  // Removes the empty directory, so that later saves in this folder can make their lock again.
  std::filesystem::remove(lock);
}

TEST_F(RegisterDatabaseTest, F1OpensTheWizardsHelpPage) {
  QStringList missing;
  // Collects what the help system reports; the list staying empty shows that the page was found.
  TkxHelp::Instance()->SetMessageHook([&](const QString& message) { missing << message; });
  auto wizard = Open();
  wizard->activateWindow();
  // The key press is meant for the active window, so the test waits for that before sending F1.
  ASSERT_TRUE(QTest::qWaitForWindowActive(wizard.get()));
  QTest::keyClick(wizard.get(), Qt::Key_F1);
  EXPECT_TRUE(missing.isEmpty()) << missing.join('\n').toStdString();
  ASSERT_NE(TkxHelp::Instance()->HelpWindow(), nullptr);
  EXPECT_TRUE(TkxHelp::Instance()->HelpWindow()->toPlainText().contains("Register Database"));
}

}  // namespace
}  // namespace quelmo
