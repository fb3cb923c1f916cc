// Browsing a trigger's table for OLD and NEW values on the private server: the rows are read
// on a copy of the connection (nothing reaches the debugging connection, no copy stays), a
// taken row reaches the trigger as a native UPDATE of that row brings it, and a table another
// session has locked neither holds the window nor outlives Cancel. Paging deep and back.
#include "app/debug/browse_row_values.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "app/debug/debug_start_trigger.h"
#include "app/debug/value_rows_model.h"
#include "app/dialogs/database_probe.h"
#include "db/connection.h"
#include "db/connectivity_factory.h"
#include "db/mysql/test_server.h"
#include "debug_session_fixture.h"
#include "input_dialog_pictures.h"
#include "lock_holder.h"
#include "support/freezable_proxy.h"
#include "support/load_bounds.h"

namespace quelmo {
namespace {

using app_test::DebugSessionTest;
using app_test::SaveInputDialogPicture;

constexpr int kLongWaitMs = 60000;  // far above normal, for a loaded machine
constexpr const char* kKindsLog = "SELECT seen FROM kinds_log ORDER BY id";

class BrowseRowValuesTest : public DebugSessionTest {
 protected:
  void CreateTestObjects() override {
    CreateAsDefiner(QStringLiteral(R"(
CREATE TABLE row_kinds (id INT PRIMARY KEY, bin BINARY(16), flags BIT(8), amount DECIMAL(30,10),
  t TIME, dt DATETIME(6), note VARCHAR(20));
INSERT INTO row_kinds VALUES (1, UNHEX('12FF8041000000000000000000000000'), b'10100101',
  12345678901234567890.0123456789, '-838:59:59', '2024-01-01 10:00:00.123456', NULL);
CREATE TABLE no_key (a INT, b VARCHAR(5));
CREATE TABLE kinds_log (id INT AUTO_INCREMENT PRIMARY KEY, seen VARCHAR(400));
CREATE TABLE paged_by_id (id INT PRIMARY KEY, v VARCHAR(20));
INSERT INTO paged_by_id SELECT seq * 3, CONCAT('v', seq) FROM seq_1_to_4000;
CREATE TABLE paged_by_pair (g VARCHAR(10) NOT NULL, n INT NOT NULL, note VARCHAR(20),
  UNIQUE KEY (g, n));
INSERT INTO paged_by_pair SELECT ELT(1 + seq MOD 3, 'a''b', 'c\\d', 'Zoë'), seq DIV 3,
  IF(seq MOD 7 = 0, NULL, CONCAT('n', seq)) FROM seq_1_to_4500;
CREATE TABLE paged_by_time (t DATETIME(6) PRIMARY KEY, v INT);
INSERT INTO paged_by_time SELECT TIMESTAMP '2026-01-01 00:00:00' + INTERVAL seq MICROSECOND, seq
  FROM seq_1_to_4000;
CREATE TABLE paged_no_key (a INT, b VARCHAR(10));
INSERT INTO paged_no_key SELECT seq, CONCAT('b', seq) FROM seq_1_to_4000;
DELIMITER $$
CREATE DEFINER = %1 TRIGGER row_kinds_before_update BEFORE UPDATE ON row_kinds FOR EACH ROW
BEGIN
  INSERT INTO kinds_log (seen) VALUES (CONCAT_WS('|', 'old', OLD.id, HEX(OLD.bin), OLD.flags + 0,
    OLD.amount, OLD.t, OLD.dt, IFNULL(OLD.note, 'N')));
  INSERT INTO kinds_log (seen) VALUES (CONCAT_WS('|', 'new', NEW.id, HEX(NEW.bin), NEW.flags + 0,
    NEW.amount, NEW.t, NEW.dt, IFNULL(NEW.note, 'N')));
END$$
CREATE DEFINER = %1 TRIGGER no_key_before_insert BEFORE INSERT ON no_key FOR EACH ROW
  SET NEW.b = 'x'$$
DELIMITER ;
)"));
  }

  // The trigger dialog is answered by `answer`; the start goes on with OK.
  void AnswerTrigger(std::function<void(TfrmDebugStartTrigger&)> answer) {
    Session().ShowInputDialog = [answer](QWidget& dialog) {
      auto* trigger = qobject_cast<TfrmDebugStartTrigger*>(&dialog);
      if (trigger == nullptr) {
        ADD_FAILURE() << "not the trigger dialog";
        return false;
      }
      answer(*trigger);
      return true;
    };
  }
  // Picks the first row once the browser has it.
  static bool PickFirstRow(TfrmDebugBrowseForRowValues& browser) {
    if (!QTest::qWaitFor([&] { return browser.Rows().rowCount() > 0; }, kLongWaitMs)) {
      ADD_FAILURE() << "no rows came: " << browser.Notice().toStdString();
      return false;
    }
    browser.Grid()->setCurrentIndex(browser.Rows().index(0, 0));
    browser.accept();
    return true;
  }
  int Sessions(unsigned long id) {
    return std::stoi(AsAdministrator(
        QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1;")
            .arg(id)));
  }
  // A row's values, as one text.
  static std::string Text(const TBrowsedRow& row) {
    std::string text;
    for (const TSqlValue& value : row.Values)
      text += (value.IsNull() ? std::string("<null>") : value.ToText()) + "|";
    return text;
  }
  // The rows of a query on the debugging connection, each as Text gives it.
  std::vector<std::string> RowTexts(const std::string& sql) {
    std::unique_ptr<TXNR_Cursor> cursor = registration_->GetConnection()->CreateCursor();
    cursor->SetSQLText(sql);
    cursor->Open();
    std::vector<std::string> rows;
    for (; !cursor->GetEof(); cursor->Next()) {
      TBrowsedRow row;
      for (int i = 0; i < cursor->GetFieldCount(); ++i)
        row.Values.push_back(cursor->FieldAsVariant(i));
      rows.push_back(Text(row));
    }
    cursor->Close();
    return rows;
  }
  long Questions() {
    return std::stol(
        OnDebuggingConnection("SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS "
                              "WHERE VARIABLE_NAME = 'QUESTIONS'"));
  }
};

TEST_F(BrowseRowValuesTest, ATakenRowReachesTheTriggerAsANativeUpdateOfItBringsIt) {
  long questions_sent = -1;
  unsigned long copy = 0;
  AnswerTrigger([&](TfrmDebugStartTrigger& dialog) {
    const long before = Questions();
    dialog.ShowBrowser = [&](TfrmDebugBrowseForRowValues& browser) {
      if (QTest::qWaitFor([&] { return browser.Rows().rowCount() > 0; }, kLongWaitMs))
        SaveInputDialogPicture(browser, "row-browser");
      const bool picked = PickFirstRow(browser);
      copy = browser.CopyConnectionId();
      return picked;
    };
    dialog.BrowseTableForValues(dialog.OldGrid);
    dialog.BrowseTableForValues(dialog.NewGrid);
    // The status query itself is the one statement between the two readings.
    questions_sent = Questions() - before - 1;
    SaveInputDialogPicture(dialog, "trigger-dialog-update");
  });
  StartDebugging("row_kinds.row_kinds_before_update", {});
  ASSERT_TRUE(Session().HasDebugView()) << notices_.join('\n').toStdString();
  EXPECT_EQ(questions_sent, 0) << "the browse sent nothing on the debugging connection";
  ASSERT_NE(copy, 0u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Sessions(copy) == 0; }, kLongWaitMs))
      << "the copy is gone from the process list";
  Key(Qt::Key_F9);
  ASSERT_TRUE(Finished()) << notices_.join('\n').toStdString();
  const std::string native = AsAdministrator(
      QStringLiteral("START TRANSACTION; UPDATE row_kinds SET id = id WHERE id = 1; %1; ROLLBACK;")
          .arg(QString::fromLatin1(kKindsLog)));
  EXPECT_EQ(OnDebuggingConnection(kKindsLog), native);
}

TEST_F(BrowseRowValuesTest, ATableWithoutAKeyIsReadInNoOrderAndAMissingColumnChangesNoRow) {
  std::string sql;
  bool taken = true;
  std::vector<TValueRow> rows;
  QStringList told;
  AnswerTrigger([&](TfrmDebugStartTrigger& dialog) {
    sql = dialog.BrowseSQL();
    dialog.Notify = [&](const QString& text, TMsgDlgType) { told << text; };
    dialog.NewGrid->SetRow(0, "7", false);
    dialog.TargetGrid = dialog.NewGrid;
    taken = dialog.TakeRowValues({{"A"}, {TSqlValue::FromInt64(1)}});
    rows = dialog.NewValues();
  });
  StartDebugging("no_key.no_key_before_insert", {});
  EXPECT_TRUE(sql.starts_with("select * from ")) << sql;
  EXPECT_EQ(sql.find("order by"), std::string::npos) << sql;
  EXPECT_EQ(sql.back(), ' ');
  EXPECT_FALSE(taken);
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].contains("\"b\"")) << told[0].toStdString();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Value, "7");
}

