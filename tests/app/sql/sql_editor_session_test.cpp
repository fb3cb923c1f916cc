// The main window's SQL editor beside a debugging run: on the debugging connection, inside its
// transaction, one statement at a time with the debugger's commands; statements that would end
// a run's transaction refused unsent, one that ends it all the same caught afterwards; the
// routine's settings back before its next statement; Commit and Rollback as the session's.
// With QUELMO_SQL_EDITOR_SCREENSHOT=FILE.png (under a real display) the editor beside the paused
// routine, with a result and its history, is saved as a picture.
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <map>

#include "app/debug/debug_start_trigger.h"
#include "app/dialogs/text_find_dialog.h"
#include "app/editor/syntax_memo.h"
#include "app/editor/syntax_memo_find.h"
#include "app/sql/edit_sql_simple.h"
#include "app/sql/sql_result_model.h"
#include "debugger/debug_statement.h"
#include "debug_session_fixture.h"
#include "support/load_bounds.h"
#include "lock_holder.h"

namespace quelmo::app_test {
namespace {

// Runs the SQL editor against a live debugging session and compares what the editor shows with
// what the server holds. A test starts debugging a routine first, because the editor's action is
// disabled without a debug view, then takes the window from Editor() and sends text with Run().
// The row checks need two points of view: OnDebuggingConnection() and the editor are inside the
// debugging transaction, while Orders() and AsAdministrator() see what has been committed.
// Questions and notices are recorded in questions_ and notices_, and answers_ holds the replies a
// test has prepared.
class SqlEditorSessionTest : public DebugSessionTest {
 protected:
  // The main window's editor, its questions and notices recorded.
  TfrmEditSQLSimple& Editor() {
    Action("aSQLEditor")->trigger();
    TfrmEditSQLSimple* editor = Window().SQLEditor();
    EXPECT_NE(editor, nullptr);
    // The editor's own questions get No here without drawing on answers_, and no message box is
    // left waiting for a user.
    editor->Ask = [this](const QString& text, TMsgDlgType, TMsgDlgButtons) {
      questions_ << text;
      return mrNo;
    };
    editor->Notify = [this](const QString& text, TMsgDlgType) { notices_ << text; };
    // RunQuery sends nothing while the session is busy with a debugger command, so the editor is
    // handed out once the session is idle.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Session().IsRunning(); }, 30000));
    return *editor;
  }
  // Runs the text and waits until its result or error shows.
  static void Run(TfrmEditSQLSimple& editor, const std::string& sql) {
    // The spy is connected before RunQuery, so a signal emitted early is not lost.
    QSignalSpy settled(&editor, &TfrmEditSQLSimple::RunSettled);
    editor.SetSQLText(sql);
    editor.RunQuery();
    // A refused statement leaves the editor idle at once. Waiting for its signal would then use up
    // the whole 30 seconds, so the wait is for a statement that is still running.
    if (editor.IsRunning()) {
      ASSERT_TRUE(settled.wait(30000)) << sql;
    }
  }
  static QString Cell(TfrmEditSQLSimple& editor, int row, int column) {
    auto* model = editor.Grid()->model();
    return model->data(model->index(row, column)).toString();
  }
  // Run (F9) in the main window; the editor, a window of its own, has an F9 of its own.
  void RunToEnd() { Settled([&] { Session().Run(); }); }
  // Steps place_order until its INSERT has run.
  void PausedAfterTheInsert() {
    // Leaves the run paused with its INSERT done and its transaction still open. The ASSERTs
    // return from this helper alone; the calling test goes on after a failure.
    StartDebugging("place_order", {"1", "10"});
    auto* last = Window().DockPanels()[2]->findChild<TfrmDebugLastStatementFrame*>();
    // The limit of 30 steps turns a routine that never reaches its INSERT into a failed check
    // instead of an endless loop.
    for (int step = 0; step < 30 && !last->Text().contains("INSERT"); ++step) Key(Qt::Key_F8);
    ASSERT_TRUE(last->Text().contains("INSERT"));
    ASSERT_FALSE(Finished());
  }
  // Steps place_order until its INSERT is the next statement.
  void PausedBeforeTheInsert() {
    StartDebugging("place_order", {"1", "10"});
    for (int step = 0; step < 30; ++step) {
      // CurrentStatement can be null, so it is tested before its text is read. The loop stops
      // while the INSERT is still to be executed, unlike PausedAfterTheInsert, which looks at the
      // last statement run.
      const TDebugStatement* next = Session().Debugger().CurrentStatement;
      if (next != nullptr && next->Text.find("INSERT") != std::string::npos) return;
      Key(Qt::Key_F8);
    }
    FAIL() << "no INSERT reached";
  }
};

TEST_F(SqlEditorSessionTest, PausedMidRunTheEditorSeesTheRunsRowsAndRefusesWhatWouldEndIt) {
  // Counted before debugging starts, so the later checks are relative: with 3 orders here, the
  // debugging connection must see 4 after the INSERT and Orders() must still give 3.
  const long before = Orders();
  EXPECT_FALSE(Action("aSQLEditor")->isEnabled()) << "no debug view";
  PausedAfterTheInsert();
  ASSERT_TRUE(Action("aSQLEditor")->isEnabled());
  TfrmEditSQLSimple& editor = Editor();
  EXPECT_EQ(editor.Mode(), TSqlEditorMode::Session);
  Run(editor, "SELECT COUNT(*) FROM orders");
  EXPECT_EQ(Cell(editor, 0, 0), QString::number(before + 1)) << "the run's uncommitted row";
  EXPECT_FALSE(editor.Action("aCommit")->isEnabled()) << "a run is under way";
  // The picture is optional and changes no check. The half second lets the windows be painted
  // before the screen is grabbed.
  if (const char* file = std::getenv("QUELMO_SQL_EDITOR_SCREENSHOT")) {
    Run(editor, "SELECT o.*, c.name FROM orders o JOIN customers c ON c.id = o.customer_id");
    Window().resize(1400, 900);
    editor.resize(820, 560);
    editor.move(Window().geometry().right() - editor.width() - 20,
                Window().geometry().top() + 260);
    editor.raise();
    QTest::qWait(500);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(file));
  }
  // The list mixes transaction statements, statements that commit implicitly (CREATE TABLE, LOCK
  // TABLES, TRUNCATE), the release of a savepoint and changes of the connection's character set. A
  // leading comment and lower case must not hide the keyword.
  for (const char* sql :
       {"COMMIT", "/* c */ start transaction", "BEGIN", "ROLLBACK", "SET autocommit = 1",
        "CREATE TABLE made_here (a INT)", "LOCK TABLES orders WRITE", "XA START 'x'",
        "RELEASE SAVEPOINT quelmo_sql_editor", "TRUNCATE order_log", "SET NAMES latin1",
        "SET character_set_results = latin1"}) {
    SCOPED_TRACE(sql);
    Run(editor, sql);
    EXPECT_FALSE(editor.IsRunning()) << "nothing was sent";
    EXPECT_TRUE(editor.MessagesInRed());
    EXPECT_FALSE(editor.Messages().isEmpty());
  }
  // A CREATE TABLE that reached the server would have committed and be visible to the
  // administrator at once, so an empty answer shows that it was not sent.
  EXPECT_EQ(AsAdministrator("SHOW TABLES LIKE 'made_here';"), "");
  // Both character set statements in the list ask for latin1; utf8mb4 here means that neither took
  // effect.
  EXPECT_EQ(OnDebuggingConnection("SELECT @@character_set_results"), "utf8mb4");
  // The run ends as it would have: its row there, uncommitted.
  EXPECT_EQ(Orders(), before);
  RunToEnd();
  ASSERT_TRUE(Finished());
  EXPECT_FALSE(Session().Debugger().ExceptionPending());
  EXPECT_EQ(OnDebuggingConnection("SELECT COUNT(*) FROM orders"), std::to_string(before + 1));
  // Finished: the session's Commit, in the editor as in the main window.
  ASSERT_TRUE(editor.Action("aCommit")->isEnabled());
  // Rolling back from the editor has to switch off Commit in both windows and take the run's row
  // away, which brings the debugging connection's count back to its starting value.
  editor.Action("aRollback")->trigger();
  EXPECT_FALSE(Action("aCommit")->isEnabled());
  EXPECT_FALSE(editor.Action("aCommit")->isEnabled());
  EXPECT_EQ(OnDebuggingConnection("SELECT COUNT(*) FROM orders"), std::to_string(before));
}

TEST_F(SqlEditorSessionTest, ACallThatCommitsIsReportedAndTheRunReset) {
  // The COMMIT sits in the procedure's body, so the text of the CALL gives no reason to refuse it.
  // That the transaction has ended can be noticed only after the statement has run.
  CreateAsDefiner(QStringLiteral("CREATE DEFINER = %1 PROCEDURE commit_it() COMMIT;"));
  const long before = Orders();
  PausedAfterTheInsert();
  TfrmEditSQLSimple& editor = Editor();
  Run(editor, "CALL commit_it()");
  EXPECT_TRUE(editor.MessagesInRed());
  EXPECT_TRUE(editor.Messages().contains("ended the debugging transaction"))
      << editor.Messages().toStdString();
  // A reset ends the execution but keeps the debug view, so both states are checked.
  EXPECT_FALSE(Session().Debugger().Executing) << "the run was reset";
  EXPECT_TRUE(Session().HasDebugView());
  EXPECT_EQ(Orders(), before + 1) << "the CALL made the row permanent";
}

TEST_F(SqlEditorSessionTest, BetweenTwoStepsUseAndSqlModeLeaveTheRoutinesOutcome) {
  const long before = Orders();
  // The pause has to come before the INSERT: it is the statement that would go to the wrong schema
  // if the editor's USE stayed in force.
  PausedBeforeTheInsert();
  TfrmEditSQLSimple& editor = Editor();
  Run(editor, "SELECT DATABASE()");
  EXPECT_EQ(Cell(editor, 0, 0), name_) << "the routine's schema";
  Run(editor, "USE mysql");
  // ANSI_QUOTES makes the server read double-quoted text as identifiers, a setting that must not
  // reach the routine's remaining statements.
  Run(editor, "SET sql_mode = 'ANSI_QUOTES'");
  EXPECT_FALSE(editor.MessagesInRed()) << editor.Messages().toStdString();
  RunToEnd();
  ASSERT_TRUE(Finished());
  EXPECT_FALSE(Session().Debugger().ExceptionPending())
      << "the INSERT went to the routine's schema";
  // The schema is written out, so the count does not depend on which schema is current on the
  // connection after the editor's USE.
  EXPECT_EQ(OnDebuggingConnection("SELECT COUNT(*) FROM " + name_.toStdString() + ".orders"),
            std::to_string(before + 1));
}

// Adds a routine whose result depends on ROW_COUNT() directly after an INSERT of two rows, so the
// right value of p_count is 2.
class SqlEditorRowCountTest : public SqlEditorSessionTest {
 protected:
  void CreateTestObjects() override {
    CreateAsDefiner(QStringLiteral(R"(
DELIMITER $$
CREATE DEFINER = %1 PROCEDURE log_two(OUT p_count INT)
BEGIN
  INSERT INTO order_log (order_id, note) VALUES (1, 'a'), (2, 'b');
  SELECT ROW_COUNT() INTO p_count;
END$$
DELIMITER ;
)"));
  }
};

// ROW_COUNT() describes the connection's previous statement. The server gives -1 after a SELECT
// that returns rows and 0 after DO, so without restoring the routine's value p_count would not be
// 2.
TEST_F(SqlEditorRowCountTest, AStatementBetweenTwoStepsLeavesRowCount) {
  StartDebugging("log_two", {});
  // Stops when the SELECT of ROW_COUNT() is next: the INSERT has run and its count has not been
  // read yet, which is where the editor's statements could disturb it.
  for (int step = 0; step < 5; ++step) {
    const TDebugStatement* next = Session().Debugger().CurrentStatement;
    if (next != nullptr && next->Text.find("ROW_COUNT") != std::string::npos) break;
    Key(Qt::Key_F8);
  }
  TfrmEditSQLSimple& editor = Editor();
  Run(editor, "SELECT COUNT(*) FROM order_log");
  Run(editor, "DO 1");
  // Drops the earlier notices, so the one expected below is the notice from the end of the run,
  // with the OUT parameter in it.
  notices_.clear();
  RunToEnd();
  ASSERT_TRUE(Finished());
  ASSERT_EQ(notices_.size(), 1);
  EXPECT_TRUE(notices_[0].contains("p_count = 2")) << notices_[0].toStdString();
}

TEST_F(SqlEditorSessionTest, AfterAResetAnUpdateEnablesCommitAndStopAsksAboutIt) {
  // One round for each answer to the question that Stop asks: Cancel keeps the view, No rolls
  // back, Yes commits.
  for (const TModalResult answer : {mrCancel, mrNo, mrYes}) {
    SCOPED_TRACE(int(answer));
    StartDebugging("count_slowly", {"3"});
    // With a run under way the editor's Commit stays off. After the reset it depends on whether
    // the transaction holds a change, so it is off before the UPDATE and on after it.
    Session().ResetExecution();
    TfrmEditSQLSimple& editor = Editor();
    EXPECT_FALSE(editor.Action("aCommit")->isEnabled());
    Run(editor, "UPDATE customers SET credit_limit = credit_limit + 1 WHERE id = 5");
    EXPECT_FALSE(editor.MessagesInRed()) << editor.Messages().toStdString();
    EXPECT_TRUE(editor.Action("aCommit")->isEnabled());
    EXPECT_TRUE(Action("aCommit")->isEnabled());
    // Read after the UPDATE but from outside its transaction, so this is still the old value. If
    // it is 500, the administrator must read 501 after Yes and 500 after No.
    const std::string limit = AsAdministrator("SELECT credit_limit FROM customers WHERE id = 5;");
    questions_.clear();
    answers_ = {answer};
    Action("aDebugStop")->trigger();
    ASSERT_EQ(questions_.size(), 1);
    EXPECT_TRUE(questions_[0].contains("Commit")) << questions_[0].toStdString();
    // Cancel leaves the view, the editor and the pending UPDATE in place. The round therefore
    // rolls back and closes the view itself, so that the next one starts with nothing pending.
    if (answer == mrCancel) {
      EXPECT_TRUE(Session().HasDebugView());
      EXPECT_NE(Window().SQLEditor(), nullptr);
      Session().Rollback();
      Session().CloseDebugView();
      continue;
    }
    EXPECT_FALSE(Session().HasDebugView());
    // Once the view is closed the reference taken from Editor() no longer names a living window,
    // so the checks from here on do not use it.
    EXPECT_EQ(Window().SQLEditor(), nullptr) << "the editor goes with the view";
    const std::string after = AsAdministrator("SELECT credit_limit FROM customers WHERE id = 5;");
    if (answer == mrYes)
      EXPECT_NE(after, limit) << "committed";
    else
      EXPECT_EQ(after, limit) << "rolled back";
  }
}

// With no run under way the editor's COMMIT, ROLLBACK or a statement that commits ends the
// debugging transaction as it says: the editor's status and messages and the Messages panel
// tell which, and Commit is off.
TEST_F(SqlEditorSessionTest, AStatementThatEndsTheDebuggingTransactionSaysHow) {
  struct TCase {
    const char* sql;
    bool committed;
  };
  // CREATE TABLE counts as a commit because the server commits implicitly before it. The
  // lower-case rollback checks that the case of the keyword does not matter.
  for (const TCase& c : {TCase{"COMMIT", true}, TCase{"rollback", false},
                         TCase{"CREATE TABLE commit_probe (a INT)", true}}) {
    SCOPED_TRACE(c.sql);
    StartDebugging("count_slowly", {"3"});
    // During a run these statements are refused unsent; the reset is what lets them through.
    Session().ResetExecution();
    TfrmEditSQLSimple& editor = Editor();
    const std::string limit = AsAdministrator("SELECT credit_limit FROM customers WHERE id = 5;");
    Run(editor, "UPDATE customers SET credit_limit = credit_limit + 1 WHERE id = 5");
    ASSERT_TRUE(Action("aCommit")->isEnabled());
    Run(editor, c.sql);
    const QString told = c.committed ? QStringLiteral("The debugging transaction was committed.")
                                     : QStringLiteral("The debugging transaction was rolled back.");
    EXPECT_TRUE(editor.StatusMessage().contains(told)) << editor.StatusMessage().toStdString();
    EXPECT_TRUE(editor.Messages().contains(told)) << editor.Messages().toStdString();
    const TDebugTextTableModel& panel =
        Window().DockPanels()[6]->findChild<TfrmDebugMessagesFrame*>()->Model();
    // Guards the next line, which reads the last row and would ask for row -1 in an empty panel.
    ASSERT_GT(panel.rowCount(), 0);
    EXPECT_EQ(panel.Cell(panel.rowCount() - 1, 2), told);
    EXPECT_FALSE(Action("aCommit")->isEnabled());
    EXPECT_FALSE(editor.Action("aCommit")->isEnabled());
    const std::string after = AsAdministrator("SELECT credit_limit FROM customers WHERE id = 5;");
    // The administrator sees a new limit exactly when the case committed; after the rollback the
    // value must equal the one read before the UPDATE.
    EXPECT_EQ(after != limit, c.committed);
    // One of the three cases creates the table, hence IF EXISTS. Being committed, it would outlive
    // the debugging session.
    AsAdministrator("DROP TABLE IF EXISTS commit_probe;");
    Session().CloseDebugView();
  }
}

TEST_F(SqlEditorSessionTest, AStatementInALockWaitEndsByInterruptResetOrStop) {
  for (const char* how : {"Interrupt", "Reset", "Stop"}) {
    SCOPED_TRACE(how);
    // Built anew in each round, before the debugging starts, so the lock is already held when the
    // editor's INSERT arrives. It is released at the end of the round.
    TLockHolder holder(name_);
    StartDebugging("count_slowly", {"3"});
    TfrmEditSQLSimple& editor = Editor();
    QSignalSpy settled(&editor, &TfrmEditSQLSimple::RunSettled);
    editor.SetSQLText("INSERT INTO orders (customer_id, amount, ordered_on) VALUES (1, 1, NOW())");
    // Sent without the Run() helper, which would wait for the statement to settle, while this one
    // has to stay blocked.
    editor.RunQuery();
    QTest::qWait(500);
    ASSERT_TRUE(editor.IsRunning()) << "the insert waits for the holder's lock";
    EXPECT_TRUE(Session().IsRunning()) << "the session is busy with it";
    EXPECT_FALSE(Action("aDebugStepOver")->isEnabled());
    EXPECT_FALSE(Action("aDebugPause")->isEnabled());
    // The timer ticks through the GUI thread's event loop, so a count above 0 shows that the loop
    // is being served.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    QElapsedTimer elapsed;
    elapsed.start();
    answers_ = {mrYes};
    // Interrupt is a request whose end comes with RunSettled, so it is waited for. Reset and Stop
    // have no such wait: the time they take themselves is what is measured below.
    if (std::string(how) == "Interrupt") {
      editor.Action("aInterrupt")->trigger();
      ASSERT_TRUE(settled.wait(30000));
    } else if (std::string(how) == "Reset") {
      Session().Reset();
    } else {
      Session().Stop();
    }
    // Tells a real interruption from a lock wait that merely ran out, which takes 50 seconds with
    // InnoDB's default setting.
    EXPECT_LT(elapsed.elapsed(), test::LoadedBound(std::chrono::seconds(1)).count());
    QTest::qWait(50);
    EXPECT_GT(ticks, 0);
    EXPECT_FALSE(Session().IsRunning());
    // Stop can close the view and the editor with it, so the window is asked again before the old
    // reference is used. 1317 is the server's error for an interrupted query.
    if (Window().SQLEditor() != nullptr) {
      EXPECT_FALSE(editor.IsRunning());
      EXPECT_TRUE(editor.Messages().contains("1317")) << editor.Messages().toStdString();
    }
    if (Session().HasDebugView()) Session().CloseDebugView();
  }
}

TEST_F(SqlEditorSessionTest, RunIsDisabledWhileTheDebuggerRunsACommand) {
  // A count this high keeps the routine running while the checks are made, until Pause ends the
  // command.
  StartDebugging("count_slowly", {"100000"});
  TfrmEditSQLSimple& editor = Editor();
  EXPECT_TRUE(editor.Action("aRun")->isEnabled());
  Session().Run();
  ASSERT_TRUE(Session().IsRunning());
  EXPECT_FALSE(editor.Action("aRun")->isEnabled());
  EXPECT_FALSE(editor.CanRun());
  editor.SetSQLText("SELECT 1");
  // Called directly, past the disabled action: RunQuery has to refuse by itself, since other
  // callers do not go through the button.
  editor.RunQuery();
  EXPECT_FALSE(editor.IsRunning()) << "nothing sent";
  Settled([&] { Session().Pause(); });
  EXPECT_TRUE(editor.Action("aRun")->isEnabled());
}

TEST_F(SqlEditorSessionTest, TheTriggerDialogsSqlEditorHandsThePickedRowToItsValues) {
  std::vector<TValueRow> rows;
  bool offered = false;
  // Takes the place of showing the dialog: it works the trigger dialog in code and returns true
  // for handled. For another kind of dialog it returns false.
  Session().ShowInputDialog = [&](QWidget& dialog) {
    auto* trigger = qobject_cast<TfrmDebugStartTrigger*>(&dialog);
    if (trigger == nullptr) return false;
    offered = trigger->btnSQLEditorNew->isEnabled();
    // The row-picking editor is modal: the second row is taken once its rows show.
    QTimer picker;
    // The click below does not return while the modal editor is open, so the picking has to come
    // from a timer that fires inside the editor's own event loop. Each tick does nothing until the
    // editor is active, idle and shows at least two rows.
    QObject::connect(&picker, &QTimer::timeout, [&] {
      auto* editor = qobject_cast<TfrmEditSQLSimple*>(QApplication::activeModalWidget());
      if (editor == nullptr || editor->IsRunning() || editor->Grid()->model()->rowCount() < 2)
        return;
      picker.stop();
      // Rows count from 0, so index 1 is the second order.
      editor->Grid()->setCurrentIndex(editor->Grid()->model()->index(1, 0));
      // Replaced on this editor before TryClose, which asks whether to use the selected row; Yes
      // hands the row over.
      editor->Ask = [this](const QString& text, TMsgDlgType, TMsgDlgButtons) {
        questions_ << text;
        return mrYes;
      };
      editor->TryClose();
    });
    picker.start(20);
    trigger->btnSQLEditorNew->click();
    rows = trigger->NewValues();
    return true;
  };
  StartDebugging("orders.orders_after_insert", {});
  EXPECT_TRUE(offered) << "the main window installed row picking";
  EXPECT_TRUE(questions_.contains("Use currently selected row as data?"));
  // A value taken from the picked row is kept in Taken and the others as text in Value; both are
  // brought to text so they can be compared by column name.
  std::map<std::string, std::string> values;
  for (const TValueRow& row : rows)
    values[row.Name] = row.Taken ? row.Taken->ToText() : row.Value;
  EXPECT_EQ(values["customer_id"], "1");
  EXPECT_EQ(values["amount"], "350.50") << "the second order, by the primary key";
}

TEST_F(SqlEditorSessionTest, FindAndFindNextSearchTheEditorsText) {
  StartDebugging("count_slowly", {"3"});
  TfrmEditSQLSimple& editor = Editor();
  editor.SetSQLText("SELECT 1;\nSELECT x2;\nSELECT x2 + 1;");
  editor.FindDialog().ShowDialog = [](TSyntaxMemoFindDialog& find) {
    find.Text = QStringLiteral("x2");
    find.Options = kFindEntireScope;
    return TfrmTextFindDialog::kResultOk;
  };
  editor.Action("aFind")->trigger();
  EXPECT_EQ(editor.Editor()->selectedText(), "x2");
  EXPECT_EQ(editor.Editor()->CaretLine(), 1);
  editor.Action("aFindNext")->trigger();
  EXPECT_EQ(editor.Editor()->CaretLine(), 2);
}

// What the server runs inside executable comments, after SET STATEMENT ... FOR, as the text of
// EXECUTE IMMEDIATE or PREPARE, or inside a compound statement, is judged as the statement it
// is, and a text the guard cannot see is refused with the reason: refused unsent mid-run, the
// connection's character set unchanged and the run's transaction whole.
TEST_F(SqlEditorSessionTest, NoWrappingPassesTheGuard) {
  const long before = Orders();
  PausedAfterTheInsert();
  TfrmEditSQLSimple& editor = Editor();
  // The wrappings are executable comments (also MariaDB's own form, and one that covers just part
  // of a statement), SET STATEMENT ... FOR, dynamic SQL with a literal text, and compound
  // statements. Each holds something that is refused when written plainly.
  for (const char* sql :
       {"/*!40101 SET NAMES latin1 */", "SET /*!40101 NAMES gbk */", "/*M! SET NAMES gbk */",
        "/*!40101 SET character_set_results = latin1 */",
        "SET STATEMENT max_statement_time = 10 FOR SET NAMES gbk", "/*!COMMIT*/",
        "/*!SET autocommit=1*/", "SET STATEMENT max_statement_time = 10 FOR COMMIT",
        "EXECUTE IMMEDIATE 'COMMIT'", "PREPARE s FROM 'COMMIT'",
        "EXECUTE IMMEDIATE 'SET NAMES latin1'", "BEGIN NOT ATOMIC COMMIT; END",
        "IF 1 THEN COMMIT; END IF",
        // An account that does not exist: sent by mistake, it changes nobody's password.
        "SET PASSWORD FOR 'quelmo_nobody'@'%' = PASSWORD('x')"}) {
    SCOPED_TRACE(sql);
    Run(editor, sql);
    EXPECT_FALSE(editor.IsRunning()) << "nothing was sent";
    EXPECT_TRUE(editor.MessagesInRed());
    EXPECT_FALSE(editor.Messages().isEmpty());
  }
  // Here COMMIT is just a string assigned to a variable, so the statement must pass; a guard that
  // searched for the word would refuse it.
  Run(editor, "SET @v = 'COMMIT'");
  ASSERT_FALSE(editor.MessagesInRed()) << editor.Messages().toStdString();
  // The text to execute is now a value on the server that cannot be read from the statement, so
  // the refusal has to say that it is not a literal.
  Run(editor, "EXECUTE IMMEDIATE @v");
  EXPECT_TRUE(editor.MessagesInRed());
  EXPECT_TRUE(editor.Messages().contains("not written as a literal"))
      << editor.Messages().toStdString();
  // Joins the three settings that SET NAMES changes, so a change to one of them is enough to fail
  // the comparison.
  EXPECT_EQ(OnDebuggingConnection("SELECT CONCAT_WS(',', @@character_set_client, "
                                  "@@character_set_connection, @@character_set_results)"),
            "utf8mb4,utf8mb4,utf8mb4");
  EXPECT_EQ(Orders(), before) << "nothing was committed";
  RunToEnd();
  ASSERT_TRUE(Finished());
  EXPECT_FALSE(Session().Debugger().ExceptionPending());
  EXPECT_EQ(OnDebuggingConnection("SELECT COUNT(*) FROM orders"), std::to_string(before + 1));
}

}  // namespace
}  // namespace quelmo::app_test
