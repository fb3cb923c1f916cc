/*
 * Drives the real main window through connecting and disconnecting, against a listener that never
 * answers, a closed port and a test server. A connect runs while the event loop keeps turning and
 * ends with ConnectSettled, so a test starts one by double-click, waits for it to settle and then
 * checks the registration, its tree node and any message. Login and error dialogs are modal, so
 * the answerers that poll for them must exist before the step that raises the dialog. The last
 * test measures how fast the program shuts down while a keep-alive ping is stuck.
 */
#include "app/shell/main_window.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <thread>

#include "app/base/global_comps.h"
#include "app/dialogs/login_dialog.h"
#include "app/dialogs/wait_dialog.h"
#include "app/shell/database_tree_model.h"
#include "app/shell/registration_connector.h"
#include "app/shell/start_up.h"
#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_keep_alive_thread.h"
#include "db/mysql/test_server.h"
#include "foundation/kx_singleton.h"
#include "main_window_fixture.h"
#include "modal_answerer.h"
#include "schema/db_registration.h"
#include "schema/db_registration_manager.h"
#include "support/freezable_proxy.h"
#include "support/silent_listener.h"
#include "user_folders.h"
#include "support/load_bounds.h"

namespace quelmo {
namespace {

using namespace std::chrono_literals;
using app_test::ModalAnswerer;

// Answers the next login dialog: OK with `password`, or Cancel.
class LoginAnswerer : public QObject {
 public:
  LoginAnswerer(bool accept, QString password) : accept_(accept), password_(std::move(password)) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      auto* login = qobject_cast<TfrmLogin*>(QApplication::activeModalWidget());
      // The dialog may not be up yet, or another modal widget may be in front; the next tick looks
      // again.
      if (!login || !login->isVisible()) return;
      // Stopping before the dialog is answered limits each answerer to one dialog. A second prompt
      // would stay open instead of being answered unnoticed.
      timer_.stop();
      ++times_shown_;
      user_name_ = login->UserNameEdit()->text();
      // Normal is the echo mode that shows the typed characters, so true here means that the
      // password could be read on the screen.
      password_shown_ = login->PasswordEdit()->echoMode() == QLineEdit::Normal;
      login->PasswordEdit()->setText(password_);
      accept_ ? login->accept() : login->reject();
    });
    timer_.start(5);
  }
  int times_shown() const { return times_shown_; }
  const QString& user_name() const { return user_name_; }
  bool password_shown() const { return password_shown_; }

 private:
  bool accept_;
  QString password_;
  QTimer timer_;
  int times_shown_ = 0;
  QString user_name_;
  // Starts as true so that a dialog that never came up fails a check that the password was hidden.
  bool password_shown_ = true;
};

// The process's threads, without Qt's global pool: the pool starts threads when Qt likes
// (loading pages, icons) and ends them on its own timeout.
int ThreadCount() {
  // Linux lists each thread of the process as a directory here, with the thread's name in its comm
  // file.
  const QString tasks = QStringLiteral("/proc/self/task/");
  int count = 0;
  for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile name(tasks + task + QStringLiteral("/comm"));
    // comm keeps at most 15 characters and adds a line break. "Thread (pooled)" is exactly 15
    // long, so it fits whole, and startsWith skips the break. A thread that ended after the
    // listing cannot be opened and is not counted.
    if (name.open(QIODevice::ReadOnly) && !name.readAll().startsWith("Thread (pooled)")) ++count;
  }
  return count;
}

using app_test::MainWindowTest;

