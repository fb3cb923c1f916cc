// The debug session's edges on the private server: a reset and a restart, the tab the execution
// point shows in, the questions before the transaction ends (and what each answer does), a lost
// connection (the run ends, the registration disconnects), a broken run, a function's return
// value, start values as the server stores them, and routines the parser refuses.
#include <gtest/gtest.h>

#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QTableView>
#include <QTest>
#include <cstdlib>

#include "app/debug/debug_panels.h"
#include "app/debug/debug_session.h"
#include "app/debug/debug_single_procedure_frame.h"
#include "app/shell/main_window.h"
#include "db/connection.h"
#include "db/cursor.h"
#include "debug_session_fixture.h"
#include "debugger/debug_routines.h"
#include "modal_answerer.h"
#include "schema/schema_container_interfaces.h"

namespace quelmo {
namespace {

using app_test::DebugSessionTest;

class DebugSessionFixesTest : public DebugSessionTest {
 protected:
  TfrmDebugMessagesFrame& Messages() {
    return *Window().DockPanels()[6]->findChild<TfrmDebugMessagesFrame*>();
  }
  bool MessagesContain(const QString& text) {
    const TDebugTextTableModel& model = Messages().Model();
    for (int row = 0; row < model.rowCount(); ++row)
      for (int column = 0; column < model.columnCount(); ++column)
        if (model.Cell(row, column).contains(text)) return true;
    return false;
  }
  QString Variable(const QString& name) {
    for (int row = 0; row < Variables().View()->model()->rowCount(); ++row)
      if (Variables().ShownText(row, 0) == name) return Variables().ShownText(row, 2);
    return QStringLiteral("missing");
  }
  // With QUELMO_LOST_SERVER_SCREENSHOT=FILE.png the window after a lost server is saved there,
  // its report drawn over it as the message box shows it.
  void SaveLostServerScreenshot() {
    const char* file = std::getenv("QUELMO_LOST_SERVER_SCREENSHOT");
    if (file == nullptr || notices_.isEmpty()) return;
    Window().resize(1200, 800);
    QTest::qWait(300);
    QImage picture = Window().grab().toImage();
    QMessageBox report(QMessageBox::Critical, Window().windowTitle(), notices_.last(),
                       QMessageBox::Ok, &Window());
    report.show();
    QTest::qWait(100);
    const QPixmap box = report.grab();
    QPainter painter(&picture);
    painter.drawPixmap((picture.width() - box.width()) / 2, (picture.height() - box.height()) / 2,
                       box);
    painter.end();
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(file)));
  }
  // The line of the statement the debugger stands at.
  int CurrentLine() { return Session().Debugger().CurrentStatement->GetLine(); }
  std::string DebuggingConnectionId() {
    std::unique_ptr<TXNR_Cursor> cursor = registration_->GetConnection()->CreateCursor();
    cursor->SetSQLText("SELECT CONNECTION_ID()");
    cursor->Open();
    const std::string id = cursor->FieldAsString(0);
    cursor->Close();
    return id;
  }
  // Orders as the debugging connection sees them (its own open transaction included).
  long OrdersSeenByTheSession() {
    std::unique_ptr<TXNR_Cursor> cursor = registration_->GetConnection()->CreateCursor();
    cursor->SetSQLText("SELECT COUNT(*) FROM orders");
    cursor->Open();
    const long count = std::stol(cursor->FieldAsString(0));
    cursor->Close();
    return count;
  }
  // Creates routines of the demo account, then connects again so the tree lists them.
  void CreateRoutines(const QString& sql) {
    ASSERT_EQ(AsAdministrator(QStringLiteral("\nDELIMITER $$\n") + sql + "\nDELIMITER ;\n"), "");
    Window().DisconnectRegistration(registration_);
    ConnectByDoubleClick(registration_);
    ASSERT_TRUE(registration_->IsConnected());
  }
  QString Definer() const { return QStringLiteral("DEFINER = '%1'@'127.0.0.1'").arg(name_); }
  void Trigger(const char* action) { Window().Actions().Get(QLatin1String(action))->trigger(); }
  void FocusNode(const QModelIndex& index) {
    ASSERT_TRUE(index.isValid());
    Window().DatabaseTreeView()->setCurrentIndex(index);
  }
};

