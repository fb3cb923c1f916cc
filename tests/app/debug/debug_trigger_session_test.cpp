// Debugging a trigger from the main window on the private server: the OLD and NEW values the
// user gives reach the trigger as the server's triggering statement would bring them, and what
// the stepped trigger writes equals what the native statement's trigger writes.
// With QUELMO_DEBUG_TRIGGER_SCREENSHOT=FILE.png a paused trigger is saved as a picture.
#include <gtest/gtest.h>

#include <QTableView>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "app/debug/debug_single_procedure_frame.h"
#include "app/debug/debug_start_trigger.h"
#include "app/debug/value_rows_model.h"
#include "db/cursor.h"
#include "debug_session_fixture.h"

namespace quelmo {
namespace {

using app_test::DebugSessionTest;

// A row of the dialog as the user fills it.
struct TRowInput {
  // The text goes into the grid as typed, so " 12 " keeps its blanks until the start converts it.
  // When IsNull is set the text loses: {"5", true} reaches the trigger as NULL.
  std::string Value;
  bool IsNull = false;
};
using TRowInputs = std::map<std::string, TRowInput>;

// CONCAT_WS skips NULL arguments, so without IFNULL a NULL would vanish and the fields after it
// would shift. An insert of 12 and 'kept' reads insert|NULL|12|NULL|kept.
constexpr const char* kBigValuesLog =
    "SELECT CONCAT_WS('|', event, IFNULL(old_amount, 'NULL'), IFNULL(new_amount, 'NULL'), "
    "IFNULL(old_note, 'NULL'), IFNULL(new_note, 'NULL')) FROM big_log ORDER BY id";

// The dialog is answered from a callback while StartDebugging runs, so a test leaves its answers
// in members first. The callback copies them into the dialog's NEW and OLD grids and records what
// it saw; the log of the debugged run is then compared with the log a native statement leaves.
class DebugTriggerSessionTest : public DebugSessionTest {
 protected:
  void CreateTestObjects() override {
    const QString definer = QStringLiteral("'%1'@'127.0.0.1'").arg(name_);
    // The DELIMITER lines keep the semicolons inside the trigger bodies from ending CREATE TRIGGER
    // early. Both triggers log the values they receive; the insert trigger names no old_ column,
    // so those stay NULL.
    ASSERT_EQ(AsAdministrator(QStringLiteral(R"(
CREATE TABLE big_values (id INT PRIMARY KEY, amount BIGINT UNSIGNED, note VARCHAR(20));
CREATE TABLE big_log (
  id INT AUTO_INCREMENT PRIMARY KEY, event VARCHAR(10),
  old_amount BIGINT UNSIGNED, new_amount BIGINT UNSIGNED,
  old_note VARCHAR(20), new_note VARCHAR(20));
DELIMITER $$
CREATE DEFINER = %1 TRIGGER big_values_before_insert BEFORE INSERT ON big_values FOR EACH ROW
BEGIN
  INSERT INTO big_log (event, new_amount, new_note) VALUES ('insert', NEW.amount, NEW.note);
END$$
CREATE DEFINER = %1 TRIGGER big_values_after_update AFTER UPDATE ON big_values FOR EACH ROW
BEGIN
  INSERT INTO big_log (event, old_amount, new_amount, old_note, new_note)
    VALUES ('update', OLD.amount, NEW.amount, OLD.note, NEW.note);
END$$
DELIMITER ;
)")
                                  .arg(definer)),
              "");
  }