TEST_F(MainWindowTest, ListsTheRegistrationsByAliasUnderTheProgramsCaption) {
  Register("First", 3306, "u", "p");
  // Accents, markup characters and quotes must reach the tree unchanged, neither escaped nor
  // interpreted.
  Register("Ünïcode <&> \"second\"", 3306, "u", "p");
  EXPECT_EQ(Window().windowTitle(), "Quelmo v1.5.2 - a MySQL Stored Routine Debugger");
  TDatabaseTreeModel* model = Window().DatabaseTree();
  ASSERT_EQ(model->rowCount(), 2);
  EXPECT_EQ(NodeText(TDBRegistrationManager::Instance().GetRegistration(0)), "First");
  EXPECT_EQ(NodeText(TDBRegistrationManager::Instance().GetRegistration(1)),
            "Ünïcode <&> \"second\"");
}

TEST_F(MainWindowTest, TheWindowKeepsRunningWhileAConnectWaitsOnASilentHost) {
  SilentListener silent;
  TDBRegistration* registration = Register("Silent", silent.Port(), "nobody", "secret");
  // The spy has to be in place before the connect starts, or the signal could be missed.
  QSignalSpy settled(&Window(), &TfrmMain::ConnectSettled);
  int ticks = 0;
  QTimer timer;
  // Ticks are counted only while the GUI thread returns to its event loop, which makes them a
  // measure of whether the connect blocks it.
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10ms);

  DoubleClick(registration);
  ASSERT_TRUE(Window().IsConnecting(registration));
  EXPECT_EQ(NodeText(registration), "Silent (connecting...)");
  ASSERT_NE(TfrmWaitAMoment::Current(), nullptr);
  EXPECT_EQ(TfrmWaitAMoment::Current()->TextLabel()->text(), "Connecting...");
  EXPECT_EQ(
      QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
      Qt::WaitCursor);
  // At one tick per 10 ms about 40 are possible in this time. Asking for 10 leaves room for a slow
  // machine and still catches a blocked thread.
  QTest::qWait(400);
  EXPECT_GE(ticks, 10) << "the GUI thread was blocked by the connect";
  // Neither a second double-click nor a disconnect touches the registration meanwhile.
  DoubleClick(registration);
  Window().DisconnectRegistration(registration);
  EXPECT_TRUE(Window().IsConnecting(registration));
  EXPECT_EQ(settled.count(), 0);

  // Closing the listener makes the waiting connect fail, which raises the error box, so the
  // answerer comes first.
  ModalAnswerer answer(ModalAnswerer::Action::kClick, QMessageBox::Ok, false);
  silent.Close();
  ASSERT_TRUE(settled.wait(20000));
  EXPECT_FALSE(registration->IsConnected());
  EXPECT_EQ(NodeText(registration), "Silent");
  EXPECT_EQ(TfrmWaitAMoment::Current(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Gives the message time to appear and be answered, as it may come after the signal.
  QTest::qWait(50);
  ASSERT_EQ(answer.times_shown(), 1);
  EXPECT_TRUE(answer.seen().text.startsWith(
      QStringLiteral("Cannot connect to \"Silent\" on 127.0.0.1, port %1: ").arg(silent.Port())))
      << answer.seen().text.toStdString();
  EXPECT_FALSE(answer.seen().text.contains("secret"));
}

TEST_F(MainWindowTest, AConnectFailureNamesTheServerAndTheDemoSaysHowToStartIt) {
  unsigned port = 0;
  {
    SilentListener closed;  // bound and released: nothing listens there now
    // Reads the port while the listener still holds it. Once the block ends, a connect to that
    // port is refused quickly.
    port = closed.Port();
  }
  struct Case {
    const char* alias;
    bool demo;
  };
  for (const Case& c : {Case{"Other", false}, Case{"Quelmo demo", true}}) {
    SCOPED_TRACE(c.alias);
    TDBRegistration* registration = Register(c.alias, port, "nobody", "secret");
    // The program knows its demo by a fixed registration ID, which Register does not set, so the
    // registration is built again with that ID.
    if (c.demo) {
      // As quelmo-demo-setup stores it.
      TDBRegistrationManager& manager = TDBRegistrationManager::Instance();
      auto demo = manager.CreateRegistration();
      demo->SetIDFromString(kDemoRegistrationID);
      demo->SetAlias(c.alias);
      // The properties are copied while the old registration is still in the manager; after Remove
      // its pointer must not be used.
      demo->Properties().Assign(registration->Properties());
      manager.Remove(registration);
      // Add takes over the new registration and returns the pointer to use from here on.
      registration = manager.Add(std::move(demo));
      // The manager was changed directly, so the tree has to load its nodes again before the new
      // registration can be double-clicked.
      Window().DatabaseTree()->LoadRegistrations();
    }
    ModalAnswerer answer(ModalAnswerer::Action::kClick, QMessageBox::Ok, false);
    ConnectByDoubleClick(registration);
    QTest::qWait(50);
    ASSERT_EQ(answer.times_shown(), 1);
    const std::string text = answer.seen().text.toStdString();
    EXPECT_TRUE(answer.seen().text.startsWith(
        QStringLiteral("Cannot connect to \"%1\" on 127.0.0.1, port %2: ").arg(c.alias).arg(port)))
        << text;
    // Compares with the flag, so the hint must be present for the demo and equally must be absent
    // for another server.
    EXPECT_EQ(answer.seen().text.contains(
                  "The demo server is not running: scripts/run starts it (without --no-demo)."),
              c.demo)
        << text;
  }
}

TEST_F(MainWindowTest, AReloadedRegistrationConnectsByDoubleClickAndDisconnectsByAnother) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  Register("Private server", server.port, server.user, server.password);
  // As at the next start: the registrations come back from the file.
  TkxSingleton::FreeAllInstances();
  ASSERT_EQ(TDBRegistrationManager::Instance().GetCount(), 1);
  // Fetched from the new manager, because the registration that Register made belonged to the one
  // just freed.
  TDBRegistration* registration = TDBRegistrationManager::Instance().GetRegistration(0);

  ConnectByDoubleClick(registration);
  ASSERT_TRUE(registration->IsConnected());
  EXPECT_EQ(NodeText(registration), "Private server (connected)");
  TDatabaseTreeModel* model = Window().DatabaseTree();
  const QModelIndex node = model->RegistrationIndex(registration);
  // The registration names no database: connected, with a note instead of routine lists.
  ASSERT_EQ(model->rowCount(node), 1);
  EXPECT_EQ(model->data(model->index(0, 0, node), Qt::DisplayRole).toString().toStdString(),
            kNoDatabaseSelectedNote);
  EXPECT_TRUE(Window().DatabaseTreeView()->isExpanded(node));

  // The same gesture now disconnects, and it is done when the call returns, so there is nothing to
  // wait for.
  DoubleClick(registration);
  EXPECT_FALSE(registration->IsConnected());
  EXPECT_EQ(registration->GetConnection(), nullptr);
  EXPECT_EQ(NodeText(registration), "Private server");
  EXPECT_EQ(model->rowCount(node), 0);
}