TEST_F(DebugSessionFixesTest, AfterAResetTheNextStepStartsAgainAtTheFirstStatement) {
  StartDebugging("count_slowly", {"3"});
  TfrmDebugSingleProcedureFrame* frame = Session().CurrentFrame();
  const int first = frame->ExecutionLine();
  Key(Qt::Key_F8);
  Key(Qt::Key_F8);
  ASSERT_NE(frame->ExecutionLine(), first);
  notices_.clear();
  Press(Qt::Key_F2, Qt::ControlModifier);
  EXPECT_EQ(questions_.last().toStdString(),
            "Reset execution?\n\nThe changes of the run are rolled back.");
  ASSERT_FALSE(Session().Debugger().Executing);
  EXPECT_EQ(frame->ExecutionLine(), -1);
  Trigger("aDebugShowExecutionPoint");
  EXPECT_EQ(frame->ExecutionLine(), -1) << "no point on END for a run that is not under way";
  EXPECT_TRUE(Action("aDebugStepOver")->isEnabled());
  Key(Qt::Key_F8);
  EXPECT_TRUE(notices_.isEmpty()) << notices_.join('\n').toStdString();
  ASSERT_TRUE(Session().Debugger().Executing);
  EXPECT_EQ(frame->ExecutionLine(), first);
  EXPECT_EQ(CurrentLine(), first);
  Key(Qt::Key_F9);
  EXPECT_TRUE(Finished());
  EXPECT_EQ(notices_.last(), "Procedure Finished\np_sum = 6");
}

TEST_F(DebugSessionFixesTest, TheExecutionPointShowsInItsRoutinesTabAndAResetKeepsTheTabs) {
  StartDebugging("report_customers", {"0"});
  QTabWidget* pages = Window().RoutinePages();
  StartDebugging("customer_totals", {});
  ASSERT_EQ(pages->count(), 2);
  ASSERT_EQ(pages->currentIndex(), 1);
  TfrmDebugSingleProcedureFrame* callee = Session().CurrentFrame();
  Key(Qt::Key_F8);
  EXPECT_EQ(pages->currentIndex(), 0) << "the step's routine's tab comes to the front";
  ASSERT_NE(Session().CurrentFrame(), callee);
  EXPECT_EQ(Session().CurrentFrame()->ExecutionLine(), CurrentLine());
  EXPECT_EQ(callee->ExecutionLine(), -1);

  // The additional routine stays open in the debugger; its tab stays with it.
  Press(Qt::Key_F2, Qt::ControlModifier);
  EXPECT_EQ(pages->count(), 2);
  EXPECT_EQ(Session().Debugger().OpenObjects.size(), 2u);
  Session().CloseDebugView();
  QTest::qWait(0);
  EXPECT_EQ(pages->count(), 1);
}

TEST_F(DebugSessionFixesTest, AFunctionsReturnValueIsReportedAsTheServerComputesIt) {
  const QString native = QString::fromStdString(AsAdministrator("SELECT credit_rating(6000);"));
  ASSERT_EQ(native.toStdString(), "high");
  const QString shown = "'" + native + "'";  // a text value as the panels show it
  StartDebugging("credit_rating", {"6000"});
  Key(Qt::Key_F9);
  ASSERT_TRUE(Finished()) << notices_.join('\n').toStdString();
  EXPECT_EQ(notices_.last().toStdString(),
            ("Function Finished\ncredit_rating = " + shown).toStdString());
  const TResultRow expected{{"credit_rating", shown}};
  bool in_results = false;
  for (const TProcedureResults& results : Results().Results())
    if (results.RoutineName == "credit_rating") in_results = results.Outputs == expected;
  EXPECT_TRUE(in_results) << "the Results row of the finished function";
}

