// The main window debugging the demo database's routines on the private server, end to end:
// commands on a worker, panels from copies, the transaction ended only when the user says so.
#include "app/debug/debug_session.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTimer>
#include <cstdlib>
#include <deque>

#include "app/base/edition_specific.h"
#include "app/debug/debug_panels.h"
#include "app/debug/debug_single_procedure_frame.h"
#include "app/debug/debugger_actions.h"
#include "app/debug/edit_procedure_param_values.h"
#include "app/debug/value_rows_model.h"
#include "app/shell/dock_layout.h"
#include "debug_session_fixture.h"
#include "debugger/mysql/mysql_debugger.h"
#include "lock_holder.h"
#include "modal_answerer.h"
#include "support/load_bounds.h"

namespace quelmo {
namespace {

using app_test::DebugSessionTest;

// Runs report_customers twice, first by Run and then by Step Over, and expects from both the rows,
// the OUT value and the finish message that a plain CALL on the server gives.
TEST_F(DebugSessionTest, TheCursorLoopEndsAsTheNativeCallByRunAndByStepOver) {
  // The rows of the routine come first and the value of @listed is the last line. The checks below
  // rely on that order: the last line is the OUT value in the notice, and at least one row must
  // stand before it.
  const QStringList native =
      QString::fromStdString(
          AsAdministrator("CALL report_customers(100, @listed); SELECT @listed;"))
          .split('\n');
  ASSERT_GE(native.size(), 2);
  for (const bool by_steps : {false, true}) {
    SCOPED_TRACE(by_steps ? "Step Over" : "Run");
    // Notices pile up across the passes. Without this, the second pass could find the first one's
    // "Procedure Finished" and pass on it.
    notices_.clear();
    StartDebugging("report_customers", {"100"});
    ASSERT_TRUE(Session().HasDebugView()) << notices_.join('\n').toStdString();
    EXPECT_EQ(Window().RoutinePages()->tabText(0), "report_customers");
    // The run has just started and stands at its first statement, so there is nothing to commit
    // until it finishes.
    EXPECT_FALSE(Action("aCommit")->isEnabled());
    if (by_steps) {
      // The bound turns a routine that never ends into a failed assertion below instead of a test
      // that hangs. The loop stops at the finish, because one more F8 would start the routine
      // again.
      for (int step = 0; step < 500 && !Finished(); ++step) Key(Qt::Key_F8);
      EXPECT_EQ(Window().RoutinePages()->count(), 1) << "Step Over opens no tab";
    } else {
      Key(Qt::Key_F9);
    }
    ASSERT_TRUE(Finished()) << notices_.join('\n').toStdString();
    ASSERT_FALSE(notices_.isEmpty());
    EXPECT_EQ(notices_.last(), "Procedure Finished\np_listed = " + native.last());
    QStringList expected = native.mid(0, native.size() - 1);
    expected << native.last();  // the OUT row ends the routine's table
    EXPECT_EQ(ShownResultLines(), expected);
    // The engine's own lines reach the Messages panel: the cursor's OPEN with its query.
    const auto& messages = Window().DockPanels()[6]->findChild<TfrmDebugMessagesFrame*>()->Model();
    QStringList shown;
    for (int row = 0; row < messages.rowCount(); ++row) {
      // Column 1 is the kind of message and column 2 its text. Joined as "kind: text", one string
      // compares both at once.
      shown << messages.index(row, 1).data().toString() + ": " +
                   messages.index(row, 2).data().toString();
    }
    EXPECT_TRUE(shown.contains("Cursor-select: Cursor opened: SELECT id, name, credit_limit FROM "
                               "customers ORDER BY id"))
        << shown.join('\n').toStdString();
    EXPECT_TRUE(Action("aCommit")->isEnabled());
    EXPECT_TRUE(Action("aRollback")->isEnabled());

    // A step after the finish starts again and stands at the first statement.
    Key(Qt::Key_F8);
    EXPECT_FALSE(Finished());
    EXPECT_EQ(Session().CurrentFrame()->ExecutionLine(),
              Session().Debugger().CurrentStatement->GetLine());
    EXPECT_FALSE(Action("aCommit")->isEnabled());
    // The next pass must start from a closed view. The first page then falls back to its
    // placeholder caption.
    Session().CloseDebugView();
    EXPECT_EQ(Window().RoutinePages()->tabText(0), "(routine)");
  }
}

// Follows one nested call both ways: F7 goes down into customer_totals, Shift+F8 comes back up to
// place_order, and a second Shift+F8 finishes the run.
TEST_F(DebugSessionTest, TraceIntoOpensTheCalleesTabAndStepOutReturnsToTheCaller) {
  StartDebugging("place_order", {"1", "10"});
  QTabWidget* pages = Window().RoutinePages();
  // How many statements come before the call does not matter here: F7 repeats until a second tab
  // appears, 50 times at most.
  for (int step = 0; step < 50 && pages->count() == 1; ++step) Key(Qt::Key_F7);
  ASSERT_EQ(pages->count(), 2);
  EXPECT_EQ(pages->tabText(1), "customer_totals");
  EXPECT_EQ(pages->currentIndex(), 1);
  // One entry for place_order and one for customer_totals. Step Out takes the stack back to one.
  EXPECT_EQ(Session().Debugger().CallStack.Items.size(), 2u);
  // Step Out lands in the caller on the statement after the call, with the OUT values passed.
  Key(Qt::Key_F8, Qt::ShiftModifier);
  EXPECT_EQ(pages->currentIndex(), 0);
  EXPECT_EQ(Session().Debugger().CallStack.Items.size(), 1u);
  TfrmDebugSingleProcedureFrame* caller = Session().CurrentFrame();
  const QString line =
      caller->LineText(caller->ExecutionLine()).trimmed();
  EXPECT_TRUE(line.startsWith("IF v_total + p_amount > v_limit")) << line.toStdString();
  // Looks a variable up by its name in column 0 and returns its value from column 2. "missing"
  // differs from "NULL", so a variable that is not listed cannot pass for one that has a value;
  // hence the two checks on v_count.
  auto shown = [&](const QString& name) {
    for (int row = 0; row < Variables().View()->model()->rowCount(); ++row)
      if (Variables().ShownText(row, 0) == name) return Variables().ShownText(row, 2);
    return QString("missing");
  };
  EXPECT_NE(shown("v_count"), "NULL");
  EXPECT_NE(shown("v_count"), "missing");
  // From the outermost routine it runs to the end.
  Key(Qt::Key_F8, Qt::ShiftModifier);
  // Stepping out with a single routine on the stack has no caller to return to, so the run goes to
  // its end.
  EXPECT_TRUE(Finished());
}

// A callee made again on the server after the run showed it in its tab: the next run traces into
// its new text, which the tab shows, and the Messages panel says why (once: the first run found
// the model's definition as the server had it).
TEST_F(DebugSessionTest, ACalleeMadeAgainOnTheServerShowsItsNewTextInItsTab) {
  const auto& messages = Window().DockPanels()[6]->findChild<TfrmDebugMessagesFrame*>()->Model();
  // Counts the messages that report the change. It reads the model anew at each call, so it can be
  // compared before and after the callee is replaced.
  const auto told = [&messages] {
    int count = 0;
    for (int row = 0; row < messages.rowCount(); ++row)
      count += messages.index(row, 2).data().toString().contains(
          ".customer_totals changed on the server");
    return count;
  };
  StartDebugging("place_order", {"1", "10"});
  QTabWidget* pages = Window().RoutinePages();
  for (int step = 0; step < 50 && pages->count() == 1; ++step) Key(Qt::Key_F7);
  ASSERT_EQ(pages->count(), 2);
  // The first run is finished before the procedure is dropped, so the F7 presses further down
  // start a new run rather than continue this one.
  Key(Qt::Key_F9);
  ASSERT_TRUE(Finished());
  EXPECT_EQ(told(), 0);
  // The new body begins with SET p_count = -1, which is how the checks below tell it from the old
  // text.
  CreateAsDefiner(
      "DROP PROCEDURE customer_totals;\n"
      "DELIMITER $$\n"
      "CREATE DEFINER = %1 PROCEDURE customer_totals(\n"
      "  IN p_customer INT, OUT p_count INT, OUT p_total DECIMAL(12,2))\n"
      "BEGIN\n"
      "  SET p_count = -1;\n"
      "  SELECT COUNT(*), COALESCE(SUM(amount), 0) INTO p_count, p_total\n"
      "    FROM orders WHERE customer_id = p_customer;\n"
      "END$$\n"
      "DELIMITER ;\n");
  // The tab count was already 2 in the first run, so it cannot show that the callee is entered
  // again. The depth of the call stack can.
  for (int step = 0; step < 50 && Session().Debugger().CallStack.Items.size() < 2; ++step)
    Key(Qt::Key_F7);
  ASSERT_EQ(Session().Debugger().CallStack.Items.size(), 2u);
  EXPECT_EQ(pages->currentIndex(), 1);
  TfrmDebugSingleProcedureFrame* callee = Session().CurrentFrame();
  EXPECT_EQ(callee->LineText(1).trimmed().toStdString(), "SET p_count = -1;");
  EXPECT_EQ(callee->ExecutionLine(), 1);
  EXPECT_EQ(told(), 1);
}

TEST_F(DebugSessionTest, ADoubleClickedRoutineOfTheRunOpensBesideItAndItsBreakpointStopsARun) {
  StartDebugging("report_customers", {"0"});
  // Questions are compared with this count, not with zero, so whatever the start itself asked does
  // not matter.
  const int asked = questions_.size();
  QTabWidget* pages = Window().RoutinePages();
  StartDebugging("customer_totals", {});
  StartDebugging("customer_totals", {});
  EXPECT_EQ(questions_.size(), asked) << "opened beside the run, nothing asked";
  ASSERT_EQ(pages->count(), 2) << "a second double-click activates the open tab";
  EXPECT_EQ(pages->currentIndex(), 1);
  TfrmDebugSingleProcedureFrame* callee = Session().CurrentFrame();
  ASSERT_EQ(callee->GetRoutine()->RoutineName, "customer_totals");
  callee->SelectLine(1, true);
  Press(Qt::Key_F5);
  EXPECT_EQ(callee->MarkAt(1), TGutterMark::Breakpoint);
  // Run starts in report_customers and stops inside the routine it calls. The stack therefore has
  // two entries, and the tab already open for the callee is the one that shows the execution
  // point.
  Key(Qt::Key_F9);
  EXPECT_FALSE(Finished()) << notices_.join('\n').toStdString();
  EXPECT_EQ(pages->currentIndex(), 1);
  EXPECT_EQ(Session().Debugger().CallStack.Items.size(), 2u);
  EXPECT_EQ(callee->ExecutionLine(), 1);
}

// The amount of -5 makes place_order raise its own SIGNAL. The run counts as finished even so, but
// through the abort path, with one notice that carries the server's error.
TEST_F(DebugSessionTest, AnAbortedRoutineIsRolledBackAndReportedWithItsError) {
  StartDebugging("place_order", {"1", "-5"});
  Key(Qt::Key_F9);
  ASSERT_TRUE(Finished());
  ASSERT_EQ(notices_.size(), 1);
  EXPECT_EQ(notices_[0],
            "Procedure was aborted because of an exception, changes have been rolled back.\n\n"
            "Exception message:\nError 1644 (45000): The amount of an order must be positive.");
  // The execution point stands on the statement that raised, not on END.
  TfrmDebugSingleProcedureFrame* frame = Session().CurrentFrame();
  const QString line =
      frame->LineText(frame->ExecutionLine()).trimmed();
  EXPECT_TRUE(line.startsWith("SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'The amount"))
      << line.toStdString();
  // The changes are already rolled back, so neither button has a transaction left to end.
  EXPECT_FALSE(Action("aCommit")->isEnabled());
  EXPECT_FALSE(Action("aRollback")->isEnabled());
}

TEST_F(DebugSessionTest, WhatARunPostsAfterStopIsDropped) {
  // A limit of 100,000,000 keeps the loop busy well past the 300 ms wait, so Stop meets a run that
  // is still going.
  StartDebugging("count_slowly", {"100000000"});
  Press(Qt::Key_F9);
  QTest::qWait(300);
  ASSERT_TRUE(Session().IsRunning());
  Press(Qt::Key_F5, Qt::ShiftModifier);
  EXPECT_FALSE(Session().HasDebugView());
  // Messages the worker had queued are delivered only when the event loop turns. Without this wait
  // the panel would be empty simply because nothing had been handled yet.
  QTest::qWait(200);
  auto* messages = Window().DockPanels()[6]->findChild<TfrmDebugMessagesFrame*>();
  EXPECT_EQ(messages->Model().rowCount(), 0);
  EXPECT_TRUE(notices_.isEmpty()) << notices_.join('\n').toStdString();
  EXPECT_FALSE(Action("aDebugRun")->isEnabled());
  EXPECT_FALSE(Action("aDebugStop")->isEnabled());
}

TEST_F(DebugSessionTest, PauseStopsALongLoopWhileTheGuiKeepsRunning) {
  StartDebugging("count_slowly", {"100000000"});
  // The timer fires on the GUI thread. In 300 ms at 10 ms apiece about 30 ticks are due, so more
  // than 5 proves that the thread was not blocked and still leaves room for a slow machine.
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);
  // Attached before the run starts, so the signal that the pause brings about cannot be missed.
  QSignalSpy settled(&Session(), &TDebugSession::CommandSettled);
  Press(Qt::Key_F9);
  ASSERT_TRUE(Session().IsRunning());
  EXPECT_FALSE(Action("aDebugRun")->isEnabled());
  EXPECT_FALSE(Action("aCommit")->isEnabled());
  QTest::qWait(300);
  EXPECT_GT(ticks, 5) << "the GUI thread kept working during the run";
  QElapsedTimer pause_time;
  pause_time.start();
  Press(Qt::Key_F9);  // Pause now
  ASSERT_TRUE(settled.wait(int(test::LoadedBound(std::chrono::seconds(1)).count())));
  EXPECT_LT(pause_time.elapsed(), test::LoadedBound(std::chrono::seconds(1)).count());
  EXPECT_FALSE(Finished());
  EXPECT_TRUE(Action("aDebugRun")->isEnabled());
  EXPECT_FALSE(Action("aDebugPause")->isEnabled());
  // A frame without an execution point reports -1, so this checks that the pause came to rest on a
  // line.
  EXPECT_GE(Session().CurrentFrame()->ExecutionLine(), 0);
}

TEST_F(DebugSessionTest, CommitShowsToASecondConnectionAndRollbackRemovesTheRows) {
  const long before = Orders();
  // Rollback has to come first. Both passes compare with the same starting count, and a committed
  // row from an earlier pass would make it one too low for the rollback.
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    StartDebugging("place_order", {"1", "10"});
    Key(Qt::Key_F8);
    EXPECT_FALSE(Action("aCommit")->isEnabled()) << "paused mid-run";
    EXPECT_FALSE(Action("aRollback")->isEnabled()) << "paused mid-run";
    Key(Qt::Key_F9);
    ASSERT_TRUE(Finished());
    ASSERT_TRUE(Action("aCommit")->isEnabled());
    // The debugging connection itself saw the row before the transaction ended.
    std::unique_ptr<TXNR_Cursor> count = registration_->GetConnection()->CreateCursor();
    // Read on the debugging connection, which sees its own uncommitted insert: the starting count
    // plus one in both passes. Orders() below shows what remains for others once the transaction
    // has ended.
    count->SetSQLText("SELECT COUNT(*) FROM orders");
    count->Open();
    EXPECT_EQ(std::stol(count->FieldAsString(0)), before + 1);
    count->Close();
    Action(commit ? "aCommit" : "aRollback")->trigger();
    EXPECT_FALSE(Action("aCommit")->isEnabled());
    EXPECT_EQ(Orders(), before + (commit ? 1 : 0));
    // A rollback that did nothing would leave the row to the debugging connection.
    count->Open();
    EXPECT_EQ(std::stol(count->FieldAsString(0)), before + (commit ? 1 : 0));
    count->Close();
    Session().CloseDebugView();
    EXPECT_EQ(Orders(), before + (commit ? 1 : 0));
    // The connection is left as it was: autocommit on, no transaction open.
    std::unique_ptr<TXNR_Cursor> cursor = registration_->GetConnection()->CreateCursor();
    cursor->SetSQLText("SELECT @@autocommit, @@in_transaction");
    cursor->Open();
    // The two fields are joined, so "10" means autocommit 1 and in_transaction 0, not the number
    // ten.
    EXPECT_EQ(cursor->FieldAsString(0) + cursor->FieldAsString(1), "10");
    cursor->Close();
  }
}

