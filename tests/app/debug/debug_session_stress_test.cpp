// The debug session under a flood of events: a run that raises 10,000 messages while the GUI
// thread is busy elsewhere, and a Stop with a backlog of them still queued.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTreeView>
#include <chrono>
#include <thread>

#include "app/debug/debug_panels.h"
#include "app/debug/debug_session.h"
#include "app/debug/debugger_actions.h"
#include "app/debug/edit_procedure_param_values.h"
#include "app/debug/value_rows_model.h"
#include "debugger/mysql/mysql_debugger.h"
#include "demo_window_fixture.h"

namespace quelmo {
namespace {

using app_test::MainWindowDemoTest;

// count_slowly(9999): 9,999 "Looping" messages and the loop's end, 10,000 in all.
constexpr int kPasses = 9999;
constexpr int kMessages = kPasses + 1;

class DebugSessionStressTest : public MainWindowDemoTest {
 protected:
  void SetUp() override {
    MainWindowDemoTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    registration_ = RegisterDemo("Quelmo demo");
    ConnectByDoubleClick(registration_);
    ASSERT_TRUE(registration_->IsConnected());
    TDebugSession& session = Session();
    session.Ask = [](const QString&, TMsgDlgType, TMsgDlgButtons) { return mrYes; };
    session.Notify = [this](const QString& text, TMsgDlgType) { notices_ << text; };
    session.NotifyStartFailure = [this](const QString& text) { notices_ << text; };
    session.ShowInputDialog = [this](QWidget& dialog) {
      static_cast<TfrmEditProcedureParamValues&>(dialog).Rows().SetRow(0, limit_, false);
      return true;
    };
  }
  void TearDown() override {
    if (window_) Session().CloseDebugView();
    MainWindowDemoTest::TearDown();
  }

  TDebugSession& Session() { return Window().DebugSession(); }
  TfrmDebugMessagesFrame& Messages() {
    return *Window().DockPanels()[6]->findChild<TfrmDebugMessagesFrame*>();
  }

  // Starts debugging count_slowly(limit) by Debug Routine and waits for its first statement.
  void Start(const std::string& limit) {
    limit_ = limit;
    QAbstractItemModel* tree = Window().DatabaseTree();
    const QModelIndexList found =
        tree->match(tree->index(0, 0), Qt::DisplayRole, QStringLiteral("count_slowly"), 1,
                    Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    Window().DatabaseTreeView()->setCurrentIndex(found[0]);
    QSignalSpy settled(&Session(), &TDebugSession::CommandSettled);
    Window().Actions().Get(QStringLiteral("aRoutineDebug"))->trigger();
    if (Session().IsRunning()) {
      ASSERT_TRUE(settled.wait(30000));
    }
    ASSERT_TRUE(Session().HasDebugView()) << notices_.join('\n').toStdString();
  }

  // Keeps the GUI thread away from its events until the worker has returned.
  bool BlockUntilTheWorkerReturns() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!Session().CommandReturned() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Session().CommandReturned();
  }

  QStringList MessageTexts() {
    QStringList texts;
    for (int row = 0; row < Messages().Model().rowCount(); ++row)
      texts << Messages().Model().Cell(row, 2);
    return texts;
  }

  TDBRegistration* registration_ = nullptr;
  std::string limit_;
  QStringList notices_;
};

TEST_F(DebugSessionStressTest, TenThousandMessagesNeverWaitForTheGuiAndArriveInOrder) {
  Start(std::to_string(kPasses));
  const QStringList before = MessageTexts();
  QSignalSpy settled(&Session(), &TDebugSession::CommandSettled);
  Session().Run();
  ASSERT_TRUE(Session().IsRunning());
  // The GUI thread handles nothing meanwhile: a worker that waited for it would never return.
  ASSERT_TRUE(BlockUntilTheWorkerReturns());
  EXPECT_EQ(MessageTexts(), before) << "nothing reached the panel while the GUI was away";
  EXPECT_TRUE(Session().IsRunning()) << "the completion waits its turn behind the messages";

  ASSERT_TRUE(settled.wait(60000));
  ASSERT_TRUE(Session().Debugger().IsFinished()) << notices_.join('\n').toStdString();
  ASSERT_EQ(notices_.size(), 1);
  EXPECT_EQ(
      notices_[0],
      QStringLiteral("Procedure Finished\np_sum = %1").arg(qint64(kPasses) * (kPasses + 1) / 2));

  const QStringList shown = MessageTexts().mid(before.size());
  ASSERT_EQ(shown.size(), kMessages);
  for (int pass = 1; pass <= kPasses; ++pass)
    ASSERT_EQ(shown[pass - 1], QStringLiteral("Looping, count: %1.").arg(pass));
  EXPECT_EQ(shown.last(), QStringLiteral("Loop executed %1 times.").arg(kPasses));
  EXPECT_EQ(Messages().Model().Cell(before.size(), 0), "4") << "the WHILE's line, 1-based";
  // Of the run's statements the panel lays out the last one only.
  auto* last_statement = Window().DockPanels()[2]->findChild<TfrmDebugLastStatementFrame*>();
  QTest::qWait(0);
  EXPECT_EQ(last_statement->findChild<QPlainTextEdit*>()->toPlainText(), last_statement->Text());
  EXPECT_TRUE(last_statement->Text().startsWith("Statement:"));
}

TEST_F(DebugSessionStressTest, StopWithABacklogQueuedDropsItAndTheNextRunStartsClean) {
  Start("100000000");
  Session().Run();
  ASSERT_TRUE(Session().IsRunning());
  // Thousands of messages pile up unhandled while the GUI thread sleeps.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_FALSE(Session().CommandReturned());
  Session().Stop();
  EXPECT_FALSE(Session().HasDebugView());
  EXPECT_FALSE(Session().IsRunning());
  QTest::qWait(200);
  EXPECT_EQ(Messages().Model().rowCount(), 0) << "the backlog of the stopped run is dropped";
  EXPECT_TRUE(notices_.isEmpty()) << notices_.join('\n').toStdString();

  // The next run shows its own messages only.
  Start("3");
  QSignalSpy settled(&Session(), &TDebugSession::CommandSettled);
  Session().Run();
  ASSERT_TRUE(settled.wait(30000));
  EXPECT_EQ(MessageTexts(), QStringList({"Looping, count: 1.", "Looping, count: 2.",
                                         "Looping, count: 3.", "Loop executed 3 times."}));
}

}  // namespace
}  // namespace quelmo