// After a normal finish the user chooses: the questions say so and the dialog's buttons are
// "Commit", "Roll Back" and "Cancel", answering Yes, No and Cancel.
TEST_F(DebugSessionFixesTest, AfterAFinishResetAndStopOfferCommitAndRollBack) {
  const long before = Orders();
  StartDebugging("place_order", {"1", "10"});
  Key(Qt::Key_F8);
  EXPECT_FALSE(Action("aRollback")->isEnabled()) << "paused mid-run";
  Key(Qt::Key_F9);
  ASSERT_TRUE(Finished());
  answers_ = {mrCancel};
  Press(Qt::Key_F2, Qt::ControlModifier);
  EXPECT_EQ(questions_.last().toStdString(),
            "Reset execution?\n\nThe run finished and its transaction is still open: Commit "
            "keeps its changes, Roll Back undoes them.");
  EXPECT_TRUE(Finished()) << "Cancel keeps the finished run";
  EXPECT_TRUE(Action("aCommit")->isEnabled());

  // A restart continues the open transaction, and Messages says so.
  Key(Qt::Key_F8);
  EXPECT_FALSE(Finished());
  EXPECT_TRUE(MessagesContain("continues its transaction"));
  Key(Qt::Key_F9);
  ASSERT_TRUE(Finished());
  EXPECT_EQ(OrdersSeenByTheSession(), before + 2);

  // The dialog itself: Roll Back (No) ends the view and the rows with it.
  Session().Ask = [this](const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    questions_ << text;
    return Session().AskInDialog(text, type, buttons);
  };
  app_test::ModalAnswerer answerer(app_test::ModalAnswerer::Action::kClick, QMessageBox::No, false);
  Press(Qt::Key_F5, Qt::ShiftModifier);
  ASSERT_EQ(answerer.times_shown(), 1);
  QStringList buttons = answerer.seen().buttons;
  buttons.sort();
  EXPECT_EQ(buttons.join(',').toStdString(), "Cancel,Commit,Roll Back");
  EXPECT_EQ(answerer.seen().default_button, "Commit");
  EXPECT_TRUE(questions_.last().startsWith("Do you want to stop debugging the current routine?"));
  EXPECT_FALSE(Session().HasDebugView());
  EXPECT_EQ(Orders(), before);
  // Nothing of the captions stays for the next question.
  Session().Ask = [](const QString&, TMsgDlgType, TMsgDlgButtons) { return mrYes; };
  app_test::ModalAnswerer plain(app_test::ModalAnswerer::Action::kClick, QMessageBox::Yes, false);
  EXPECT_EQ(Session().AskInDialog("Plain?", mtConfirmation, {mbYes, mbNo}), mrYes);
  buttons = plain.seen().buttons;
  buttons.sort();
  EXPECT_EQ(buttons.join(',').toStdString(), "No,Yes");
}

TEST_F(DebugSessionFixesTest, ClosingAfterAFinishWithCommitCommits) {
  const long before = Orders();
  StartDebugging("place_order", {"1", "10"});
  Key(Qt::Key_F9);
  ASSERT_TRUE(Finished());
  app_test::ModalAnswerer quit(app_test::ModalAnswerer::Action::kClick, QMessageBox::Yes, false);
  answers_ = {mrYes};
  const int asked = questions_.size();
  Window().close();
  // One question decides both the quit and the transaction.
  EXPECT_EQ(quit.times_shown(), 0);
  ASSERT_EQ(questions_.size(), asked + 1);
  EXPECT_EQ(questions_.last().toStdString(),
            "You are currently debugging a routine, are you sure you want to quit the "
            "application?\n\nThe run finished and its transaction is still open: Commit keeps "
            "its changes, Roll Back undoes them.");
  EXPECT_FALSE(Window().isVisible());
  EXPECT_FALSE(Session().HasDebugView());
  EXPECT_EQ(Orders(), before + 1);
}

