// A trigger of the schema model debugged as the user starts one: the row values given in the
// start frame, the trigger's statements stepped on the server, what it ends with.
#include <gtest/gtest.h>

#include "debugger/debug_procedure.h"
#include "debugger/mysql/mysql_start_values.h"
#include "debugger_session.h"
#include "schema/database_session.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo::test {
namespace {

class DebuggerTriggerTest : public DebuggerSessionTest {
 protected:
  void SetUp() override {
    DebuggerSessionTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Create(
        {"CREATE TABLE orders (id INT AUTO_INCREMENT PRIMARY KEY, amount DECIMAL(10,2), "
         "note VARCHAR(30)) ENGINE=InnoDB",
         "CREATE TABLE order_log (amount DECIMAL(10,2), note VARCHAR(30)) ENGINE=InnoDB",
         "CREATE TRIGGER orders_bi BEFORE INSERT ON orders FOR EACH ROW BEGIN\n"
         "  IF NEW.amount < 0 THEN\n"
         "    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'negative';\n"
         "  END IF;\n"
         "  INSERT INTO order_log VALUES (NEW.amount, 'placed');\n"
         "  SET NEW.note = CONCAT('order of ', NEW.amount);\n"
         "END",
         "CREATE TRIGGER orders_bu BEFORE UPDATE ON orders FOR EACH ROW\n"
         "  SET NEW.note = CONCAT(OLD.amount, ' -> ', NEW.amount)"});
    session_ = TXNR_DatabaseSession::Create(connection_.get());
    db_ = session_->GetDatabase();
  }
};

TEST_F(DebuggerTriggerTest, RunsWithTheRowValuesGiven) {
  const struct {
    const char* trigger;
    std::vector<std::pair<std::string, std::string>> row;  // as typed in the trigger dialog
    const char* note;     // NEW.note at the end; null: the run ends with the error
    std::int64_t logged;  // rows in order_log after the run
  } cases[] = {
      {"orders_bi", {{"NEW.amount", "12.5"}}, "order of 12.50", 1},
      {"orders_bi", {{"NEW.amount", "-1"}}, nullptr, 0},
      {"orders_bu", {{"OLD.amount", "3"}, {"NEW.amount", "4"}}, "3.00 -> 4.00", 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.trigger);
    Prepare(Trigger(test.trigger));
    // Stored as the columns store them: NEW.amount is a DECIMAL(10,2).
    const std::string sql_mode = Single("SELECT @@SESSION.sql_mode").AsText();
    for (const auto& [name, text] : test.row) {
      TDebugVariable* variable =
          debugger_->StartCallStackItem->FindVariable(name, kAllVariableKinds);
      ASSERT_NE(variable, nullptr) << name;
      StoreMySQLStartValue(*debugger_->OuterProcedure, *variable, text, false, sql_mode,
                           TDebugStoreKind::RowValue);
    }
    debugger_->ResetExecute();
    debugger_->Run(kRunToEnd);
    EXPECT_TRUE(debugger_->IsFinished());
    if (test.note != nullptr) {
      EXPECT_FALSE(debugger_->ExceptionPending());
      EXPECT_EQ(Value("NEW.note").AsText(), test.note);
    } else {
      ASSERT_TRUE(debugger_->ExceptionPending());
      EXPECT_EQ(debugger_->GetExceptionInfo().SQLState, "45000");
    }
    // On the debugging connection, inside its transaction: a failed run left nothing.
    EXPECT_EQ(Single("SELECT COUNT(*) FROM order_log").AsText(), std::to_string(test.logged));
    debugger_->AbortExecute();
    EXPECT_EQ(Single("SELECT COUNT(*) FROM order_log").AsText(), "0");
    debugger_->StopDebugger();
  }
}

// Each start takes the tree the run before it left: parsed once, its row the one given now.
TEST_F(DebuggerTriggerTest, AStartedAgainTriggerRunsWithTheRowGivenAgainOnOneParse) {
  Prepare(Trigger("orders_bi"));
  const std::string sql_mode = Single("SELECT @@SESSION.sql_mode").AsText();
  for (const char* amount : {"12.5", "7", "-1", "0.25"}) {
    SCOPED_TRACE(amount);
    TDebugVariable* variable =
        debugger_->StartCallStackItem->FindVariable("NEW.amount", kAllVariableKinds);
    ASSERT_NE(variable, nullptr);
    StoreMySQLStartValue(*debugger_->OuterProcedure, *variable, amount, false, sql_mode,
                         TDebugStoreKind::RowValue);
    debugger_->ResetExecute();
    EXPECT_TRUE(Value("NEW.note").IsNull());
    debugger_->Run(kRunToEnd);
    EXPECT_TRUE(debugger_->IsFinished());
    if (amount[0] == '-') {
      EXPECT_TRUE(debugger_->ExceptionPending());
    } else {
      EXPECT_FALSE(debugger_->ExceptionPending());
      EXPECT_EQ(Value("NEW.note").AsText(), "order of " + Value("NEW.amount").AsText());
    }
    debugger_->AbortExecute();
  }
  EXPECT_EQ(1u, debugger_->OuterProcedure->ActivationTreesParsed());
}

TEST_F(DebuggerTriggerTest, TheDebuggedObjectIsTheOneSetLast) {
  Create({"CREATE PROCEDURE p() SELECT 1"});
  session_ = TXNR_DatabaseSession::Create(connection_.get());
  db_ = session_->GetDatabase();
  TMySQLDebugger debugger;
  debugger.SetDebuggedRoutine(Routine("p"));
  debugger.SetDebuggedTrigger(dynamic_cast<IXNR_Trigger*>(Trigger("orders_bu")));
  EXPECT_EQ(debugger.GetDebuggedObject()->GetName(), "orders_bu");
  debugger.SetDebuggedRoutine(Routine("p"));
  EXPECT_EQ(debugger.GetDebuggedObject()->GetName(), "p");
}

}  // namespace
}  // namespace quelmo::test
