// The routine frame and the panels filled from a run on the private server, then the engine's
// objects freed: what the view paints afterwards are its own copies. With
// QUELMO_DEBUG_VIEW_SCREENSHOT=FILE.png the view is saved as a picture for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <cstdlib>

#include "app/debug/debug_panels.h"
#include "app/debug/debug_single_procedure_frame.h"
#include "db/mysql/mysql_connection.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_debug_routines.h"
#include "debugger/mysql/mysql_declared_type.h"
#include "debugger/mysql/mysql_start_values.h"
#include "mysql_test_support.h"
#include "syntax_editor_fixture.h"

namespace quelmo::test {
namespace {

// Lines 0..9; line 6 adds to the total.
constexpr const char* kBody =
    "BEGIN\n"
    "  DECLARE i INT DEFAULT 0;\n"
    "  DECLARE label VARCHAR(20) DEFAULT 'sum';\n"
    "  SET total = 0;\n"
    "  WHILE i < n DO\n"
    "    SET i = i + 1;\n"
    "    SET total = total + i;\n"
    "  END WHILE;\n"
    "  SET label = CONCAT(label, ' of ', n);\n"
    "END";

// The debug view as the main window lays it out, without the window.
struct TDebugView {
  // Owns everything below: the layout and the splitters make the panels its descendants, so Qt
  // deletes them with it and the plain pointers are never deleted here.
  QWidget window;
  TfrmDebugSingleProcedureFrame* frame;
  TfrmDebugVariablesFrame* variables;
  TfrmDebugCallStackFrame* call_stack;
  TfrmDebugBreakpointsFrame* breakpoints;
  TfrmDebugMessagesFrame* messages;
  TfrmDebugResultsFrame* results;
  TfrmDebugLastStatementFrame* last_statement;

  TDebugView() {
    auto* left = new QSplitter(Qt::Vertical);
    auto* right = new QSplitter(Qt::Vertical);
    left->addWidget(frame = new TfrmDebugSingleProcedureFrame);
    left->addWidget(messages = new TfrmDebugMessagesFrame);
    right->addWidget(variables = new TfrmDebugVariablesFrame);
    right->addWidget(call_stack = new TfrmDebugCallStackFrame);
    right->addWidget(breakpoints = new TfrmDebugBreakpointsFrame);
    right->addWidget(results = new TfrmDebugResultsFrame);
    right->addWidget(last_statement = new TfrmDebugLastStatementFrame);
    // The list's type is spelled out because pointers to different panel classes give no common
    // type to deduce.
    for (QWidget* panel : std::initializer_list<QWidget*>{messages, variables, call_stack,
                                                          breakpoints, results, last_statement})
      panel->show();
    auto* layout = new QHBoxLayout(&window);
    // Stretch factors 3 and 2 split the width of 1200 into roughly 720 for the source side and 480
    // for the panels.
    layout->addWidget(left, 3);
    layout->addWidget(right, 2);
    window.resize(1200, 820);
    window.setWindowTitle("Quelmo - p_sum");
    window.show();
  }
};

class DebugViewRunTest : public MySQLConnectivityTest {
 protected:
  void SetUp() override {
    MySQLConnectivityTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from there, so it is checked before
    // anything is registered.
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterMySQLDebugRoutines();
    editors_.Register();
  }
  void TearDown() override {
    editors_.Unregister();
    // Takes back the class set for the whole program in SetUp, so a later test does not inherit
    // it.
    TDebugRoutines::SetRoutinesClass(nullptr);
    MySQLConnectivityTest::TearDown();
  }

  app_test::TRegisteredSyntaxEditors editors_;