// Paused in a run that continues a finished run's open transaction: quitting asks once, with
// Yes and No, and says that the earlier run's changes go too.
TEST_F(DebugSessionFixesTest, QuittingWhilePausedAsksOnceAndNamesTheEarlierRun) {
  const long before = Orders();
  StartDebugging("place_order", {"1", "10"});
  Key(Qt::Key_F9);
  ASSERT_TRUE(Finished());
  Key(Qt::Key_F8);  // starts again in the open transaction
  ASSERT_FALSE(Finished());
  TModalResult answer = mrNo;
  bool offered_cancel = true;
  Session().Ask = [&](const QString& text, TMsgDlgType, TMsgDlgButtons buttons) {
    questions_ << text;
    offered_cancel = buttons.Contains(mbCancel);
    EXPECT_TRUE(buttons.Contains(mbYes) && buttons.Contains(mbNo));
    return answer;
  };
  app_test::ModalAnswerer other(app_test::ModalAnswerer::Action::kClick, QMessageBox::Yes, false);
  const int asked = questions_.size();
  Window().close();
  EXPECT_TRUE(Window().isVisible()) << "No keeps debugging";
  EXPECT_TRUE(Session().HasDebugView());
  ASSERT_EQ(questions_.size(), asked + 1);
  EXPECT_EQ(questions_.last().toStdString(),
            "You are currently debugging a routine, are you sure you want to quit the "
            "application?\n\nThe changes of the run are rolled back, and those of the finished "
            "run before it, which were not committed.");
  EXPECT_FALSE(offered_cancel);
  answer = mrYes;
  Window().close();
  EXPECT_FALSE(Window().isVisible());
  EXPECT_EQ(questions_.size(), asked + 2);
  EXPECT_EQ(other.times_shown(), 0);
  EXPECT_EQ(Orders(), before);
}