TEST_F(BrowseRowValuesTest, ALockedTableNeitherHoldsTheWindowNorOutlivesCancel) {
  TLockHolder holder(name_, QStringLiteral("LOCK TABLES row_kinds WRITE"));
  int ticks = 0;
  unsigned long copy = 0;
  bool closed = false;
  AnswerTrigger([&](TfrmDebugStartTrigger& dialog) {
    dialog.ShowBrowser = [&](TfrmDebugBrowseForRowValues& browser) {
      browser.show();
      QTimer timer;
      QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
      timer.start(10);
      const bool waiting = QTest::qWaitFor(
          [&] {
            copy = browser.CopyConnectionId();
            return copy != 0 &&
                   AsAdministrator(QStringLiteral("SELECT STATE FROM "
                                                  "information_schema.PROCESSLIST WHERE ID = %1;")
                                       .arg(copy))
                           .find("lock") != std::string::npos;
          },
          kLongWaitMs);
      EXPECT_TRUE(waiting) << "the copy waits for the lock";
      EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }, kLongWaitMs))
          << "the GUI thread goes on meanwhile";
      EXPECT_FALSE(browser.Notice().isEmpty());
      browser.reject();
      closed = !browser.isVisible();
      return false;
    };
    dialog.BrowseTableForValues(dialog.OldGrid);
  });
  StartDebugging("row_kinds.row_kinds_before_update", {});
  EXPECT_TRUE(closed);
  ASSERT_NE(copy, 0u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Sessions(copy) == 0; }, kLongWaitMs))
      << "the copy is gone from the process list while the lock is still held";
}

