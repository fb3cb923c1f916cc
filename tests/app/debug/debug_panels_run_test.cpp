// The panels during runs of the demo routines: breakpoints outlive the view, the Passes column
// counts arrivals, a caller's frame selected in the Call Stack shows its own variables.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QMenu>
#include <QSpinBox>
#include <QTableView>

#include "app/debug/debug_properties_dialogs.h"
#include "app/debug/debug_single_procedure_frame.h"
#include "debug_session_fixture.h"

namespace quelmo::app_test {
namespace {

// Runs the demo routines in a debug session and checks that the docked panels follow it. A test
// starts a routine, finds a statement's line by its text, sets a breakpoint or steps with the
// keys, then reads the panels' shown texts. Lines are zero-based in the session's calls and
// one-based in the Breakpoints panel. The helpers look a panel up at each use and keep no pointer
// to it between runs.
class DebugPanelsRunTest : public DebugSessionTest {
 protected:
  TfrmDebugBreakpointsFrame& Breakpoints() {
    return *Window().DockPanels()[5]->findChild<TfrmDebugBreakpointsFrame*>();
  }
  TfrmDebugCallStackFrame& CallStack() {
    return *Window().DockPanels()[4]->findChild<TfrmDebugCallStackFrame*>();
  }
  int LineStarting(const TfrmDebugSingleProcedureFrame& frame, const QString& text) {
    // Indentation is ignored and the first match wins, so the text must be the beginning of the
    // wanted statement. Only the first 100 lines are searched; -1 comes with a recorded failure.
    for (int line = 0; line < 100; ++line)
      if (frame.LineText(line).trimmed().startsWith(text)) return line;
    ADD_FAILURE() << "no line " << text.toStdString();
    return -1;
  }
  QString ShownVariable(const QString& name) {
    for (int row = 0; row < Variables().View()->model()->rowCount(); ++row)
      if (Variables().ShownText(row, 0) == name) return Variables().ShownText(row, 2);
    // An absent name gives a plain word and records no failure, because some tests expect a
    // variable not to be shown.
    return QStringLiteral("missing");
  }
};

TEST_F(DebugPanelsRunTest, BreakpointsCountTheirPassesAndOutliveStop) {
  StartDebugging("count_slowly", {"3"});
  TfrmDebugSingleProcedureFrame* frame = Session().CurrentFrame();
  const int line = LineStarting(*frame, "SET v_i = v_i + 1");
  ASSERT_NE(Session().Debugger().ToggleBreakpoint(frame->GetRoutine(), line), nullptr);
  Key(Qt::Key_F9);
  Key(Qt::Key_F9);
  ASSERT_EQ(Breakpoints().Model().rowCount(), 1);
  EXPECT_EQ(Breakpoints().Model().Cell(0, 4), "2");

  TBreakPointInfo* breakpoint = frame->FindBreakpointAtLine(line);
  breakpoint->Condition = "v_i > 1";
  Session().Debugger().SetBreakpointEnabled(breakpoint, false);
  Session().Stop();
  ASSERT_FALSE(Session().HasDebugView());
  EXPECT_EQ(Breakpoints().Model().rowCount(), 0);

  // A new view is built here, so the frame and the breakpoint pointer taken before Stop are not
  // used from here on.
  StartDebugging("count_slowly", {"3"});
  ASSERT_EQ(Breakpoints().Model().rowCount(), 1);
  EXPECT_EQ(Breakpoints().Model().Cell(0, 0), QString::number(line + 1));
  EXPECT_EQ(Breakpoints().Model().Cell(0, 3), "v_i > 1");
  EXPECT_EQ(Breakpoints().Model().Cell(0, 4), "2");
  EXPECT_FALSE(Breakpoints().Model().IsChecked(0));
  EXPECT_EQ(Session().CurrentFrame()->MarkAt(line), TGutterMark::DisabledBreakpoint);

  // Enabled again it stops where its condition holds.
  breakpoint = Session().CurrentFrame()->FindBreakpointAtLine(line);
  ASSERT_NE(breakpoint, nullptr);
  Session().Debugger().SetBreakpointEnabled(breakpoint, true);
  // Arrivals find v_i at 0, 1 and 2, as the line itself has not run yet, so v_i > 1 first holds at
  // the third.
  Key(Qt::Key_F9);
  EXPECT_EQ(ShownVariable("v_i"), "2");
}

TEST_F(DebugPanelsRunTest, AddVariableShowsTheRunningValueAndAFailureAddsNothing) {
  StartDebugging("count_slowly", {"3"});
  TfrmDebugSingleProcedureFrame* frame = Session().CurrentFrame();
  const int line = LineStarting(*frame, "SET p_sum = p_sum + v_i");
  ASSERT_NE(Session().Debugger().ToggleBreakpoint(frame->GetRoutine(), line), nullptr);
  Key(Qt::Key_F9);
  ASSERT_EQ(ShownVariable("v_i"), "1");
  // The expression is listed without its outer spaces, and 1 * 10 gives 10.
  Settled([&] { Session().AddVariable(*frame, " v_i * 10 "); });
  EXPECT_EQ(ShownVariable("v_i * 10"), "10");
  Settled([&] { Session().AddVariable(*frame, "no_such_col"); });
  EXPECT_EQ(ShownVariable("no_such_col"), "missing");
  ASSERT_FALSE(notices_.isEmpty());
  EXPECT_EQ(notices_.last(), "Invalid Expression: no_such_col");
  // Evaluated again after each step; the routine's own names stay its own.
  Key(Qt::Key_F9);
  EXPECT_EQ(ShownVariable("v_i * 10"), "20");
  // This stop has v_i at 3; the next press meets no further arrival and runs to the end, with
  // p_sum at 1 + 2 + 3 = 6.
  Key(Qt::Key_F9);
  Key(Qt::Key_F9);
  ASSERT_TRUE(Finished());
  EXPECT_EQ(notices_.last(), "Procedure Finished\np_sum = 6");
}

TEST_F(DebugPanelsRunTest, BreakpointPropertiesSetAPassCountFromTheGutter) {
  StartDebugging("count_slowly", {"5"});
  TfrmDebugSingleProcedureFrame* frame = Session().CurrentFrame();
  const int line = LineStarting(*frame, "SET v_i = v_i + 1");
  ASSERT_NE(Session().Debugger().ToggleBreakpoint(frame->GetRoutine(), line), nullptr);
  // Fills the dialog in and accepts it in the user's place, so it has to be set before the menu
  // item is triggered.
  Session().ShowInputDialog = [](QWidget& dialog) {
    auto* properties = dynamic_cast<TfrmBreakpointProperties*>(&dialog);
    if (properties == nullptr) return false;
    properties->PassCountBox()->setValue(3);
    return true;
  };
  QMenu* menu = frame->GutterMenuForLine(line);
  QAction* item = nullptr;
  for (QAction* action : menu->actions())
    if (action->text() == "Breakpoint Properties") item = action;
  ASSERT_NE(item, nullptr);
  item->trigger();
  EXPECT_EQ(Breakpoints().Model().Cell(0, 4), "0 of 3");
  Key(Qt::Key_F9);
  EXPECT_EQ(ShownVariable("v_i"), "2") << "the third arrival";
}

TEST_F(DebugPanelsRunTest, ACallersFrameSelectedInTheCallStackShowsItsVariables) {
  StartDebugging("place_order", {"1", "10"});
  QTabWidget* pages = Window().RoutinePages();
  // The second page tells that the callee was entered; the limit of 50 steps ends the loop if that
  // does not happen.
  for (int step = 0; step < 50 && pages->count() == 1; ++step) Key(Qt::Key_F7);
  ASSERT_EQ(pages->count(), 2);
  ASSERT_EQ(CallStack().List()->count(), 2);
  EXPECT_EQ(CallStack().List()->currentRow(), 0);
  EXPECT_EQ(ShownVariable("p_amount"), "missing") << "the callee has no p_amount";
  EXPECT_NE(ShownVariable("p_count"), "missing");

  // Selecting the row is enough to switch the variables; no double click is needed.
  CallStack().List()->setCurrentRow(1);
  EXPECT_EQ(ShownVariable("p_amount"), "10.00");
  EXPECT_EQ(ShownVariable("p_count"), "missing");
  CallStack().List()->setCurrentRow(0);
  EXPECT_NE(ShownVariable("p_count"), "missing");
}

}  // namespace
}  // namespace quelmo::app_test