// The server rolls back a killed session's transaction; the user is told so, the view ends
// and the registration shows as disconnected (never reconnected silently): the next double-click
// connects afresh and debugging starts again.
TEST_F(DebugSessionFixesTest, ALostConnectionEndsTheRunAndDisconnectsItsRegistration) {
  const long before = Orders();
  // A client cannot tell whether a commit whose answer never came was carried out.
  struct Case {
    const char* name;
    bool finish_first;  // lost at Commit, else at the next step
    const char* report_start;
    const char* notice;
  };
  const Case cases[] = {
      {"at commit", true, "The transaction could not be committed: Error 20",
       "The connection to the server was lost during the commit: whether the server committed "
       "the debugging transaction is not known."},
      {"at a step", false, "Error 20",
       "The connection to the server was lost: the server rolled the debugging transaction "
       "back."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartDebugging("place_order", {"1", "10"});
    ASSERT_TRUE(Session().HasDebugView());
    Key(c.finish_first ? Qt::Key_F9 : Qt::Key_F8);
    ASSERT_EQ(Finished(), c.finish_first);
    AsAdministrator(
        QStringLiteral("KILL %1;").arg(QString::fromStdString(DebuggingConnectionId())));
    notices_.clear();
    if (c.finish_first)
      Trigger("aCommit");
    else
      Key(Qt::Key_F8);
    ASSERT_EQ(notices_.size(), 1);
    EXPECT_TRUE(notices_[0].startsWith(c.report_start)) << notices_[0].toStdString();
    EXPECT_TRUE(notices_[0].endsWith(c.notice)) << notices_[0].toStdString();
    EXPECT_FALSE(Session().HasDebugView());
    EXPECT_FALSE(registration_->IsConnected());
    EXPECT_EQ(NodeText(registration_), "Quelmo demo");
    const QModelIndex node = Window().DatabaseTree()->RegistrationIndex(registration_);
    EXPECT_EQ(Window().DatabaseTree()->rowCount(node), 0) << "its lists were released";
    EXPECT_EQ(Orders(), before);
    if (!c.finish_first) SaveLostServerScreenshot();

    ConnectByDoubleClick(registration_);
    ASSERT_TRUE(registration_->IsConnected());
  }
  StartDebugging("place_order", {"1", "10"});
  Key(Qt::Key_F9);
  EXPECT_TRUE(Finished()) << notices_.join('\n').toStdString();
}

// Without a window to hand the registration to, a broken run stays in the view: only Reset and
// Stop (and what needs no server) are offered.
TEST_F(DebugSessionFixesTest, ABrokenRunOffersOnlyResetAndStop) {
  Session().OnConnectionLost = {};
  StartDebugging("place_order", {"1", "10"});
  Key(Qt::Key_F8);
  AsAdministrator(QStringLiteral("KILL %1;").arg(QString::fromStdString(DebuggingConnectionId())));
  Key(Qt::Key_F8);
  ASSERT_TRUE(Session().Debugger().IsBroken());
  for (const char* name :
       {"aDebugRun", "aDebugStepOver", "aDebugTraceInto", "aDebugStepOut", "aDebugRunToCursor"})
    EXPECT_FALSE(Action(name)->isEnabled()) << name;
  for (const char* name : {"aDebugReset", "aDebugStop", "aDebugToggleBreakpoint"})
    EXPECT_TRUE(Action(name)->isEnabled()) << name;
  Press(Qt::Key_F2, Qt::ControlModifier);
  EXPECT_FALSE(Session().Debugger().Executing);
  EXPECT_TRUE(Action("aDebugStepOver")->isEnabled());
  Press(Qt::Key_F5, Qt::ShiftModifier);
  EXPECT_FALSE(Session().HasDebugView());
}

// A run after a reset runs as any run does; a step stands at the first statement.
TEST_F(DebugSessionFixesTest, AfterAResetARunRunsAndAStepStandsAtTheFirstStatement) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool finishes;
  };
  const Case cases[] = {
      {"Run", Qt::Key_F9, {}, true},
      {"Step Out", Qt::Key_F8, Qt::ShiftModifier, true},
      {"Step Over", Qt::Key_F8, {}, false},
      {"Trace Into", Qt::Key_F7, {}, false},
  };
  StartDebugging("count_slowly", {"3"});
  TfrmDebugSingleProcedureFrame* frame = Session().CurrentFrame();
  const int first = frame->ExecutionLine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Key(Qt::Key_F8);
    Key(Qt::Key_F8);
    Press(Qt::Key_F2, Qt::ControlModifier);
    ASSERT_FALSE(Session().Debugger().Executing);
    notices_.clear();
    Key(c.key, c.modifiers);
    EXPECT_EQ(Finished(), c.finishes);
    if (c.finishes)
      EXPECT_EQ(notices_.join('\n'), "Procedure Finished\np_sum = 6");
    else
      EXPECT_EQ(frame->ExecutionLine(), first);
  }
}

TEST_F(DebugSessionFixesTest, WhileARunIsUnderWayNothingElseStartsOrOpens) {
  StartDebugging("count_slowly", {"100000000"});
  const QModelIndex callee = FindNode({}, "customer_totals");
  FocusNode(callee);
  EXPECT_TRUE(Action("aRoutineDebug")->isEnabled());
  EXPECT_TRUE(Action("aRoutineOpen")->isEnabled());
  QSignalSpy settled(&Session(), &TDebugSession::CommandSettled);
  Press(Qt::Key_F9);
  ASSERT_TRUE(Session().IsRunning());
  // Paused at once: a pause that reaches the run before its first step still stops it.
  EXPECT_FALSE(Action("aRoutineDebug")->isEnabled());
  EXPECT_FALSE(Action("aRoutineOpen")->isEnabled());
  const int asked = questions_.size();
  QTreeView* tree = Window().DatabaseTreeView();
  const QPoint at = app_test::NodePoint(*tree, callee);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(Window().RoutinePages()->count(), 1) << "no tab opened during the run";
  EXPECT_EQ(questions_.size(), asked);
  Press(Qt::Key_F9);  // Pause
  ASSERT_TRUE(settled.wait(5000));
  EXPECT_TRUE(Action("aRoutineOpen")->isEnabled());
}