TEST_F(DebugSessionTest, ClosingDuringAPausedRunAsksAndRollsBack) {
  const long before = Orders();
  StartDebugging("place_order", {"1", "10"});
  auto* last_statement = Window().DockPanels()[2]->findChild<TfrmDebugLastStatementFrame*>();
  // Steps on until the INSERT has been executed, so that an uncommitted row exists when the window
  // closes. Without it, the unchanged order count at the end would prove nothing.
  for (int step = 0; step < 30 && !last_statement->Text().contains("INSERT"); ++step)
    Key(Qt::Key_F8);
  ASSERT_TRUE(last_statement->Text().contains("INSERT"));
  ASSERT_FALSE(Finished());
  EXPECT_EQ(AsAdministrator("SELECT @@autocommit;"), "1");
  {
    // The program's own quit question first, then the session's.
    app_test::ModalAnswerer quit(app_test::ModalAnswerer::Action::kClick, QMessageBox::Yes, false);
    // Cancel answers the session's question, after the program's own has been answered Yes. The
    // view and the paused execution must both survive the attempt.
    answers_ = {mrCancel};
    Window().close();
  }
  EXPECT_TRUE(Session().HasDebugView()) << "Cancel keeps debugging";
  EXPECT_TRUE(Session().Debugger().Executing);
  {
    app_test::ModalAnswerer quit(app_test::ModalAnswerer::Action::kClick, QMessageBox::Yes, false);
    answers_ = {mrYes};
    Window().close();
  }
  EXPECT_FALSE(Session().HasDebugView());
  EXPECT_FALSE(Window().isVisible());
  // The inserted row is gone, so closing ended the transaction by rollback.
  EXPECT_EQ(Orders(), before);
  ASSERT_EQ(questions_.size(), 3) << questions_.join('\n').toStdString();
  // The last question belongs to the second close, the one that was confirmed, and must tell the
  // user what happens to the changes.
  EXPECT_TRUE(questions_[2].contains("rolled back")) << questions_[2].toStdString();
  EXPECT_TRUE(QFile::exists(DataFolderFile(QLatin1String(kDockingSettingsFileName))))
      << "layout saved";
}