// A read the server refuses is told as every server error is: its number and SQLSTATE once.
TEST_F(BrowseRowValuesTest, AReadTheServerRefusesShowsTheServersError) {
  TfrmDebugBrowseForRowValues browser(nullptr, *registration_->GetConnection(),
                                      "SELECT * FROM no_such_table");
  browser.show();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return browser.Notice().contains(QStringLiteral("Error 1146 (42S02): ")); },
      kLongWaitMs))
      << browser.Notice().toStdString();
  EXPECT_FALSE(browser.Notice().contains(QStringLiteral("#42S02")))
      << browser.Notice().toStdString();
  browser.reject();
}

// A server that takes the copy's connection and never answers holds its connect for the
// client's timeout (15 s): Cancel closes the window at once all the same.
TEST_F(BrowseRowValuesTest, CancelWhileTheCopyStillConnectsClosesAtOnce) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  auto proxy = std::make_unique<test::TFreezableProxy>(server.port);
  proxy->Freeze();
  std::unique_ptr<TXNR_Connection> source = XNR_CreateConnection(ctMySQL);
  source->SetServer("127.0.0.1");
  source->SetUserName(server.user);
  source->SetPassword(server.password);
  source->Params().SetValue("PORT", std::to_string(proxy->Port()));
  auto browser =
      std::make_unique<TfrmDebugBrowseForRowValues>(nullptr, *source, "SELECT * FROM row_kinds");
  browser->show();
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);
  QTest::qWait(200);
  EXPECT_GT(ticks, 0) << "the GUI thread goes on meanwhile";
  EXPECT_EQ(browser->CopyConnectionId(), 0u);
  EXPECT_FALSE(browser->Notice().isEmpty());
  QElapsedTimer closing;
  closing.start();
  browser->reject();
  browser.reset();
  EXPECT_LT(closing.elapsed(), test::LoadedBound(std::chrono::seconds(1)).count())
      << "waited for the connect";
  // The server goes: the connect fails and the worker ends on its own.
  proxy.reset();
  JoinDatabaseProbes();
}

