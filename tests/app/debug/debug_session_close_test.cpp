// A run whose statement the interrupt cannot end, because it waits for a second session's lock
// and the server no longer answers (the debugging connection passes through a proxy that is
// frozen) or refuses the interrupt's own connection (the account is locked once the debugging
// connection stands). Reset, Stop and a disconnect give up and keep the run; closing the window
// cuts the debugging connection off, and the server rolls the transaction back.
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "app/shell/dock_layout.h"
#include "app/base/edition_specific.h"
#include "app/dialogs/wait_dialog.h"
#include "app/sql/edit_sql_simple.h"
#include "debug_session_fixture.h"
#include "support/freezable_proxy.h"
#include "lock_holder.h"
#include "modal_answerer.h"
#include "support/load_bounds.h"

namespace quelmo {
namespace {

using app_test::DebugSessionTest;

// A frozen server answers again this late: far beyond every bound below.
constexpr std::chrono::seconds kThawAfter{30};

class DebugSessionCloseTest : public DebugSessionTest {
 protected:
  // Orders as a second session sees them with the debugging transaction's own rows.
  long DirtyOrders() {
    return std::stol(AsAdministrator(
        "SET SESSION TRANSACTION ISOLATION LEVEL READ UNCOMMITTED; SELECT COUNT(*) FROM orders;"));
  }
  std::string DebuggingSessionId() {
    std::unique_ptr<TXNR_Cursor> cursor = registration_->GetConnection()->CreateCursor();
    cursor->SetSQLText("SELECT CONNECTION_ID()");
    cursor->Open();
    const std::string id = cursor->FieldAsString(0);
    cursor->Close();
    return id;
  }
  // place_order runs to its end (its order stays uncommitted), starts again and runs into the
  // INSERT, which waits for the holder's lock on the gap after the last order.
  void RunIntoALockWait(std::unique_ptr<TLockHolder>& holder) {
    FinishARun();
    if (HasFatalFailure()) return;
    notices_.clear();
    Key(Qt::Key_F9);  // starts again at the first statement, the transaction still open
    ASSERT_FALSE(Finished());
    holder = std::make_unique<TLockHolder>(
        name_, QStringLiteral("SELECT COUNT(*) FROM orders WHERE id > 1000000 FOR UPDATE"));
    Press(Qt::Key_F9);
    QTest::qWait(500);
    ASSERT_TRUE(Session().IsRunning()) << "the insert waits for the holder's lock";
  }
  // The registration connected again, through a proxy the test can freeze.
  std::unique_ptr<test::TFreezableProxy> ConnectThroughProxy() {
    auto proxy = std::make_unique<test::TFreezableProxy>(port_);
    Window().DisconnectRegistration(registration_);
    registration_->Properties().SetPort(proxy->Port());
    TDBRegistrationManager::Instance().Update(registration_);
    ConnectByDoubleClick(registration_);
    EXPECT_TRUE(registration_->IsConnected());
    return proxy;
  }
  // place_order run to its end, its order not committed.
  void FinishARun() {
    StartDebugging("place_order", {"1", "10"});
    Key(Qt::Key_F9);
    ASSERT_TRUE(Finished()) << notices_.join('\n').toStdString();
    ASSERT_TRUE(Session().CanCommit());
  }
  // The window closed, the question before it answered `answer`.
  void CloseTheWindow(TModalResult answer) {
    app_test::ModalAnswerer quit(app_test::ModalAnswerer::Action::kClick, QMessageBox::Yes, false);
    answers_ = {answer};
    Window().close();
  }
  void LockTheAccount() {
    ASSERT_EQ(
        AsAdministrator(QStringLiteral("ALTER USER '%1'@'127.0.0.1' ACCOUNT LOCK;").arg(name_)),
        "");
  }
  bool SessionGone(const std::string& id) {
    QString sessions;
    for (int wait = 0; wait < 100 && sessions != "0"; ++wait) {
      QTest::qWait(100);
      sessions = QString::fromStdString(AsAdministrator(
          QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1;")
              .arg(QString::fromStdString(id))));
    }
    return sessions == "0";
  }
};

// The debugged routine's text is read off the GUI thread: while the server does not answer, the
// window keeps running and says that the debugger is being set up, and closing cuts the read
// off as it cuts off a run.
TEST_F(DebugSessionCloseTest, OpeningARoutineOnAServerThatStoppedAnsweringKeepsTheWindowRunning) {
  const std::unique_ptr<test::TFreezableProxy> proxy = ConnectThroughProxy();
  ASSERT_TRUE(registration_->IsConnected());
  const QModelIndex node = FindNode({}, QStringLiteral("place_order"));
  ASSERT_TRUE(node.isValid());
  proxy->Freeze();
  std::optional<test::TThawLater> thaw(std::in_place, *proxy, kThawAfter);
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);

