// The main window with the MySQL schema model that start-up registers, against the demo
// database on the private server: a double-click lists its routines and trigger, everything
// the tree shows is read from what the connect loaded, and a registration without a database
// says why it lists nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <cstdlib>
#include <thread>

#include "app/dialogs/wait_dialog.h"
#include "db/connection.h"
#include "db/cursor.h"
#include "db/mysql/test_server.h"
#include "demo_schema.h"
#include "demo_window_fixture.h"
#include "modal_answerer.h"
#include "schema/schema_container_interfaces.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {
namespace {

using app_test::MainWindowDemoTest;

// The node and its subtree, one line per node ("text | grey text | hint"), indented by depth.
QString Lines(const QModelIndex& index, int depth) {
  QString line = QString(depth * 2, ' ') + index.data().toString();
  const QString grey = index.data(kGreyTextRole).toString();
  if (!grey.isEmpty()) line += " | " + grey;
  const QString hint = index.data(Qt::ToolTipRole).toString();
  if (!hint.isEmpty()) line += " | hint";
  QString lines = line + "\n";
  for (int row = 0; row < index.model()->rowCount(index); ++row)
    lines += Lines(index.model()->index(row, 0, index), depth + 1);
  return lines;
}

const char kDemoTree[] =
    "Quelmo demo | (connected)\n"
    "  Stored Procedures\n"
    "    count_slowly | (p_limit Integer(11)) returns (p_sum BigInt(20)) | hint\n"
    "      Input\n"
    "        p_limit | Integer(11)\n"
    "      Output\n"
    "        p_sum | BigInt(20)\n"
    "    customer_totals | (p_customer Integer(11)) returns (p_count Integer(11), p_total "
    "Decimal(12, 2)) | hint\n"
    "      Input\n"
    "        p_customer | Integer(11)\n"
    "      Output\n"
    "        p_count | Integer(11)\n"
    "        p_total | Decimal(12, 2)\n"
    "    place_order | (p_customer Integer(11), p_amount Decimal(10, 2)) returns (p_order_id "
    "Integer(11)) | hint\n"
    "      Input\n"
    "        p_customer | Integer(11)\n"
    "        p_amount | Decimal(10, 2)\n"
    "      Output\n"
    "        p_order_id | Integer(11)\n"
    "    report_customers | (p_min_total Decimal(12, 2)) returns (p_listed Integer(11)) | hint\n"
    "      Input\n"
    "        p_min_total | Decimal(12, 2)\n"
    "      Output\n"
    "        p_listed | Integer(11)\n"
    "  Stored Functions\n"
    "    credit_rating | (p_limit Decimal(10, 2)) returns VarChar(10)\n"
    "      Input\n"
    "        p_limit | Decimal(10, 2)\n"
    "      Returns\n"
    "        RETURN_VALUE | VarChar(10)\n"
    "  Triggers\n"
    "    orders.orders_after_insert | After Insert\n";

// Also the developers' picture: with QUELMO_DEMO_SCREENSHOT set (run it under xvfb-run with
// QT_QPA_PLATFORM=xcb) the window is saved there with the hint painted in.
TEST_F(MainWindowDemoTest, ADoubleClickListsTheRoutinesAndTheTreeSendsNoStatement) {
  TDBRegistration* registration = RegisterDemo("Quelmo demo");
  Window().resize(1100, 760);
  ConnectByDoubleClick(registration);
  ASSERT_TRUE(registration->IsConnected());
  EXPECT_EQ(TfrmWaitAMoment::Current(), nullptr);
  const long questions = Questions(*registration);

  // Everything the tree shows, painted, expanded and hinted, comes from the loaded lists.
  TDatabaseTreeModel& model = *Window().DatabaseTree();
  const QModelIndex node = model.RegistrationIndex(registration);
  Window().DatabaseTreeView()->expandRecursively(node);
  EXPECT_EQ(Lines(node, 0).toStdString(), kDemoTree);
  const QModelIndex place_order = model.index(2, 0, model.index(0, 0, node));
  EXPECT_EQ(ProcedureHint(*dynamic_cast<IXNR_StoredProcedure*>(model.Node(place_order)->object))
                .toStdString(),
            "place_order\n\nInput:\n  p_customer: Integer(11)\n  p_amount: Decimal(10, 2)\n\n"
            "Output:\n  p_order_id: Integer(11)");
  const QImage picture = GrabWithHint(place_order);
  EXPECT_TRUE(QToolTip::text().contains("p_order_id: Integer(11)"))
      << QToolTip::text().toStdString();
  if (const char* file = std::getenv("QUELMO_DEMO_SCREENSHOT")) {
    EXPECT_TRUE(picture.save(file));
  }
  QToolTip::hideText();
  EXPECT_EQ(Questions(*registration), questions) << "the tree sent a statement";
}

// A list that changes on another thread (as when a traced call loads routines on the
// debugger's worker) is not read from the GUI thread until the tree rebuilds its group there.
TEST_F(MainWindowDemoTest, AListChangedOnAnotherThreadIsShownAnewOnTheGuiThread) {
  TDBRegistration* registration = RegisterDemo("Quelmo demo");
  ConnectByDoubleClick(registration);
  ASSERT_TRUE(registration->IsConnected());
  ASSERT_EQ(app_test::RunAsAdministrator(
                QStringLiteral("USE %1; DROP PROCEDURE count_slowly;"
                               "CREATE DEFINER = '%1'@'127.0.0.1' PROCEDURE a_new_one() SELECT 1;")
                    .arg(name_)),
            "");
  IXNR_Schema* schema = registration->GetSession()->GetDatabase()->GetDefaultSchema();
  TDatabaseTreeModel& model = *Window().DatabaseTree();
  const QModelIndex procedures = model.index(0, 0, model.RegistrationIndex(registration));
  auto names = [&] {
    QStringList texts;
    for (int row = 0; row < model.rowCount(procedures); ++row)
      texts << model.index(row, 0, procedures).data().toString();
    return texts.join(' ').toStdString();
  };
  ASSERT_EQ(names(), "count_slowly customer_totals place_order report_customers");

  std::string failure;
  std::thread worker([&] {
    try {
      schema->SynchronizeObjects(TXNR_ObjectType::Procedure);
    } catch (const std::exception& error) {
      failure = error.what();
    }
  });
  worker.join();
  ASSERT_EQ(failure, "");
  // Not rebuilt yet: the objects are not read, the group keeps its caption.
  EXPECT_EQ(names(), "   ");
  EXPECT_EQ(procedures.data().toString(), "Stored Procedures");
  QTest::qWait(50);
  // In the list's order: what was loaded later comes last.
  EXPECT_EQ(names(), "customer_totals place_order report_customers a_new_one");
  // A procedure without parameters has empty groups and a hint of its name alone.
  const QModelIndex added = model.index(3, 0, procedures);
  EXPECT_EQ(model.rowCount(added), 2);
  EXPECT_EQ(
      ProcedureHint(*dynamic_cast<IXNR_StoredProcedure*>(model.Node(added)->object)).toStdString(),
      "a_new_one");

  // Lists freed under the tree (a disconnect that did not go through the window): their
  // objects are not read, and their groups go.
  registration->Disconnect();
  EXPECT_EQ(names(), "   ");
  QTest::qWait(50);
  EXPECT_EQ(model.rowCount(model.RegistrationIndex(registration)), 0);
}

}  // namespace
}  // namespace quelmo