TEST_F(DebugSessionFixesTest, DebuggingAnotherObjectAsksFirstAndCancelKeepsTheRun) {
  StartDebugging("report_customers", {"0"});
  Key(Qt::Key_F8);
  FocusNode(FindNode({}, "place_order"));
  answers_ = {mrCancel};
  Trigger("aRoutineDebug");
  EXPECT_EQ(questions_.last().toStdString(),
            "Do you want to stop debugging the current routine?\n\nThe changes of the run are "
            "rolled back.");
  EXPECT_EQ(Window().RoutinePages()->tabText(0), "report_customers");
  EXPECT_TRUE(Session().Debugger().Executing);
  answers_ = {mrYes, mrYes};
  inputs_ = {"1", "10"};
  Settled([&] { Trigger("aRoutineDebug"); });
  EXPECT_EQ(Window().RoutinePages()->tabText(0), "place_order");
  EXPECT_TRUE(Session().Debugger().Executing);
}

TEST_F(DebugSessionFixesTest, ACancelledParameterDialogStillStartsTheRun) {
  Session().ShowInputDialog = [](QWidget&) { return false; };
  StartDebugging("report_customers", {});
  ASSERT_TRUE(Session().HasDebugView()) << notices_.join('\n').toStdString();
  EXPECT_TRUE(Session().Debugger().Executing);
  EXPECT_EQ(Session().CurrentFrame()->ExecutionLine(), CurrentLine());
  EXPECT_EQ(Variable("p_min_total").toStdString(), "<null>");
}

TEST_F(DebugSessionFixesTest, TheDatabaseHooksAskTheirOwnQuestions) {
  StartDebugging("count_slowly", {"3"});
  Key(Qt::Key_F8);
  ASSERT_NE(Window().GetCurrentSchema(), nullptr);
  EXPECT_EQ(Window().GetCurrentSchema()->GetConnection(), registration_->GetConnection());
  answers_ = {mrCancel};
  Window().DisconnectRegistration(registration_);
  EXPECT_TRUE(questions_.last().startsWith(
      "You are currently debugging a routine on this database, do you want to stop debugging?"))
      << questions_.last().toStdString();
  EXPECT_TRUE(registration_->IsConnected());
  EXPECT_TRUE(Session().HasDebugView());

  // Unregistering asks about the run first; stopping it still leaves the removal to confirm.
  FocusNode(Window().DatabaseTree()->RegistrationIndex(registration_));
  int boxes_before_question = -1;
  app_test::ModalAnswerer keep(app_test::ModalAnswerer::Action::kClick, QMessageBox::No, false);
  Session().Ask = [&](const QString& text, TMsgDlgType, TMsgDlgButtons) {
    questions_ << text;
    boxes_before_question = keep.times_shown();
    return mrYes;
  };
  Trigger("aDBUnregister");
  EXPECT_TRUE(questions_.last().startsWith(
      "You cannot unregister a database you're currently using to debug, do you want to stop "
      "the debugger?"))
      << questions_.last().toStdString();
  EXPECT_EQ(boxes_before_question, 0) << "the run's question comes first";
  EXPECT_EQ(keep.seen().text.toStdString(),
            "Are you sure you want to unregister database \"Quelmo demo\"?");
  EXPECT_FALSE(Session().HasDebugView());
  EXPECT_EQ(Window().GetCurrentSchema(), nullptr);
  EXPECT_GE(TDBRegistrationManager::Instance().IndexOf(registration_), 0);
}