TEST_F(DebugSessionTest, AKilledConnectionIsReportedAndStopStillWorks) {
  StartDebugging("count_slowly", {"5"});
  std::unique_ptr<TXNR_Cursor> cursor = registration_->GetConnection()->CreateCursor();
  // The id is read on the debugging connection itself, since KILL on the administrator's
  // connection needs that session's number.
  cursor->SetSQLText("SELECT CONNECTION_ID()");
  cursor->Open();
  const std::string id = cursor->FieldAsString(0);
  cursor->Close();
  AsAdministrator(QStringLiteral("KILL %1;").arg(QString::fromStdString(id)));
  notices_.clear();
  for (int step = 0; step < 5 && notices_.isEmpty(); ++step) Key(Qt::Key_F8);
  ASSERT_EQ(notices_.size(), 1);
  // The client reports 2013 when the connection is lost during a query and 2006 when it finds it
  // already gone. Which of them comes depends on the moment, so both are accepted.
  EXPECT_TRUE(notices_[0].contains("2013") || notices_[0].contains("2006"))
      << notices_[0].toStdString();
  EXPECT_TRUE(notices_[0].contains("rolled")) << notices_[0].toStdString();
  EXPECT_FALSE(Action("aCommit")->isEnabled());
  Press(Qt::Key_F5, Qt::ShiftModifier);
  EXPECT_FALSE(Session().HasDebugView());
}