TEST_F(MainWindowTest, AConnectTakesThePasswordAnotherWriterStoredMeanwhile) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  TDBRegistration* registration = Register("Demo", server.port, server.user, "stale");
  // Builds the window before the password changes, so that the program already holds the stale
  // one.
  Window();
  {
    // The demo setup gives the account a new password while the window is open.
    TDBRegistrationManager setup(TDBRegistrationManager::Instance().Folder());
    setup.GetRegistration(0)->Properties().SetPassword(server.password);
    setup.Update(setup.GetRegistration(0));
  }
  ConnectByDoubleClick(registration);
  EXPECT_TRUE(registration->IsConnected());
}

TEST_F(MainWindowTest, ARegistrationThatPromptsAsksForThePasswordFirst) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  struct Case {
    const char* name;
    bool accept;
    std::string password;
    bool connected;
    bool refused;  // the server's 1045 is shown
  };
  const Case cases[] = {
      {"cancelled", false, server.password, false, false},
      {"wrong password", true, "wrong'\"\\password", false, true},
      {"right password", true, server.password, true, false},
  };
  // One registration serves all the cases. The one that connects must come last, because a
  // double-click on a connected registration would disconnect it.
  TDBRegistration* registration = Register("Prompting", server.port, server.user, "", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoginAnswerer login(c.accept, QString::fromStdString(c.password));
    // Ready in each case, even where no error is expected, so that its count can show that none
    // came up.
    ModalAnswerer error(ModalAnswerer::Action::kClick, QMessageBox::Ok, false);
    ConnectByDoubleClick(registration);
    QTest::qWait(50);
    EXPECT_EQ(login.times_shown(), 1);
    EXPECT_EQ(login.user_name(), QString::fromStdString(server.user));
    EXPECT_FALSE(login.password_shown());
    EXPECT_EQ(registration->IsConnected(), c.connected);
    EXPECT_EQ(error.times_shown(), c.refused ? 1 : 0);
    if (c.refused) {
      EXPECT_TRUE(error.seen().text.contains("1045")) << error.seen().text.toStdString();
      EXPECT_FALSE(error.seen().text.contains(QString::fromStdString(c.password)));
    }
  }
  // The password given was used, not stored.
  EXPECT_EQ(registration->Properties().GetPassword(), "");
}