// Typed start values take the server's CALL-argument path: what it refuses fails the
// start with its error; what it keeps reaches the routine unchanged.
TEST_F(DebugSessionFixesTest, StartValuesAreStoredAsTheServerStoresACallArgument) {
  CreateRoutines(
      QStringLiteral("CREATE %1 PROCEDURE start_values(IN p_date DATE, "
                     "IN p_big BIGINT UNSIGNED, IN p_time TIME, IN p_note VARCHAR(10))\n"
                     "BEGIN\n  SET @seen = CONCAT_WS('|', p_date, p_big, p_time);\nEND$$")
          .arg(Definer()));
  const struct {
    int row;
    const char* text;
    bool null;
    const char* error;  // empty: accepted
    const char* shown;  // the parameter's value at the first statement
  } cases[] = {
      {0, "02/01/2024", false, "1292", ""},
      {0, "2024-02-01", false, "", "2024-02-01"},
      {1, "18446744073709551615", false, "", "18446744073709551615"},
      {2, "-838:59:59", false, "", "-838:59:59"},
      {3, "typed", true, "", "<null>"},
  };
  const char* names[] = {"p_date", "p_big", "p_time", "p_note"};
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.text);
    notices_.clear();
    Session().ShowInputDialog = [&](QWidget& dialog) {
      auto& values = static_cast<TfrmEditProcedureParamValues&>(dialog);
      // A refused value comes back with the dialog: giving up then fails the start.
      if (!values.RefusalText().isEmpty()) return false;
      const char* defaults[] = {"2024-01-01", "1", "00:00:01", "x"};
      for (int row = 0; row < 4; ++row)
        values.Rows().SetRow(row, row == entry.row ? entry.text : defaults[row],
                             row == entry.row && entry.null);
      return true;
    };
    StartDebugging("start_values", {});
    if (*entry.error != '\0') {
      EXPECT_FALSE(Session().HasDebugView());
      ASSERT_EQ(notices_.size(), 1);
      EXPECT_TRUE(notices_[0].contains(entry.error)) << notices_[0].toStdString();
      continue;
    }
    ASSERT_TRUE(Session().HasDebugView()) << notices_.join('\n').toStdString();
    EXPECT_EQ(Variable(names[entry.row]).toStdString(), entry.shown);
    Session().CloseDebugView();
  }
}

TEST_F(DebugSessionFixesTest, ARoutineTheParserRefusesOffersOnlyStopAndOpensBesideARun) {
  CreateRoutines(QStringLiteral("CREATE %1 PROCEDURE for_loop()\nBEGIN\n  FOR i IN 1..3 DO\n"
                                "    SET @last = i;\n  END FOR;\nEND$$")
                     .arg(Definer()));
  const QString refused = "Parser found errors, this routine cannot be debugged.";
  StartDebugging("for_loop", {});
  ASSERT_TRUE(Session().HasDebugView());
  EXPECT_EQ(notices_, QStringList({refused}));
  for (const char* name : {"aDebugRun", "aDebugStepOver", "aDebugTraceInto", "aDebugStepOut",
                           "aDebugRunToCursor", "aDebugReset", "aDebugToggleBreakpoint"})
    EXPECT_FALSE(Action(name)->isEnabled()) << name;
  EXPECT_TRUE(Action("aDebugStop")->isEnabled());
  Press(Qt::Key_F5, Qt::ShiftModifier);
  EXPECT_FALSE(Session().HasDebugView());

  // Beside a run: its tab opens with the source to read, and the user is told.
  notices_.clear();
  StartDebugging("report_customers", {"0"});
  StartDebugging("for_loop", {});
  EXPECT_EQ(Window().RoutinePages()->count(), 2);
  EXPECT_EQ(notices_, QStringList({refused}));
  EXPECT_TRUE(Session().CurrentFrame()->HasParseErrors());
}