TEST_F(DebugSessionTest, ResetInterruptsALockWaitWithinASecond) {
  const long before = Orders();
  // Keeps a lock on the orders in a session of its own, so the insert in place_order has to wait
  // and the worker stays inside a server call.
  TLockHolder holder(name_);
  StartDebugging("place_order", {"1", "10"});
  QSignalSpy settled(&Session(), &TDebugSession::CommandSettled);
  Press(Qt::Key_F9);
  QTest::qWait(500);
  ASSERT_TRUE(Session().IsRunning()) << "the insert waits for the holder's lock";
  EXPECT_TRUE(Action("aDebugReset")->isEnabled());
  EXPECT_TRUE(Action("aDebugStop")->isEnabled());
  QElapsedTimer reset_time;
  reset_time.start();
  Press(Qt::Key_F2, Qt::ControlModifier);
  // Only the key press is timed: Reset has to interrupt the waiting statement and return within
  // the bound, with the session no longer running as soon as it does.
  EXPECT_LT(reset_time.elapsed(), test::LoadedBound(std::chrono::seconds(1)).count());
  EXPECT_FALSE(Session().IsRunning());
  EXPECT_FALSE(Session().Debugger().Executing);
  EXPECT_TRUE(notices_.isEmpty()) << "no report after a reset: "
                                  << notices_.join('\n').toStdString();
  QTest::qWait(100);
  // The spy was attached after the start, so it would count only the completion of the interrupted
  // Run. The short wait above gives a late one the chance to arrive.
  EXPECT_EQ(settled.count(), 0) << "the interrupted command's completion is dropped";
  EXPECT_EQ(holder.Say("SELECT COUNT(*) FROM orders;"), QString::number(before))
      << "the holder keeps its session and transaction";
  EXPECT_TRUE(Session().HasDebugView());
}