  static TDebugVariable& Parameter(TDebugProcedure& root, const char* name, const char* type,
                                   TDebugVariableKind kind) {
    TDebugVariable& variable = root.AddVariable();
    // Assigns only the datatype part of the variable through its base class; the name and the kind
    // are set separately.
    static_cast<TDebugDatatype&>(variable) = MySQLDeclaredType(type);
    variable.Name = name;
    variable.Kind = kind;
    return variable;
  }
};

TEST_F(DebugViewRunTest, PanelsKeepWhatTheRunShowedAfterTheEngineIsGone) {
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(connection_.get()).Client();
  const std::string caller_sql_mode = Scalar(*connection_, "SELECT @@SESSION.sql_mode");
  client.Query("START TRANSACTION");
  auto root = std::make_unique<TDebugProcedureMySQL>();
  root->RoutineName = "p_sum";
  root->SchemaName = database_;
  root->Connection = connection_.get();
  // This reference is used again after "total" has been added, so AddVariable must not move the
  // variables it returned earlier.
  TDebugVariable& n = Parameter(*root, "n", "INT", TDebugVariableKind::In);
  Parameter(*root, "total", "BIGINT", TDebugVariableKind::Out);
  TRoutineParse parse = FbDebug_ParseExecutionTree(*root, kBody);
  ASSERT_EQ(parse.ErrorCount(), 0);
  // The blanks around the 4 are deliberate input: the panel shows "4" and the call stack
  // "p_sum(4)".
  StoreMySQLStartValue(*root, n, " 4 ", false, caller_sql_mode);

  TDebugView view;
  view.frame->SetRoutine(root.get());
  view.frame->LoadSourceAndMessages(kBody, parse.Messages);
  view.frame->MarkStatementLines();
  QTest::mouseClick(view.frame->Gutter(), Qt::LeftButton, {}, view.frame->GutterPointOfLine(6));
  view.breakpoints->RefreshBreakpoints(BreakpointRows(root->RoutineName, root->Breakpoints));

  // Run to the third arrival at the breakpoint's line, as the debugger stops there.
  TInterpretedDebugStatement* at = root->Step();
  for (int arrivals = 0; at != nullptr; at = at->Step()) {
    // The counter rises only on the breakpoint's line, because && stops at the first false
    // operand. With n = 4 the loop reaches that line four times, so a third arrival exists.
    if (view.frame->FindBreakpointAtLine(at->GetLine()) != nullptr && ++arrivals == 3) break;
  }
  ASSERT_NE(at, nullptr);
  view.frame->ShowExecutionPoint(at);
  view.variables->SetVariables(VariableRows(root->Variables));
  TCallStack stack;
  stack.Push(root.get()).UpdateFrom(root->Variables);
  view.call_stack->ShowCallStack(CallStackRows(stack));
  const std::string sql =
      "SELECT i AS step, i * i AS square FROM (SELECT 1 AS i UNION ALL "
      "SELECT 2 UNION ALL SELECT 3) AS steps";
  // Runs on the routine's connection while it is paused; at(0) throws if the statement brought no
  // result set.
  const TDebugStatementResult result = root->RunDataStatement(sql);
  view.results->AddResultSet(root.get(), "p_sum", ResultSetRows(result.ResultSets.at(0)));
  view.results->RoutineSuspended(root.get(), "p_sum", OutputParameterRow(root->Variables));
  view.last_statement->ShowStatement(sql, "");
  view.messages->AddMessage(DebugMessageRow(at, "Info", "Breakpoint reached (pass 3)"));
  client.Query("ROLLBACK");

  // The engine goes; the view repaints from its copies.
  view.frame->SetRoutine(nullptr);
  // The stack holds a pointer to the root pushed above, so it is emptied before the root is freed,
  // just as the frame is detached first.
  stack.Clear();
  root.reset();
  parse = {};
  // Paints at once instead of queueing, so a panel still reading the engine's objects would do it
  // here, after they are gone.
  view.window.repaint();
  const QImage picture = view.window.grab().toImage();
  if (const char* file = std::getenv("QUELMO_DEBUG_VIEW_SCREENSHOT")) picture.save(file);

  EXPECT_EQ(view.frame->ExecutionLine(), 6);
  EXPECT_EQ(view.frame->MarkAt(6), TGutterMark::Breakpoint);
  EXPECT_EQ(view.frame->MarkAt(5), TGutterMark::Statement);
  auto shown = [&](const QString& name) {
    // Four rows: the parameters n and total and the locals i and label.
    for (int row = 0; row < 4; ++row)
      if (view.variables->ShownText(row, 0) == name) return view.variables->ShownText(row, 2);
    return QString("missing");
  };
  // Before line 6 runs for the third time: i = 3, total = 1 + 2.
  EXPECT_EQ(shown("n"), "4");
  EXPECT_EQ(shown("i"), "3");
  EXPECT_EQ(shown("total"), "3");
  EXPECT_EQ(shown("label"), "'sum'");
  EXPECT_EQ(view.call_stack->List()->item(0)->text(), "p_sum(4)");
  EXPECT_EQ(view.breakpoints->Model().Cell(0, 0), "7");
  EXPECT_EQ(view.messages->Model().Cell(0, 0), "7");
  QAbstractItemModel* grid = view.results->Grid()->model();
  // One caption row, three data rows and the OUT row. Column 0 holds the label and the set's
  // columns follow, so row 3, column 2 is the square of step 3.
  ASSERT_EQ(grid->rowCount(), 5);
  EXPECT_EQ(grid->index(0, 2).data().toString(), "square") << "the set's caption row";
  EXPECT_EQ(grid->index(3, 2).data().toString(), "9");
  EXPECT_EQ(grid->index(4, 0).data().toString(), "OUT values (paused)");
  EXPECT_EQ(grid->index(4, 1).data().toString(), "total = 3") << "the OUT row at the end";
}

}  // namespace
}  // namespace quelmo::test