// A run stopped at a breakpoint in a called routine fills every panel. With
// QUELMO_DEBUG_SESSION_SCREENSHOT=FILE.png the window is saved as a picture there
// (scripts/screenshot-debug).
TEST_F(DebugSessionFixesTest, ABreakpointInACalleeFillsThePanels) {
  StartDebugging("report_customers", {"1000"});
  StartDebugging("customer_totals", {});
  TfrmDebugSingleProcedureFrame* callee = Session().CurrentFrame();
  ASSERT_EQ(callee->GetRoutine()->RoutineName, "customer_totals");
  callee->SelectLine(1, true);
  Press(Qt::Key_F5);
  for (int pass = 0; pass < 3; ++pass) Key(Qt::Key_F9);
  ASSERT_FALSE(Finished()) << notices_.join('\n').toStdString();
  EXPECT_EQ(Session().CurrentFrame(), callee);
  EXPECT_EQ(callee->ExecutionLine(), 1);
  EXPECT_EQ(Session().Debugger().CallStack.Items.size(), 2u);
  EXPECT_GT(Variables().View()->model()->rowCount(), 0);
  EXPECT_GT(Messages().Model().rowCount(), 0);
  if (const char* file = std::getenv("QUELMO_DEBUG_SESSION_SCREENSHOT")) {
    Window().resize(1400, 900);
    QTest::qWait(300);
    EXPECT_TRUE(Window().grab().save(QString::fromLocal8Bit(file)));
  }
}

// A stepped-over CALL and a stored function that the server runs for long: Pause, Reset and Stop
// each end the server's statement, with no report that it went on.
TEST_F(DebugSessionFixesTest, PauseResetAndStopEndALongStatementTheServerRuns) {
  CreateRoutines(
      QStringLiteral(
          "CREATE %1 FUNCTION spin_function(n INT) RETURNS BIGINT NO SQL BEGIN "
          "DECLARE i INT DEFAULT 0; WHILE i < n DO SET i = i + 1; END WHILE; RETURN i; END$$\n"
          "CREATE %1 PROCEDURE long_call(OUT r BIGINT) BEGIN "
          "CALL count_slowly(2000000000, r); END$$\n"
          "CREATE %1 PROCEDURE long_function(OUT r BIGINT) BEGIN "
          "SET r = spin_function(2000000000); END$$")
          .arg(Definer()));
  for (const QString& routine : {QStringLiteral("long_call"), QStringLiteral("long_function")}) {
    for (const char* action : {"aDebugPause", "aDebugReset", "aDebugStop"}) {
      SCOPED_TRACE(routine.toStdString() + " " + action);
      notices_.clear();
      StartDebugging(routine, {});
      ASSERT_TRUE(Session().HasDebugView());
      const QString id = QString::fromStdString(DebuggingConnectionId());
      const QString busy = QStringLiteral(
                               "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 "
                               "AND COMMAND <> 'Sleep' AND TIME_MS > 300;")
                               .arg(id);
      Trigger("aDebugRun");
      QTRY_VERIFY_WITH_TIMEOUT(AsAdministrator(busy) == "1", 30000);
      Trigger(action);
      // Bounded far above the interrupt's time; the routine itself would run for many minutes.
      QTRY_VERIFY_WITH_TIMEOUT(!Session().IsRunning(), 30000);
      EXPECT_EQ(AsAdministrator(busy), "0") << "the server's statement ran on";
      if (std::string(action) != "aDebugPause") {
        EXPECT_TRUE(notices_.isEmpty()) << notices_.join('\n').toStdString();
      }
      if (Session().IsRunning()) AsAdministrator(QStringLiteral("KILL QUERY %1;").arg(id));
      if (Session().HasDebugView()) Session().CloseDebugView();
    }
  }
}

}  // namespace
}  // namespace quelmo