TEST_F(DebugSessionTest, OnlyTheDebuggedRegistrationsDisconnectOrRemovalEndsTheView) {
  TDBRegistration* other = RegisterDemo("Other");
  Window().DatabaseTree()->AddRegistration(other);
  // The connect's outcome, not the registration polled while the worker connects it.
  app_test::MainWindowTest::Settled(other, [&] { Window().ConnectRegistration(other); });
  ASSERT_TRUE(other->IsConnected());
  StartDebugging("count_slowly", {"3"});
  // One step puts the run in progress, so disconnecting the other registration is tried while
  // there is something to lose.
  Key(Qt::Key_F8);
  const int asked = questions_.size();
  Window().DisconnectRegistration(other);
  EXPECT_FALSE(other->IsConnected());
  EXPECT_TRUE(Session().HasDebugView());
  EXPECT_EQ(questions_.size(), asked) << "nothing asked for another connection";
  // Not executing: the view still stands on the registration's connection.
  Press(Qt::Key_F2, Qt::ControlModifier);
  ASSERT_FALSE(Session().Debugger().Executing);
  // The No is meant for the first removal, which must leave everything in place. The second
  // removal goes through and closes the view.
  answers_ = {mrNo};
  Window().UnregisterDatabase(registration_);
  EXPECT_TRUE(Session().HasDebugView()) << "the user kept debugging";
  Window().UnregisterDatabase(registration_);
  EXPECT_FALSE(Session().HasDebugView());
  EXPECT_EQ(TDBRegistrationManager::Instance().IndexOf(registration_), -1);
  // The registration has left the manager, so the pointer must not be used from here on.
  registration_ = nullptr;
}