TEST_F(MainWindowTest, ExitEndsAKeepAliveThreadWithAPingWaitingWithinASecond) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  mysql::TMySQLKeepAliveThread::SetIntervalForTesting(60ms);
  // Far beyond the bound: the ping waits on the server, which does not answer, until exit.
  mysql::TMySQLKeepAliveThread::SetPingLimitForTesting(60s);
  // The proxy stands between the program and the server, so the test can stop the replies without
  // touching the server.
  test::TFreezableProxy proxy(server.port);
  TDBRegistration* registration = Register("Kept alive", proxy.Port(), server.user, server.password);
  // The window is built and its pending events are handled before the threads are counted, so that
  // start-up does not blur the comparison.
  Window();
  QApplication::processEvents();
  const int threads_before = ThreadCount();
  ConnectByDoubleClick(registration);
  ASSERT_TRUE(registration->IsConnected());
  auto* connection = dynamic_cast<TXNR_MySQLConnection*>(registration->GetConnection());
  ASSERT_NE(connection, nullptr);
  ASSERT_NE(connection->KeepAliveThread(), nullptr);
  // Waits at most 200 times 50 ms, or 10 seconds, for a first ping, which proves that the thread
  // works before the proxy is frozen.
  for (int wait = 0; wait < 200 && connection->KeepAliveThread()->PingCount() == 0; ++wait)
    QTest::qWait(50);
  ASSERT_GT(connection->KeepAliveThread()->PingCount(), 0u);
  proxy.Freeze();
  // The next ping is well into its wait by now.
  std::this_thread::sleep_for(300ms);

  const auto exit_started = std::chrono::steady_clock::now();
  // Takes the program down from the outside in: the window first, then the module, then the
  // registered program. The time is measured over all three.
  window_.reset();
  module_.reset();
  UnregisterProgram();
  // With a ping limit of 60 seconds, an exit that waited for the ping to give up would be far over
  // this bound.
  EXPECT_LT(std::chrono::steady_clock::now() - exit_started, test::LoadedBound(1s));
  // At most, not exactly, as many as before: other threads may have ended meanwhile, but the
  // keep-alive thread must not remain.
  EXPECT_LE(ThreadCount(), threads_before);
  // Both settings are static and outlive this test, so they are set back for the tests that
  // follow.
  mysql::TMySQLKeepAliveThread::SetIntervalForTesting(0ms);
  mysql::TMySQLKeepAliveThread::SetPingLimitForTesting(0ms);
  QApplication::processEvents();
}

}  // namespace
}  // namespace quelmo
