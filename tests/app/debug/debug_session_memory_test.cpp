// The debugger when memory runs out on a routine's result: the command ends with the program's
// "Not enough memory to ..." and the window goes on; a run the shortage stopped keeps its
// transaction for Commit or Roll Back.
#include <gtest/gtest.h>

#include <new>

#include "app/base/memory_shortage.h"
#include "debug_session_fixture.h"

namespace quelmo {
namespace {

class DebugSessionMemoryTest : public app_test::DebugSessionTest {
 protected:
  void CreateTestObjects() override {
    CreateAsDefiner(QStringLiteral(
        "\nDELIMITER $$\n"
        "CREATE DEFINER = %1 PROCEDURE order_and_list(IN p_customer INT) MODIFIES SQL DATA\n"
        "BEGIN\n"
        "  INSERT INTO orders (customer_id, amount, ordered_on) VALUES (p_customer, 5, "
        "CURDATE());\n"
        "  SELECT id, amount FROM orders WHERE customer_id = p_customer;\n"
        "END$$\n"
        "DELIMITER ;\n"));
  }
  void TearDown() override {
    OnActionStart = nullptr;
    if (window_) Session().OnResultSet = nullptr;
    DebugSessionTest::TearDown();
  }
  long OrdersSeenByTheRun() { return std::stol(OnDebuggingConnection("SELECT COUNT(*) FROM orders")); }
};

// The result set runs out of memory on the worker (where the rows are read and handed on) or
// on its way into the Results panel. On the worker the run stops there, its insert still in
// the open transaction, which Commit keeps and Roll Back undoes; in the panel the set is let go
// and the run ends as it would.
TEST_F(DebugSessionMemoryTest, AShortageEndsTheCommandWithItsMessageAndKeepsTheTransaction) {
  struct Case {
    const char* name;
    Qt::Key key;
    bool on_worker;  // else in the panel
    const char* told;
    bool commit;  // else Roll Back
  };
  const Case cases[] = {
      {"Run", Qt::Key_F9, true, "Not enough memory to run the routine.", true},
      {"Step Over", Qt::Key_F8, true, "Not enough memory to step over the statement.", false},
      {"the panel", Qt::Key_F9, false, "Not enough memory to show the result.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long before = Orders();
    notices_.clear();
    StartDebugging("order_and_list", {"1"});
    ASSERT_TRUE(Session().HasDebugView()) << notices_.join('\n').toStdString();
    if (c.on_worker) {
      Session().OnResultSet = [] { throw std::bad_alloc(); };
    } else {
      OnActionStart = [](const QString& what) {
        if (what == QLatin1String("show the result")) throw std::bad_alloc();
      };
    }
    // Up to the SELECT, and no further.
    for (int step = 0; step < 10 && notices_.isEmpty(); ++step) Key(c.key);
    Session().OnResultSet = nullptr;
    OnActionStart = nullptr;
    ASSERT_FALSE(Session().IsRunning());
    EXPECT_EQ(Session().Debugger().IsBroken(), c.on_worker);
    if (c.on_worker) {
      EXPECT_EQ(notices_.join('\n').toStdString(),
                std::string(c.told) +
                    "\n\nThe run cannot go on. Its transaction is still open: Commit keeps its "
                    "changes, Roll Back undoes them; Reset or Stop end the run.");
      EXPECT_FALSE(Action("aDebugStepOver")->isEnabled());
      EXPECT_FALSE(Action("aDebugRun")->isEnabled());
    } else {
      EXPECT_TRUE(Finished());
      EXPECT_EQ(notices_, (QStringList{c.told, "Procedure Finished"}));
    }
    EXPECT_TRUE(Action("aDebugReset")->isEnabled());
    ASSERT_TRUE(Action("aCommit")->isEnabled());
    ASSERT_TRUE(Action("aRollback")->isEnabled());
    EXPECT_EQ(OrdersSeenByTheRun(), before + 1) << "the run's insert in its open transaction";

    Action(c.commit ? "aCommit" : "aRollback")->trigger();
    EXPECT_EQ(Orders(), c.commit ? before + 1 : before);
    EXPECT_FALSE(Action("aCommit")->isEnabled());
    Session().Stop();
    ASSERT_FALSE(Session().HasDebugView());
  }
}

}  // namespace
}  // namespace quelmo