// Typed texts are stored as the server stores a CALL argument: what it refuses fails the start
// with its error, and nothing of the start stays.
TEST_F(DebugSessionTest, ARefusedStartValueFailsTheStartWithTheServersError) {
  // 2147483648 is one above the largest signed INT, 2147483647, and is refused as out of range.
  // The blanks around 12 do no harm, so that start succeeds.
  const struct {
    const char* text;
    const char* error;  // empty: accepted
  } cases[] = {
      {"abc", "1366"},
      {"1,5", "1265"},
      {"2147483648", "1264"},
      {" 12 ", ""},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.text);
    notices_.clear();
    StartDebugging("count_slowly", {entry.text});
    // An accepted value opens the view, which must be closed again before the next case starts.
    if (*entry.error == '\0') {
      EXPECT_TRUE(Session().HasDebugView());
      EXPECT_TRUE(notices_.isEmpty()) << notices_.join('\n').toStdString();
      Session().CloseDebugView();
      continue;
    }
    EXPECT_FALSE(Session().HasDebugView());
    ASSERT_EQ(notices_.size(), 1);
    EXPECT_TRUE(notices_[0].contains(entry.error)) << notices_[0].toStdString();
  }
}

// Takes one run of three passes through the keys in turn. Each step begins where the previous one
// left the execution point, so the order of the blocks matters.
TEST_F(DebugSessionTest, TheDebugKeysAct) {
  StartDebugging("count_slowly", {"3"});
  TfrmDebugSingleProcedureFrame* frame = Session().CurrentFrame();
  // Lines: 0 BEGIN, 1 DECLARE, 2 SET p_sum, 3 WHILE, 4 SET v_i, 5 SET p_sum, 6 END WHILE.
  const int first = frame->ExecutionLine();
  Key(Qt::Key_F8);
  EXPECT_GT(frame->ExecutionLine(), first) << "F8";
  frame->SelectLine(4, true);
  Key(Qt::Key_F4);
  EXPECT_EQ(frame->ExecutionLine(), 4) << "F4";
  frame->SelectLine(5, true);
  Press(Qt::Key_F5);
  EXPECT_EQ(frame->MarkAt(5), TGutterMark::Breakpoint) << "F5";
  Key(Qt::Key_F7);
  EXPECT_EQ(frame->ExecutionLine(), 5) << "F7";
  Key(Qt::Key_F9);
  EXPECT_EQ(frame->ExecutionLine(), 5) << "F9 to the breakpoint";
  // The line is 5 before and after F9, so the line alone cannot show that anything ran. The
  // counter can: it was 1 in the first pass and is 2 when the breakpoint stops the second.
  EXPECT_EQ(Variables().ShownText(2, 2), "2") << Variables().ShownText(2, 0).toStdString();
  frame->SelectLine(5, true);
  Press(Qt::Key_F5);
  // The line still begins a statement, so removing the breakpoint brings back the statement mark
  // and not an empty gutter.
  EXPECT_EQ(frame->MarkAt(5), TGutterMark::Statement) << "F5 again";
  Key(Qt::Key_F8, Qt::ShiftModifier);
  EXPECT_TRUE(Finished()) << "Shift+F8 out of the outermost routine runs to the end";
  // The routine has finished, so this step starts it again and gives Reset an execution to end.
  Key(Qt::Key_F8);
  Press(Qt::Key_F2, Qt::ControlModifier);
  EXPECT_FALSE(Session().Debugger().Executing) << "Ctrl+F2";
  Press(Qt::Key_F5, Qt::ShiftModifier);
  EXPECT_FALSE(Session().HasDebugView()) << "Shift+F5";
}

}  // namespace
}  // namespace quelmo
