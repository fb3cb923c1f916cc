// The SQL editor on a copy of the connection: statements run on its worker once, their rows in
// the grid or their counts in the status bar, errors in red, parameters, interrupting a lock
// wait or a statement not sent yet, Goto Line, the copy's own session, row picking.
#include <QAction>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QInputDialog>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <future>
#include <string>

#include "app/sql/query_params_frame.h"
#include "app/sql/query_params_model.h"
#include "app/sql/sql_result_model.h"
#include "db/connectivity_factory.h"
#include "db/dataset.h"
#include "dialog_answerer.h"
#include "input_dialog_pictures.h"
#include "sql_editor_fixture.h"
#include "support/freezable_proxy.h"
#include "support/load_bounds.h"

namespace quelmo::app_test {
namespace {

using SqlEditorRunTest = SqlEditorTest;

TEST_F(SqlEditorRunTest, SelectShowsItsRowsAndCountsThem) {
  TfrmEditSQLSimple& editor = NewEditor();
  Run(editor, "SELECT 1 AS one, 'é€' AS text, 5 AS n UNION ALL SELECT 2, '', NULL");
  EXPECT_FALSE(editor.MessagesInRed()) << editor.Messages().toStdString();
  EXPECT_TRUE(editor.StatusMessage().startsWith("Prepared in "))
      << editor.StatusMessage().toStdString();
  EXPECT_TRUE(editor.StatusMessage().endsWith(" - rows fetched: 2"));
  EXPECT_EQ(editor.RowsText(), "All rows: 2");
  ASSERT_EQ(editor.Grid()->model()->rowCount(), 2);
  EXPECT_EQ(editor.Grid()->model()->headerData(1, Qt::Horizontal).toString(), "text");
  EXPECT_EQ(Cell(editor, 0, 1), QString::fromUtf8("é€"));
  EXPECT_EQ(Cell(editor, 1, 0), "2");
  EXPECT_EQ(Cell(editor, 1, 2), "<null>");
  EXPECT_TRUE(editor.Action("aCommit")->isEnabled() == false);
  // Selecting a row moves the dataset there.
  editor.Grid()->selectRow(1);
  EXPECT_EQ(editor.ResultModel()->Dataset()->FieldGetText(0, true), "2");
  EXPECT_EQ(editor.SQLHistory().size(), 1u);
}

// The server's reply decides the display; each statement reaches the server once.
TEST_F(SqlEditorRunTest, EachStatementRunsOnceAndShowsWhatCameBack) {
  Exec(*connection_, "CREATE TABLE runs (n INT) ENGINE=MyISAM");
  Exec(*connection_,
       "CREATE FUNCTION logged() RETURNS INT MODIFIES SQL DATA "
       "BEGIN INSERT INTO runs VALUES (1); RETURN (SELECT missing FROM nowhere); END");
  Exec(*connection_, "CREATE PROCEDURE two_sets() BEGIN SELECT 1 AS a; SELECT 2 AS b, 3 AS c; END");
  struct Case {
    const char* sql;
    bool grid;
    const char* status_or_message;  // the start of the message, or the end of the status
  };
  const Case cases[] = {
      {"SHOW TABLES", true, " - rows fetched: 1"},
      {"CALL two_sets()", true, "The statement returned 2 result sets; the first is shown."},
      {"DO 1", false, "prepared in "},
      {"INSERT INTO runs VALUES (5), (6)", false, "2 rows affected - prepared in "},
      {"SELECT logged()", false, "Error 1146 (42S02): Table '"},
  };
  TfrmEditSQLSimple& editor = NewEditor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    Run(editor, c.sql);
    EXPECT_EQ(editor.ResultModel()->Dataset() != nullptr, c.grid);
    const QString expected = QString::fromUtf8(c.status_or_message);
    EXPECT_TRUE(editor.StatusMessage().contains(expected) || editor.Messages().startsWith(expected))
        << editor.StatusMessage().toStdString() << " | " << editor.Messages().toStdString();
  }
  EXPECT_TRUE(editor.MessagesInRed());
  // The error does not keep the INSERT's count before it.
  EXPECT_EQ(editor.StatusMessage(), "");
  // The failing function wrote its MyISAM row once: the failed open was not executed again.
  EXPECT_EQ(Admin("SELECT COUNT(*) FROM runs WHERE n = 1"), "1");
  // The window goes on after an error.
  Run(editor, "SELECT 7");
  EXPECT_FALSE(editor.MessagesInRed());
  EXPECT_EQ(Cell(editor, 0, 0), "7");
}

TEST_F(SqlEditorRunTest, AParameterIsPreparedThenRunWithItsValue) {
  TfrmEditSQLSimple& editor = NewEditor();
  Run(editor, "SELECT ? AS v");
  EXPECT_TRUE(editor.Action("aPrepare")->isChecked());
  EXPECT_EQ(editor.BottomTabs()->currentWidget(), editor.Parameters());
  TQueryParamsModel* values = editor.Parameters()->Model();
  ASSERT_EQ(values->rowCount(), 1);
  values->ChangeType(0, pdtCharacter);
  values->SetValue(0, "it's \xE2\x82\xAC", false);
  RunShown(editor);
  EXPECT_EQ(Cell(editor, 0, 0), QString::fromUtf8("it's €"));
  values->SetValue(0, "", true);
  RunShown(editor);
  EXPECT_EQ(Cell(editor, 0, 0), "<null>");
  // A changed text is prepared anew.
  Run(editor, "SELECT ? + ? AS s");
  EXPECT_EQ(values->rowCount(), 2);
}

TEST_F(SqlEditorRunTest, AStatementLongerThanTheServerTakesIsRefusedUnsent) {
  TfrmEditSQLSimple& editor = NewEditor();
  const std::size_t limit = std::stoull(Admin("SELECT @@max_allowed_packet"));
  editor.SetSQLText("SELECT '" + std::string(limit, 'x') + "'");
  editor.RunQuery();
  EXPECT_FALSE(editor.IsRunning());
  EXPECT_TRUE(editor.MessagesInRed());
  EXPECT_TRUE(editor.Messages().contains("max_allowed_packet")) << editor.Messages().toStdString();
  Run(editor, "SELECT 'alive'");
  EXPECT_EQ(Cell(editor, 0, 0), "alive");
}

// The copy has a session of its own: the registration's database, autocommit on, nothing of
// the other connection's open transaction.
TEST_F(SqlEditorRunTest, TheCopyHasASessionOfItsOwn) {
  Exec(*connection_, "CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB");
  auto transaction = connection_->CreateTransaction();
  transaction->Start();
  Exec(*connection_, "INSERT INTO t VALUES (1)", transaction.get());
  TfrmEditSQLSimple& editor = NewEditor();
  Run(editor, "SELECT DATABASE(), @@autocommit, (SELECT COUNT(*) FROM t)");
  EXPECT_EQ(Cell(editor, 0, 0), QString::fromStdString(database_));
  EXPECT_EQ(Cell(editor, 0, 1), "1");
  EXPECT_EQ(Cell(editor, 0, 2), "0");
  transaction->Rollback();
  // Its own work is its own transaction's: committed by its Commit, seen by others then.
  Run(editor, "INSERT INTO t VALUES (2)");
  EXPECT_TRUE(editor.Action("aCommit")->isEnabled());
  EXPECT_EQ(Admin("SELECT COUNT(*) FROM t"), "0");
  QSignalSpy settled(&editor, &TfrmEditSQLSimple::RunSettled);
  editor.CommitTransaction();
  ASSERT_TRUE(settled.wait(30000));
  EXPECT_EQ(Admin("SELECT COUNT(*) FROM t"), "1");
  EXPECT_FALSE(editor.Action("aCommit")->isEnabled());
}

TEST_F(SqlEditorRunTest, InterruptEndsALockWaitAndTheWindowStaysLive) {
  Exec(*connection_, "CREATE TABLE t (id INT PRIMARY KEY, v INT) ENGINE=InnoDB");
  Exec(*connection_, "INSERT INTO t VALUES (1, 0)");
  auto holder = connection_->CreateTransaction();
  holder->Start();
  Exec(*connection_, "UPDATE t SET v = 1 WHERE id = 1", holder.get());
  TfrmEditSQLSimple& editor = NewEditor();
  editor.SetSQLText("UPDATE t SET v = 2 WHERE id = 1");
  QSignalSpy settled(&editor, &TfrmEditSQLSimple::RunSettled);
  editor.RunQuery();
  ASSERT_TRUE(editor.IsRunning());
  EXPECT_FALSE(editor.PageArea()->isEnabled());
  EXPECT_TRUE(editor.Action("aInterrupt")->isEnabled());
  // Run does nothing and closing is refused while it waits.
  editor.RunQuery();
  EXPECT_FALSE(editor.TryClose());
  EXPECT_EQ(notices_, QStringList{"A statement is running. Cannot close this SQL Editor."});
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);
  // The GUI thread turns while the server holds the statement (the interrupt is for a
  // statement that waits there: on a loaded machine the worker may not have sent it yet).
  const auto waits = [&] {
    return Admin("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO = "
                 "'UPDATE t SET v = 2 WHERE id = 1'") == "1";
  };
  QElapsedTimer waited;
  waited.start();
  while ((ticks < 3 || !waits()) && waited.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  ASSERT_TRUE(waits()) << "the statement never reached the server";
  EXPECT_GE(ticks, 3);
  EXPECT_TRUE(editor.IsRunning());
  editor.Interrupt();
  ASSERT_TRUE(settled.wait(30000));
  EXPECT_TRUE(editor.Messages().startsWith("Error 1317 (70100)"))
      << editor.Messages().toStdString();
  EXPECT_TRUE(editor.PageArea()->isEnabled());
  holder->Rollback();
  Run(editor, "SELECT v FROM t");
  EXPECT_EQ(Cell(editor, 0, 0), "0");
}

// Interrupt has a button outside the page area, which a running statement disables: a running
// SELECT SLEEP(30) ends at its click, long before its 30 seconds.
TEST_F(SqlEditorRunTest, TheToolbarsInterruptEndsARunningStatement) {
  TfrmEditSQLSimple& editor = NewEditor();
  QToolButton* button = nullptr;
  for (QToolButton* candidate : editor.findChildren<QToolButton*>())
    if (candidate->defaultAction() == editor.Action("aInterrupt")) button = candidate;
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->icon().isNull());
  EXPECT_FALSE(editor.Action("aInterrupt")->shortcut().isEmpty());
  EXPECT_FALSE(button->isEnabled());
  editor.SetSQLText("SELECT SLEEP(30)");
  QSignalSpy settled(&editor, &TfrmEditSQLSimple::RunSettled);
  QElapsedTimer took;
  took.start();
  editor.RunQuery();
  EXPECT_EQ(editor.StatusMessage(), "Running...");
  const auto sleeps = [&] {
    return Admin("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO = "
                 "'SELECT SLEEP(30)'") == "1";
  };
  while (!sleeps() && took.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(sleeps()) << "the statement never reached the server";
  EXPECT_TRUE(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(settled.count() > 0 || settled.wait(60000));
  EXPECT_LT(took.elapsed(), 25000) << "the statement ran its 30 seconds";
  EXPECT_FALSE(editor.IsRunning());
  EXPECT_FALSE(sleeps());
}

// An Interrupt given before the worker has sent the statement is kept: the statement never runs.
TEST_F(SqlEditorRunTest, AnInterruptBeforeTheSendKeepsTheStatementUnsent) {
  Exec(*connection_, "CREATE TABLE hits (n INT) ENGINE=MyISAM");
  TfrmEditSQLSimple& editor = NewEditor();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  editor.OnJobStart = [released] { released.wait(); };
  editor.SetSQLText("INSERT INTO hits VALUES (1)");
  QSignalSpy settled(&editor, &TfrmEditSQLSimple::RunSettled);
  editor.RunQuery();
  ASSERT_TRUE(editor.IsRunning());
  editor.Action("aInterrupt")->trigger();
  release.set_value();
  ASSERT_TRUE(settled.count() > 0 || settled.wait(30000));
  EXPECT_TRUE(editor.MessagesInRed());
  EXPECT_TRUE(editor.Messages().contains("interrupted before it was sent"))
      << editor.Messages().toStdString();
  EXPECT_EQ(Admin("SELECT COUNT(*) FROM hits"), "0");
  // The next Run runs.
  editor.OnJobStart = nullptr;
  Run(editor, "INSERT INTO hits VALUES (2)");
  EXPECT_EQ(Admin("SELECT COUNT(*) FROM hits"), "1");
}

TEST_F(SqlEditorRunTest, GotoLineNumberPutsTheCaretAtTheLinesStart) {
  TfrmEditSQLSimple& editor = NewEditor();
  editor.SetSQLText("SELECT 1\nFROM dual\nWHERE 1 = 1");
  int offered = 0;
  editor.AskLineNumber = [&](int& line, int lines) {
    offered = lines;
    line = 3;
    return true;
  };
  editor.Action("aGotoLine")->trigger();
  EXPECT_EQ(offered, 3);
  int line = -1;
  int index = -1;
  editor.Editor()->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(index, 0);

  // The window asks with its title whole: wide enough for the title in a bold title-bar font
  // and, beside it, the window's icon and its three buttons (each some two lines wide).
  editor.AskLineNumber = nullptr;
  DialogAnswerer<QInputDialog> answer([](QInputDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Goto Line Number");
    EXPECT_EQ(dialog.intValue(), 3);
    SaveInputDialogPicture(dialog, "goto-line");
    QFont bold = dialog.font();
    bold.setBold(true);
    const QFontMetrics title(bold);
    EXPECT_GE(dialog.width(),
              title.horizontalAdvance(dialog.windowTitle()) + 4 * 2 * title.height());
    dialog.setIntValue(1);
    dialog.accept();
  });
  editor.Action("aGotoLine")->trigger();
  EXPECT_EQ(answer.times_shown(), 1);
  editor.Editor()->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 0);
}

TEST_F(SqlEditorRunTest, ALostConnectionIsToldAndRunStops) {
  TfrmEditSQLSimple& editor = NewEditor();
  Run(editor, "SELECT CONNECTION_ID()");
  const std::string id = Cell(editor, 0, 0).toStdString();
  Exec(*connection_, "KILL " + id);
  Run(editor, "SELECT 1");
  EXPECT_TRUE(editor.MessagesInRed());
  EXPECT_TRUE(editor.Messages().contains("rolled the transaction back"))
      << editor.Messages().toStdString();
  EXPECT_FALSE(editor.Action("aRun")->isEnabled());
  EXPECT_FALSE(editor.Action("aCommit")->isEnabled());
}

using SqlEditorRowTest = SqlEditorTest;

TEST_F(SqlEditorRowTest, RowPickingAsksAndHandsTheSelectedRowBack) {
  Exec(*connection_, "CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(10)) ENGINE=InnoDB");
  Exec(*connection_, "INSERT INTO t VALUES (2, 'b'), (1, 'a'), (3, 'c')");
  auto made = std::make_unique<TfrmEditSQLSimple>(nullptr, TSqlEditorMode::RowPicking, *connection_,
                                                  nullptr);
  made->SetSQLText("select * \r\nfrom t\r\norder by id");
  TfrmEditSQLSimple& editor = Hooked(std::move(made));
  std::string picked;
  editor.Callback = [&](TXNR_Dataset& dataset) { picked = dataset.FieldGetText(1, true); };
  Run(editor, editor.GrabSQL(false));
  editor.LastRecord();
  EXPECT_EQ(editor.RowsText(), "All rows: 3");
  answers_ = {mrYes};
  EXPECT_TRUE(editor.TryClose());
  // Asked even after Last Record, and the callback got the current row.
  EXPECT_EQ(questions_, QStringList{"Use currently selected row as data?"});
  EXPECT_TRUE(editor.RowAccepted());
  EXPECT_EQ(picked, "c");
}

TEST_F(SqlEditorRowTest, AnEmptyResultClosesWithoutAQuestion) {
  Exec(*connection_, "CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB");
  TfrmEditSQLSimple& editor = NewEditor();
  Run(editor, "SELECT * FROM t");
  EXPECT_TRUE(editor.TryClose());
  EXPECT_TRUE(questions_.isEmpty());
  EXPECT_FALSE(editor.RowAccepted());
}

TEST_F(SqlEditorRowTest, ClosingRollsTheCopysWorkBack) {
  Exec(*connection_, "CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB");
  TfrmEditSQLSimple& editor = NewEditor();
  Run(editor, "INSERT INTO t VALUES (1)");
  editors_.clear();
  EXPECT_EQ(Admin("SELECT COUNT(*) FROM t"), "0");
}

// Closing on a server that stopped answering keeps the close's bound of 5 seconds with the
// window live, whether the copy has work to roll back or still connects: the server is waited
// for that long, then the link is cut off. Once it answers again it sees the copy gone and
// rolls its work back.
TEST_F(SqlEditorRowTest, ClosingOnASilentServerKeepsItsBoundWithTheWindowLive) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  Exec(*connection_, "CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB");
  for (const bool connected : {true, false}) {
    SCOPED_TRACE(connected ? "a row inserted" : "still connecting");
    test::TFreezableProxy proxy(server.port);
    const std::unique_ptr<TXNR_Connection> source = XNR_CloneConnection(*connection_, false);
    source->Params().SetValue("PORT", std::to_string(proxy.Port()));
    if (!connected) proxy.Freeze();
    auto made =
        std::make_unique<TfrmEditSQLSimple>(nullptr, TSqlEditorMode::Plain, *source, nullptr);
    made->Notify = [this](const QString& text, TMsgDlgType) { notices_ << text; };
    TfrmEditSQLSimple& editor = connected ? Hooked(std::move(made)) : *made;
    if (connected) {
      Run(editor, "INSERT INTO t VALUES (1)");
      ASSERT_FALSE(editor.MessagesInRed()) << editor.Messages().toStdString();
      proxy.Freeze();
    }
    qint64 longest_gap = 0;
    QElapsedTimer since_tick;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout,
                     [&] { longest_gap = std::max(longest_gap, since_tick.restart()); });
    since_tick.start();
    timer.start(10);
    {
      const test::TThawLater thaw(proxy, std::chrono::seconds(30));
      QElapsedTimer took;
      took.start();
      EXPECT_TRUE(editor.TryClose());
      EXPECT_GE(took.elapsed(), 4500) << "the server was waited for first";
      made.reset();
      editors_.clear();
      EXPECT_LT(took.elapsed(), 5000 + test::LoadedBound(std::chrono::seconds(1)).count());
      EXPECT_LT(longest_gap, 1000) << "the GUI thread waited for the server";
    }
    proxy.Thaw();
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return Admin("SELECT COUNT(*) FROM t") == "0"; }, 30000));
}

}  // namespace
}  // namespace quelmo::app_test