  QElapsedTimer opening;
  opening.start();
  QTreeView* tree = Window().DatabaseTreeView();
  tree->scrollTo(node);
  const QPoint at = app_test::NodePoint(*tree, node);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  EXPECT_LT(opening.elapsed(), test::LoadedBound(std::chrono::seconds(1)).count());
  // The timer keeps firing while the server is silent: the thaw comes only after 30 s.
  QElapsedTimer turning;
  turning.start();
  while (ticks < 10 && turning.elapsed() < 20000) QTest::qWait(20);
  EXPECT_GE(ticks, 10) << "the GUI thread waited for the server";
  EXPECT_LT(turning.elapsed(), 20000) << "the GUI thread waited for the server";
  EXPECT_TRUE(Session().IsRunning());
  ASSERT_NE(TfrmWaitAMoment::Current(), nullptr);
  EXPECT_EQ(TfrmWaitAMoment::Current()->TextLabel()->text(), "Initializing debugger...");

  QElapsedTimer close_time;
  close_time.start();
  CloseTheWindow(mrYes);
  EXPECT_LT(close_time.elapsed(), 5000 + test::LoadedBound(std::chrono::seconds(2)).count());
  EXPECT_FALSE(Session().HasDebugView());
  EXPECT_FALSE(Session().IsRunning());
  EXPECT_FALSE(Window().isVisible());
  EXPECT_EQ(TfrmWaitAMoment::Current(), nullptr);
  thaw.reset();
  proxy->Thaw();
}

TEST_F(DebugSessionCloseTest, ClosingCutsOffAStatementThatDoesNotEndAndTheServerRollsBack) {
  const long before = Orders();
  const std::unique_ptr<test::TFreezableProxy> proxy = ConnectThroughProxy();
  ASSERT_TRUE(registration_->IsConnected());
  const std::string id = DebuggingSessionId();
  std::unique_ptr<TLockHolder> holder;
  RunIntoALockWait(holder);
  if (HasFatalFailure()) return;
  EXPECT_EQ(DirtyOrders(), before + 1) << "the first run's order, not committed";
  proxy->Freeze();

  QElapsedTimer close_time;
  close_time.start();
  CloseTheWindow(mrYes);
  EXPECT_LT(close_time.elapsed(), 5000 + test::LoadedBound(std::chrono::seconds(2)).count());
  EXPECT_GE(close_time.elapsed(), 4500) << "the interrupted command was waited for first";
  EXPECT_FALSE(Session().HasDebugView());
  EXPECT_FALSE(Session().IsRunning());
  EXPECT_FALSE(Window().isVisible());
  EXPECT_TRUE(QFile::exists(DataFolderFile(QLatin1String(kDockingSettingsFileName))))
      << "layout saved";
  EXPECT_TRUE(notices_.isEmpty()) << notices_.join('\n').toStdString();

  // The server answers again: the link the window dropped reaches it, and once the lock is gone
  // it ends the session and rolls back.
  proxy->Thaw();
  holder->Say("ROLLBACK; SELECT 1;");
  EXPECT_TRUE(SessionGone(id));
  EXPECT_EQ(DirtyOrders(), before);
}

// Ending a finished run's transaction while the server does not answer: the window waits for it
// at most the answer limit, then cuts the link off (the server rolls back when it sees it go)
// and lets the registration go, saying why. The proxy hands on what it held once thawed: a
// COMMIT the window gave up on is carried out after all, which is why its outcome is not known.
TEST_F(DebugSessionCloseTest, EndingTheTransactionOnASilentServerCutsTheLinkAtTheLimit) {
  Session().SetAnswerLimitForTesting(std::chrono::seconds(2));
  struct TCase {
    const char* name;
    std::function<void()> end;
    const char* says;
    long kept;  // orders the server keeps in the end
  };
  const TCase cases[] = {
      {"Commit", [&] { Session().Commit(); }, "whether the server committed", 1},
      {"Rollback", [&] { Session().Rollback(); }, "the server rolled the debugging transaction",
       0},
      {"Reset, rolled back", [&] { answers_ = {mrNo}; Session().Reset(); },
       "the server rolled the debugging transaction", 0},
      {"Stop, rolled back", [&] { answers_ = {mrNo}; Session().Stop(); },
       "the server rolled the debugging transaction", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const long before = Orders();
    const std::unique_ptr<test::TFreezableProxy> proxy = ConnectThroughProxy();
    ASSERT_TRUE(registration_->IsConnected());
    const std::string id = DebuggingSessionId();
    FinishARun();
    if (HasFatalFailure()) return;
    notices_.clear();
    proxy->Freeze();

    QElapsedTimer time;
    time.start();
    {
      const test::TThawLater thaw(*proxy, kThawAfter);
      c.end();
    }
    EXPECT_GE(time.elapsed(), 1500) << "the server was waited for first";
    EXPECT_LT(time.elapsed(), 2000 + test::LoadedBound(std::chrono::seconds(1)).count());
    EXPECT_FALSE(Session().HasDebugView());
    EXPECT_FALSE(registration_->IsConnected());
    ASSERT_EQ(notices_.size(), 1) << notices_.join('\n').toStdString();
    EXPECT_TRUE(notices_[0].contains("did not answer within 2 seconds")) << notices_[0].toStdString();
    EXPECT_TRUE(notices_[0].contains(c.says)) << notices_[0].toStdString();

    proxy->Thaw();
    EXPECT_TRUE(SessionGone(id));
    EXPECT_EQ(DirtyOrders(), before + c.kept);
  }
}

TEST_F(DebugSessionCloseTest, ClosingAfterAFinishedRunOnASilentServerCutsTheLinkAtTheLimit) {
  const long before = Orders();
  Session().SetAnswerLimitForTesting(std::chrono::seconds(2));
  const std::unique_ptr<test::TFreezableProxy> proxy = ConnectThroughProxy();
  ASSERT_TRUE(registration_->IsConnected());
  const std::string id = DebuggingSessionId();
  FinishARun();
  if (HasFatalFailure()) return;
  proxy->Freeze();

  QElapsedTimer close_time;
  close_time.start();
  {
    const test::TThawLater thaw(*proxy, kThawAfter);
    CloseTheWindow(mrNo);  // Roll Back
  }
  EXPECT_LT(close_time.elapsed(), 2000 + test::LoadedBound(std::chrono::seconds(1)).count());
  EXPECT_FALSE(Session().HasDebugView());
  EXPECT_FALSE(Window().isVisible());
  proxy->Thaw();
  EXPECT_TRUE(SessionGone(id));
  EXPECT_EQ(DirtyOrders(), before);
}

TEST_F(DebugSessionCloseTest, ResetStopAndDisconnectThatCannotInterruptTellAndKeepTheRun) {
  std::unique_ptr<TLockHolder> holder;
  RunIntoALockWait(holder);
  if (HasFatalFailure()) return;
  LockTheAccount();
  QSignalSpy settled(&Session(), &TDebugSession::CommandSettled);
  const std::pair<const char*, std::function<void()>> commands[] = {
      {"Reset", [&] { Press(Qt::Key_F2, Qt::ControlModifier); }},
      {"Stop", [&] { Press(Qt::Key_F5, Qt::ShiftModifier); }},
      {"Disconnect", [&] { Window().DisconnectRegistration(registration_); }},
  };
  for (const auto& [name, command] : commands) {
    SCOPED_TRACE(name);
    notices_.clear();
    QElapsedTimer time;
    time.start();
    command();
    EXPECT_GE(time.elapsed(), 4500);
    EXPECT_LT(time.elapsed(), 5000 + test::LoadedBound(std::chrono::seconds(1)).count());
    ASSERT_EQ(notices_.size(), 1);
    EXPECT_TRUE(notices_[0].contains("did not end within 5 seconds")) << notices_[0].toStdString();
    EXPECT_TRUE(notices_[0].contains("The interrupt failed")) << notices_[0].toStdString();
    EXPECT_TRUE(Session().HasDebugView());
    EXPECT_TRUE(Session().IsRunning());
    EXPECT_TRUE(Session().Debugger().Executing);
    EXPECT_TRUE(Action("aDebugPause")->isEnabled());
    EXPECT_TRUE(registration_->IsConnected());
  }
  EXPECT_EQ(settled.count(), 0);

  // The statement ends once the holder lets go; the run stops before its next statement.
  holder->Say("ROLLBACK; SELECT 1;");
  ASSERT_TRUE(settled.wait(10000));
  EXPECT_FALSE(Session().IsRunning());
  EXPECT_FALSE(Finished());
  EXPECT_TRUE(Action("aDebugRun")->isEnabled());
  Press(Qt::Key_F5, Qt::ShiftModifier);
  EXPECT_FALSE(Session().HasDebugView());
}

// A stepped-over CALL of a routine that runs as another account (SQL SECURITY DEFINER), whose
// KILL the server refuses the debugging account ("You are not owner of thread"): Pause tells
// the server's reason at once, and Reset ends the run without waiting out the give-up time,
// cutting the connection off as a lost one ends.
class DebugSessionKillRefusedTest : public DebugSessionCloseTest {
 protected:
  // The callee's text is the debugger's to read (a stepped-over CALL is looked into first).
  void CreateTestObjects() override {
    ASSERT_EQ(AsAdministrator(QStringLiteral(
                  "\nDELIMITER $$\n"
                  "CREATE PROCEDURE spin_as_owner() SQL SECURITY DEFINER BEGIN\n"
                  "  DECLARE i BIGINT DEFAULT 0; WHILE i >= 0 DO SET i = i + 1; END WHILE;\n"
                  "END$$\nDELIMITER ;\n")),
              "");
    CreateAsDefiner(QStringLiteral("CREATE DEFINER = %1 PROCEDURE calls_spin() CALL spin_as_owner();"
                                   "GRANT SELECT ON mysql.proc TO %1;"));
  }
};

TEST_F(DebugSessionKillRefusedTest, PauseTellsTheRefusalAndResetCutsTheConnection) {
  StartDebugging("calls_spin", {});
  ASSERT_TRUE(Session().HasDebugView()) << notices_.join('\n').toStdString();
  const std::string id = DebuggingSessionId();
  Press(Qt::Key_F9);
  QTest::qWait(500);
  ASSERT_TRUE(Session().IsRunning()) << notices_.join('\n').toStdString();
  notices_.clear();
  Press(Qt::Key_F9);  // Pause
  const auto told_by = std::chrono::steady_clock::now() + test::LoadedBound(std::chrono::seconds(5));
  while (notices_.isEmpty() && std::chrono::steady_clock::now() < told_by) QTest::qWait(50);
  ASSERT_EQ(notices_.size(), 1);
  EXPECT_TRUE(notices_[0].contains("The server refused to interrupt the running statement"))
      << notices_[0].toStdString();
  EXPECT_TRUE(notices_[0].contains("You are not owner of thread")) << notices_[0].toStdString();
  EXPECT_TRUE(Session().IsRunning());

  notices_.clear();
  QElapsedTimer time;
  time.start();
  Press(Qt::Key_F2, Qt::ControlModifier);  // Reset
  // Bounded: the window never waits on a statement the server will not interrupt.
  EXPECT_LT(time.elapsed(), 5000 + test::LoadedBound(std::chrono::seconds(1)).count());
  ASSERT_EQ(notices_.size(), 1) << notices_.join('\n').toStdString();
  EXPECT_TRUE(notices_[0].contains("You are not owner of thread")) << notices_[0].toStdString();
  EXPECT_TRUE(notices_[0].contains("The connection to the server was lost"))
      << notices_[0].toStdString();
  EXPECT_FALSE(Session().HasDebugView());
  EXPECT_FALSE(registration_->IsConnected());
  // The loop runs as its owner until the owner's kill.
  AsAdministrator(QStringLiteral("KILL %1;").arg(QString::fromStdString(id)));
  EXPECT_TRUE(SessionGone(id));
}

// Nothing the window does on a server that stopped answering holds the window: its timer keeps
// ticking through each call that waits for the outcome (within the bounds it had), and what
// goes on by itself (a paused run's cancel, the SQL editor's statement and its interrupt)
// leaves the window at once while the worker waits.
TEST_F(DebugSessionCloseTest, ASilentServerNeverHoldsTheWindow) {
  Session().SetAnswerLimitForTesting(std::chrono::seconds(2));
  // Every wait for the silent server lasts 2 seconds at least (the answer limit, the connect of
  // an interrupt's own connection): a GUI thread that took part in one would leave a gap that
  // long between two ticks.
  constexpr qint64 kServerWaitMs = 2000;
  int ticks = 0;
  qint64 longest_gap = 0;
  QElapsedTimer since_tick;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    longest_gap = std::max(longest_gap, since_tick.restart());
    ++ticks;
  });
  auto count_from_now = [&] {
    ticks = 0;
    longest_gap = 0;
    since_tick.start();
  };
  timer.start(10);
  TfrmEditSQLSimple* editor = nullptr;
  // A paused run with the SQL editor beside it, done with its own first read.
  auto editor_open = [&] {
    StartDebugging("place_order", {"1", "10"});
    Action("aSQLEditor")->trigger();
    editor = Window().SQLEditor();
    ASSERT_NE(editor, nullptr);
    editor->Notify = [](const QString&, TMsgDlgType) {};
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Session().IsRunning(); }, 30000));
  };
  auto editor_runs = [&] {
    editor->SetSQLText("SELECT COUNT(*) FROM orders");
    editor->RunQuery();
  };
  struct TCase {
    const char* name;
    std::function<void()> before;  // the state it starts from, the server still answering
    std::function<void()> call;    // made with the server silent
    // Whether the call waits for its outcome (the window live meanwhile); else it returns at
    // once and the work it started waits on the worker.
    bool waits;
    std::function<bool()> still_waiting;
  };
  auto running = [&] { return Session().IsRunning(); };
  const TCase cases[] = {
      {"Commit", [&] { FinishARun(); }, [&] { Session().Commit(); }, true, {}},
      {"Rollback", [&] { FinishARun(); }, [&] { Session().Rollback(); }, true, {}},
      {"Reset", [&] { FinishARun(); },
       [&] {
         answers_ = {mrNo};
         Session().Reset();
       },
       true, {}},
      {"Stop", [&] { FinishARun(); },
       [&] {
         answers_ = {mrNo};
         Session().Stop();
       },
       true, {}},
      {"Pause", [&] { StartDebugging("place_order", {"1", "10"}); },
       [&] {
         Session().Run();
         // Once the run waits for the server: a pause before would stop it at once.
         ASSERT_TRUE(QTest::qWaitFor(
             [&] { return registration_->GetConnection()->RunningStatementId() != 0; }, 20000));
         Session().Pause();
       },
       false, running},
      {"the SQL editor's Run", editor_open, editor_runs, false,
       [&] { return editor->IsRunning(); }},
      {"the SQL editor's Interrupt", editor_open,
       [&] {
         editor_runs();
         // Once the worker has sent it (the silent server never sees it).
         ASSERT_TRUE(QTest::qWaitFor(
             [&] { return registration_->GetConnection()->RunningStatementId() != 0; }, 20000));
         editor->Interrupt();
       },
       false, [&] { return editor->IsRunning(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<test::TFreezableProxy> proxy = ConnectThroughProxy();
    ASSERT_TRUE(registration_->IsConnected());
    c.before();
    if (HasFatalFailure()) return;
    notices_.clear();
    proxy->Freeze();
    {
      const test::TThawLater thaw(*proxy, kThawAfter);
      QElapsedTimer time;
      time.start();
      count_from_now();
      c.call();
      if (c.waits) {
        EXPECT_GE(ticks, 10) << "the GUI thread waited for the server";
      } else {
        EXPECT_LT(time.elapsed(), test::LoadedBound(std::chrono::seconds(1)).count());
        // Long past the pause's own cancel, and past any wait that stood for the server.
        while (ticks < 100 && time.elapsed() < 20000) QTest::qWait(20);
        EXPECT_GE(ticks, 100) << "the GUI thread waited for the server";
        EXPECT_TRUE(c.still_waiting()) << "the worker waits for the silent server";
      }
      EXPECT_LT(longest_gap, kServerWaitMs) << "the GUI thread waited for the server";
      EXPECT_LT(time.elapsed(), 5000 + test::LoadedBound(std::chrono::seconds(2)).count());
    }
    proxy->Thaw();
    if (Session().IsRunning()) {
      QSignalSpy settled(&Session(), &TDebugSession::CommandSettled);
      ASSERT_TRUE(settled.wait(30000));
    }
    if (Session().HasDebugView()) Session().CloseDebugView();
    ASSERT_FALSE(Session().HasDebugView()) << notices_.join('\n').toStdString();
  }

  // Closing the window while a statement waits on the silent server: at most the interrupt's
  // bound, the window live throughout.
  const std::unique_ptr<test::TFreezableProxy> proxy = ConnectThroughProxy();
  ASSERT_TRUE(registration_->IsConnected());
  StartDebugging("place_order", {"1", "10"});
  proxy->Freeze();
  const test::TThawLater thaw(*proxy, kThawAfter);
  Session().Run();
  count_from_now();
  CloseTheWindow(mrYes);
  EXPECT_GE(ticks, 10) << "the GUI thread waited for the server";
  EXPECT_LT(longest_gap, kServerWaitMs) << "the GUI thread waited for the server";
  EXPECT_FALSE(Session().HasDebugView());
  EXPECT_FALSE(Window().isVisible());
}

}  // namespace
}  // namespace quelmo