  void SetUp() override {
    DebugSessionTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function; without this check the
    // lines below would use a session that may not be there.
    if (HasFatalFailure()) return;
    // The trigger dialog is answered here, a routine's by the base fixture.
    Session().ShowInputDialog = [this, routine = Session().ShowInputDialog](QWidget& dialog) {
      auto* trigger = qobject_cast<TfrmDebugStartTrigger*>(&dialog);
      // The fixture's handler was captured before the assignment replaced it, so a dialog of
      // another type still gets its usual answer.
      if (trigger == nullptr) return routine(dialog);
      // A value the server refused brings the dialog back: the user gives up.
      if (!trigger->RefusalText().isEmpty()) return false;
      // Counted after the refusal check, so a dialog that comes back with a refused value is not
      // counted a second time.
      ++dialogs_;
      operation_ = trigger->Operation();
      Fill(*trigger->NewGrid, new_values_);
      Fill(*trigger->OldGrid, old_values_);
      // Appends rows the table has no column for, which is how a test provokes a NEW value without
      // a matching variable.
      for (const std::string& name : extra_new_rows_) trigger->NewGrid->AddRow(name, "INT", TXNR_Datatype::Integer);
      // The grids are filled even when the answer is Cancel, so a cancelled start shows that typed
      // values are dropped rather than never entered.
      return !cancel_;
    };
  }

  // Rows are found by name, so the order of the inputs does not matter, and a column left out of
  // them keeps what the dialog put there.
  static void Fill(TValueRowsModel& grid, const TRowInputs& inputs) {
    for (const auto& [name, input] : inputs) {
      const int row = grid.FindRow(name);
      // A missing row ends only Fill, not the test: the callback goes on and the failure is
      // reported with the column's name.
      ASSERT_GE(row, 0) << name;
      grid.SetRow(row, input.Value, input.IsNull);
    }
  }

  // The trigger's node is "table.trigger"; waits until its first statement.
  void StartTrigger(const QString& node, TRowInputs new_values, TRowInputs old_values = {}) {
    // Must be set before StartDebugging, which shows the dialog that reads them. The members
    // extra_new_rows_, cancel_ and dialogs_ are not reset here and carry over to the next start.
    new_values_ = std::move(new_values);
    old_values_ = std::move(old_values);
    notices_.clear();
    StartDebugging(node, {});
  }

  // What the statements leave behind natively, in a transaction rolled back afterwards.
  std::string Natively(const QString& statements, const std::string& query) {
    // The query is appended directly, so the statements must end with their own semicolon. The
    // rollback lets every case insert id 1 again. AUTO_INCREMENT numbers are not given back by it,
    // which is why the log query sorts by id but does not return it.
    return AsAdministrator(QStringLiteral("START TRANSACTION; ") + statements +
                           QString::fromStdString(query) + QStringLiteral("; ROLLBACK;"));
  }
  QString ShownVariable(const QString& name) {
    for (int row = 0; row < Variables().View()->model()->rowCount(); ++row)
      if (Variables().ShownText(row, 0) == name) return Variables().ShownText(row, 2);
    // Differs from "<null>", so a variable absent from the panel cannot pass for one that is NULL.
    return QStringLiteral("missing");
  }
  void RunToEnd() {
    Key(Qt::Key_F9);
    // Ends only this helper when it fails; the checks after the call still run in the test.
    ASSERT_TRUE(Finished()) << notices_.join('\n').toStdString();
  }