// Paging a table far and back: every row once, in the order the statement gives, and the same
// rows again where the view comes back. A keyed table lets far pages go and reads them again by
// key (a key of two columns with quotes, backslashes and accents in it shows a wrong comparison
// or literal as rows lost or doubled, a key of microseconds a literal that drops them); a table
// without a key is read by offset and kept whole.
TEST_F(BrowseRowValuesTest, ScrollingToTheEndAndBackShowsTheSameRows) {
  struct TCase {
    const char* table;
    const char* order;
    bool by_key;
  };
  for (const TCase& c : {TCase{"paged_by_id", "id", true}, TCase{"paged_by_pair", "g, n", true},
                         TCase{"paged_by_time", "t", true}, TCase{"paged_no_key", "a", false}}) {
    SCOPED_TRACE(c.table);
    TXNR_Connection& connection = *registration_->GetConnection();
    const std::string sql = std::string("select * from ") + c.table + " order by " + c.order;
    const std::vector<std::string> native = RowTexts(sql);
    TfrmDebugBrowseForRowValues browser(nullptr, connection, sql, {name_.toStdString(), c.table});
    browser.show();
    TBrowsedRowsModel& rows = browser.Rows();
    QTableView& grid = *browser.Grid();
    std::vector<std::string> seen;
    // Every row as it comes, then the grid at the bottom asks for the next page.
    while (true) {
      ASSERT_TRUE(QTest::qWaitFor(
          [&] { return rows.rowCount() > int(seen.size()) || rows.AtEnd(); }, kLongWaitMs))
          << browser.Notice().toStdString();
      for (int row = int(seen.size()); row < rows.rowCount(); ++row) {
        ASSERT_TRUE(rows.IsHeld(row)) << row;
        seen.push_back(Text(rows.Row(row)));
      }
      if (rows.AtEnd()) break;
      grid.scrollToBottom();
      QApplication::processEvents();
    }
    EXPECT_EQ(browser.PagesByKey(), c.by_key);
    ASSERT_EQ(seen.size(), native.size());
    EXPECT_EQ(seen, native);
    // The view may have made the first row current when it took the focus; the current row's
    // page is kept, so the current row goes to the end as well.
    grid.setCurrentIndex(rows.index(rows.rowCount() - 1, 0));
    grid.scrollToBottom();
    QApplication::processEvents();
    if (c.by_key) {
      EXPECT_LE(rows.HeldRows(), (2 * TBrowsedRowsModel::kPagesKeptAround + 2) *
                                     TfrmDebugBrowseForRowValues::kPageRows);
      EXPECT_FALSE(rows.IsHeld(0));
    } else {
      EXPECT_EQ(rows.HeldRows(), rows.rowCount());
    }
    // Back to the top, then to the middle: the rows there are read again as they were.
    for (const int at : {0, int(native.size()) / 2}) {
      grid.scrollTo(rows.index(at, 0), QAbstractItemView::PositionAtTop);
      QApplication::processEvents();
      ASSERT_TRUE(QTest::qWaitFor([&] { return rows.IsHeld(at); }, kLongWaitMs)) << at;
      EXPECT_EQ(Text(rows.Row(at)), native[at]) << at;
      grid.setCurrentIndex(rows.index(at, 0));
      EXPECT_EQ(Text(browser.SelectedRow()), native[at]) << at;
    }
    browser.reject();
  }
}

}  // namespace
}  // namespace quelmo
