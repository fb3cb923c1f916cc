// The Last Statement panel while stepping the demo database's place_order: what each statement
// sent, and the server's plan where it has one, read on the worker without changing what the
// routine sees.
#include <QPlainTextEdit>

#include "debug_session_fixture.h"

namespace quelmo {
namespace {

using app_test::DebugSessionTest;

class DebugSessionLastStatementTest : public DebugSessionTest {
 protected:
  // DETERMINISTIC, as such functions are often declared for the binary log, yet it writes:
  // EXPLAIN would run it with its constant argument.
  void CreateTestObjects() override {
    ASSERT_EQ(AsAdministrator(QStringLiteral(R"(
CREATE TABLE calls_log (a INT);
DELIMITER $$
CREATE DEFINER = '%1'@'127.0.0.1' FUNCTION logged(a INT) RETURNS INT DETERMINISTIC
BEGIN
  INSERT INTO calls_log VALUES (a);
  RETURN a;
END$$
CREATE DEFINER = '%1'@'127.0.0.1' PROCEDURE touch_with_function()
BEGIN
  UPDATE orders SET amount = amount WHERE id = logged(1);
  SELECT COUNT(*) FROM calls_log;
END$$
DELIMITER ;
)")
                                  .arg(name_)),
              "");
  }
  QString Shown() {
    return Window().DockPanels()[2]->findChild<TfrmDebugLastStatementFrame*>()->Text();
  }
  // Steps over statements until the panel shows one whose SQL holds `start` (a statement that
  // reads variables runs inside a block declaring them).
  void StepUntilShown(const QString& start) {
    const QString sql_line = start;
    for (int step = 0; step < 30 && !Shown().contains(sql_line) && !Finished(); ++step)
      Key(Qt::Key_F8);
    ASSERT_TRUE(Shown().contains(sql_line)) << Shown().toStdString();
  }
};

TEST_F(DebugSessionLastStatementTest, DataStatementsShowTheirPlanAndACallShowsNone) {
  StartDebugging("place_order", {"1", "10"});
  StepUntilShown("SELECT credit_limit");
  // The plan's column names and the row of the table the statement reads.
  EXPECT_TRUE(Shown().contains("\n\nStatement Plan:\n---------------\nid  select_type  table"))
      << Shown().toStdString();
  // The statement as written, its INTO clause and variables' names kept.
  EXPECT_TRUE(Shown().startsWith(
      "Statement:\n----------\nSELECT credit_limit INTO v_limit FROM customers WHERE id = "
      "p_customer\n\n"))
      << Shown().toStdString();
  EXPECT_TRUE(Shown().contains("customers")) << Shown().toStdString();

  StepUntilShown("CALL ");
  EXPECT_TRUE(Shown().startsWith("Statement:\n----------\nCALL ")) << Shown().toStdString();
  EXPECT_TRUE(Shown().endsWith("\n\n")) << Shown().toStdString();
  EXPECT_FALSE(Shown().contains("Statement Plan:")) << Shown().toStdString();

  StepUntilShown("INSERT INTO orders");
  EXPECT_TRUE(Shown().contains("Statement Plan:\n---------------\n")) << Shown().toStdString();
  EXPECT_TRUE(Shown().contains(" orders ")) << Shown().toStdString();

  // A SET shows as written too; it is the routine's last statement.
  Key(Qt::Key_F8);
  EXPECT_TRUE(Shown().startsWith("Statement:\n----------\nSET p_order_id = LAST_INSERT_ID()\n"))
      << Shown().toStdString();

  // The EXPLAIN after the INSERT leaves the routine its LAST_INSERT_ID().
  ASSERT_TRUE(Finished());
  const std::string last_id = AsAdministrator(
      "SET SESSION TRANSACTION ISOLATION LEVEL READ UNCOMMITTED; SELECT MAX(id) FROM orders;");
  ASSERT_FALSE(notices_.isEmpty());
  EXPECT_EQ(
      notices_.last(),
      QStringLiteral("Procedure Finished\np_order_id = %1").arg(QString::fromStdString(last_id)));
}

// The function runs as often as in the native CALL: its statement shows no plan.
TEST_F(DebugSessionLastStatementTest, AStatementCallingAStoredFunctionIsNotExplained) {
  const std::string native =
      AsAdministrator("START TRANSACTION; CALL touch_with_function(); ROLLBACK;");
  StartDebugging("touch_with_function", {});
  StepUntilShown("UPDATE orders");
  EXPECT_FALSE(Shown().contains("Statement Plan:")) << Shown().toStdString();
  Key(Qt::Key_F9);
  ASSERT_TRUE(Finished());
  ASSERT_FALSE(Results().Results().empty());
  ASSERT_FALSE(Results().Results()[0].Sets.empty());
  ASSERT_FALSE(Results().Results()[0].Sets[0].Rows.empty());
  EXPECT_EQ(Results().Results()[0].Sets[0].Rows[0].at(0).toStdString(), native);
}

}  // namespace
}  // namespace quelmo