  TRowInputs new_values_;
  TRowInputs old_values_;
  std::vector<std::string> extra_new_rows_;
  bool cancel_ = false;
  int dialogs_ = 0;
  // Stays -1 until a trigger dialog has been answered.
  int operation_ = -1;
};

TEST_F(DebugTriggerSessionTest, NewValuesReachAnInsertTriggerAsTheNativeInsertBringsThem) {
  const struct {
    const char* label;
    // The first case is 2^64 - 1, which a signed 64-bit integer cannot hold (its maximum is
    // 9223372036854775807), so a detour through a signed type would show up in the panel or in the
    // log.
    TRowInput amount;
    TRowInput note;
    const char* shown_amount;
    const char* native_values;  // the INSERT's values for amount and note
  } cases[] = {
      {"BIGINT UNSIGNED maximum",
       {"18446744073709551615"},
       {"max"},
       "18446744073709551615",
       "18446744073709551615, 'max'"},
      {"NULL flags win over a typed value", {"5", true}, {"typed", true}, "<null>", "NULL, NULL"},
      {"blanks around a number", {" 12 "}, {""}, "12", "' 12 ', ''"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.label);
    StartTrigger("big_values.big_values_before_insert",
                 {{"id", {"1"}}, {"amount", entry.amount}, {"note", entry.note}});
    ASSERT_TRUE(Session().HasDebugView()) << notices_.join('\n').toStdString();
    EXPECT_EQ(operation_, kTriggerOperationInsert);
    EXPECT_EQ(Window().RoutinePages()->tabText(0), "big_values.big_values_before_insert");
    EXPECT_EQ(ShownVariable("NEW.amount"), entry.shown_amount);
    RunToEnd();
    // The end report shows the row the statement gets.
    EXPECT_TRUE(notices_.join('\n').contains(QStringLiteral("\nNEW.amount = ") +
                                             QLatin1String(entry.shown_amount)))
        << notices_.join('\n').toStdString();
    // Both sides run the same query. The debugged side has to be read before the view is closed,
    // because closing rolls its log rows back.
    EXPECT_EQ(OnDebuggingConnection(kBigValuesLog),
              Natively(QStringLiteral("INSERT INTO big_values VALUES (1, %1); ")
                           .arg(QLatin1String(entry.native_values)),
                       kBigValuesLog));
    Session().CloseDebugView();
    EXPECT_EQ(OnDebuggingConnection(kBigValuesLog), "") << "rolled back";
  }
}

TEST_F(DebugTriggerSessionTest, AnUpdateTriggerGetsTheOldAndTheNewRow) {
  StartTrigger("big_values.big_values_after_update",
               {{"id", {"1"}}, {"amount", {"18446744073709551615"}}, {"note", {"new"}}},
               {{"id", {"1"}}, {"amount", {"7"}}, {"note", {"old"}}});
  ASSERT_TRUE(Session().HasDebugView()) << notices_.join('\n').toStdString();
  EXPECT_EQ(operation_, kTriggerOperationUpdate);
  EXPECT_EQ(ShownVariable("OLD.amount"), "7");
  EXPECT_EQ(ShownVariable("NEW.amount"), "18446744073709551615");
  EXPECT_EQ(ShownVariable("OLD.note"), "'old'");
  Key(Qt::Key_F8);
  EXPECT_EQ(Session().CurrentFrame()->ExecutionLine(), 1) << "at the INSERT";
  if (const char* file = std::getenv("QUELMO_DEBUG_TRIGGER_SCREENSHOT")) {
    Window().resize(1400, 900);
    // Lets the event loop lay out and paint the resized window before it is grabbed.
    QTest::qWait(200);
    Window().grab().save(QString::fromLocal8Bit(file));
  }
  RunToEnd();
  // The native side must insert a row before it can update it, and that fires the insert trigger
  // as well. The filter drops this extra 'insert' row, leaving
  // update|7|18446744073709551615|old|new on both sides.
  const std::string updates =
      std::string(kBigValuesLog)
          .insert(std::string(kBigValuesLog).find(" ORDER BY"), " WHERE event = 'update'");
  EXPECT_EQ(OnDebuggingConnection(updates),
            Natively("INSERT INTO big_values VALUES (1, 7, 'old'); "
                     "UPDATE big_values SET amount = 18446744073709551615, note = 'new'; ",
                     updates));
}

TEST_F(DebugTriggerSessionTest, ARefusedValueBringsTheDialogBackWithEveryValueKept) {
  for (const bool give_up : {false, true}) {
    SCOPED_TRACE(give_up ? "Cancel after the refusal" : "OK after a correction");
    int shown = 0;
    QString refusal;
    int refused_row = -1;
    int amount_row = -1;
    std::string kept_amount;
    std::string kept_note;
    // Replaces the handler from SetUp, so new_values_ and dialogs_ play no part in this test; the
    // dialog is answered differently on its first and second showing.
    Session().ShowInputDialog = [&](QWidget& dialog) {
      auto& trigger = dynamic_cast<TfrmDebugStartTrigger&>(dialog);
      TValueRowsModel& grid = *trigger.NewGrid;
      amount_row = grid.FindRow("amount");
      if (++shown == 1) {
        grid.SetRow(grid.FindRow("id"), "1", false);
        grid.SetRow(amount_row, "abc", false);
        grid.SetRow(grid.FindRow("note"), "kept", false);
        return true;
      }
      // Everything is read before the grid is touched again, so these are the values the dialog
      // itself brought back.
      refusal = trigger.RefusalText();
      refused_row = grid.RefusedRow();
      kept_amount = grid.Row(amount_row).Value;
      kept_note = grid.Row(grid.FindRow("note")).Value;
      if (give_up) return false;
      // Only the amount is corrected. The note "kept" in the log below therefore comes from the
      // first showing.
      grid.SetRow(amount_row, "12", false);
      return true;
    };
    notices_.clear();
    StartDebugging("big_values.big_values_before_insert", {});
    // Two showings in both cases: the corrected value is accepted at once, and giving up does not
    // ask a third time.
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(refusal.startsWith("Error 1366 (22007)")) << refusal.toStdString();
    EXPECT_EQ(refused_row, amount_row);
    EXPECT_EQ(kept_amount, "abc");
    EXPECT_EQ(kept_note, "kept");
    if (give_up) {
      EXPECT_FALSE(Session().HasDebugView());
      EXPECT_TRUE(notices_.join('\n').contains("Error 1366")) << notices_.join('\n').toStdString();
      continue;
    }
    ASSERT_TRUE(Session().HasDebugView()) << notices_.join('\n').toStdString();
    RunToEnd();
    EXPECT_EQ(OnDebuggingConnection(kBigValuesLog), "insert|NULL|12|NULL|kept");
    Session().CloseDebugView();
  }
}

TEST_F(DebugTriggerSessionTest, CancelOnTheDialogStartsWithNullRows) {
  cancel_ = true;
  // The typed 3 must not survive the Cancel: the panel shows <null> for NEW.amount and the log has
  // NULL.
  StartTrigger("big_values.big_values_before_insert", {{"amount", {"3"}}});
  ASSERT_TRUE(Session().HasDebugView()) << notices_.join('\n').toStdString();
  EXPECT_EQ(dialogs_, 1);
  for (const char* name : {"NEW.id", "NEW.amount", "NEW.note", "OLD.amount"})
    EXPECT_EQ(ShownVariable(name), "<null>") << name;
  RunToEnd();
  EXPECT_EQ(OnDebuggingConnection(kBigValuesLog), "insert|NULL|NULL|NULL|NULL");
}

// Debug Routine on a trigger while a procedure is debugged: the procedure's run ends after the
// question and the trigger starts (a trigger never opens beside a run).
TEST_F(DebugTriggerSessionTest, DebugRoutineOnATriggerEndsTheRunningProcedureAndStartsIt) {
  StartDebugging("count_slowly", {"3"});
  ASSERT_TRUE(Session().HasDebugView());
  // Set directly because this start comes from the menu action and not from StartTrigger.
  new_values_ = {{"id", {"1"}}, {"amount", {"9"}}};
  // Drops what the procedure's own start may have asked, so that the count of two below belongs to
  // the action alone.
  questions_.clear();
  const QModelIndex trigger = FindNode({}, "big_values.big_values_before_insert");
  ASSERT_TRUE(trigger.isValid());
  Window().DatabaseTreeView()->setCurrentIndex(trigger);
  ASSERT_TRUE(Action("aRoutineDebug")->isEnabled());
  EXPECT_FALSE(Action("aRoutineOpen")->isEnabled());
  Settled([&] { Action("aRoutineDebug")->trigger(); });
  ASSERT_EQ(questions_.size(), 2) << questions_.join('\n').toStdString();
  EXPECT_TRUE(questions_[0].startsWith("Do you want to stop debugging the current routine?"));
  EXPECT_EQ(questions_[1], "Do you want to debug \"big_values_before_insert\"?");
  EXPECT_EQ(Window().RoutinePages()->tabText(0), "big_values.big_values_before_insert");
  EXPECT_EQ(Window().RoutinePages()->count(), 1);
  // The 9 shows that the dialog was answered on this path too.
  EXPECT_EQ(ShownVariable("NEW.amount"), "9");
}

// A value the server refuses, or a row the trigger has no variable for, fails the start; nothing
// of it stays, and the next start works.
TEST_F(DebugTriggerSessionTest, AFailedStartLeavesNothingOpen) {
  // The out-of-range case is 18446744073709551616, one more than BIGINT UNSIGNED holds.
  const struct {
    const char* label;
    TRowInputs new_values;
    std::vector<std::string> extra_rows;
    const char* error;
  } cases[] = {
      {"text into INT", {{"id", {"abc"}}}, {}, "Error 1366 (22007)"},
      {"BIGINT UNSIGNED beyond its range",
       {{"id", {"1"}}, {"amount", {"18446744073709551616"}}},
       {},
       "Error 1264 (22003)"},
      {"a row without a variable", {{"id", {"1"}}}, {"no_such_column"}, "Assertion failure"},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.label);
    extra_new_rows_ = entry.extra_rows;
    StartTrigger("big_values.big_values_before_insert", entry.new_values);
    EXPECT_FALSE(Session().HasDebugView());
    ASSERT_EQ(notices_.size(), 1);
    EXPECT_TRUE(notices_[0].contains(entry.error)) << notices_[0].toStdString();
    // "10" is autocommit 1 followed by in_transaction 0: after each failed start the connection is
    // back in autocommit mode with no transaction open.
    EXPECT_EQ(OnDebuggingConnection("SELECT CONCAT(@@autocommit + 0, @@in_transaction)"), "10");
  }
  // The last case left its extra row here; without the clear the next start would fail in the same
  // way.
  extra_new_rows_.clear();
  StartTrigger("big_values.big_values_before_insert", {{"id", {"1"}}});
  EXPECT_TRUE(Session().HasDebugView()) << notices_.join('\n').toStdString();
  EXPECT_TRUE(notices_.isEmpty()) << notices_.join('\n').toStdString();
}

TEST_F(DebugTriggerSessionTest, TheDemoOrderTriggerSteppedToItsEndLogsTheGivenOrder) {
  constexpr const char* kLastLog =
      "SELECT CONCAT_WS('|', order_id, note) FROM order_log ORDER BY id DESC LIMIT 1";
  StartTrigger("orders.orders_after_insert", {{"id", {"42"}},
                                              {"customer_id", {"1"}},
                                              {"amount", {"10.5"}},
                                              {"ordered_on", {"2026-05-01"}}});
  ASSERT_TRUE(Session().HasDebugView()) << notices_.join('\n').toStdString();
  // The limit of 20 steps keeps a trigger that never finishes from hanging the test; the assertion
  // after the loop then reports it.
  for (int step = 0; step < 20 && !Finished(); ++step) Key(Qt::Key_F8);
  ASSERT_TRUE(Finished()) << notices_.join('\n').toStdString();
  EXPECT_EQ(notices_.last().toStdString(),
            "Trigger Finished\nNEW.id = 42\nNEW.customer_id = 1\nNEW.amount = 10.50\n"
            "NEW.ordered_on = 2026-05-01");
  EXPECT_EQ(OnDebuggingConnection(kLastLog),
            Natively("INSERT INTO orders VALUES (42, 1, 10.5, '2026-05-01'); ", kLastLog));
  // The literal backs up the comparison above, which would also pass if both sides were wrong in
  // the same way. The given 10.5 is logged as 10.50, as the end report shows it.
  EXPECT_EQ(OnDebuggingConnection(kLastLog), "42|Order of 10.50 for customer 1");
  EXPECT_TRUE(Action("aCommit")->isEnabled());
}

}  // namespace
}  // namespace quelmo
