// Watches, Evaluate/Modify and the panels' double-clicks and check boxes in the main window,
// on the demo database of the private server: values come from the paused run, off the GUI
// thread, in the frame they belong to. With QUELMO_DEBUG_WATCHES_SCREENSHOT=FILE.png (under a
// real display) the window paused in the callee, with the evaluate dialog, is saved for a person
// to look at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <cstdlib>

#include "app/debug/debug_evaluate_dialog.h"
#include "app/debug/debug_properties_dialogs.h"
#include "app/debug/debug_single_procedure_frame.h"
#include "app/editor/syntax_memo.h"
#include "debug_session_fixture.h"

namespace quelmo::app_test {
namespace {

class DebugWatchesTest : public DebugSessionTest {
 protected:
  TfrmDebugWatchesFrame& Watches() {
    return *Window().DockPanels()[1]->findChild<TfrmDebugWatchesFrame*>();
  }
  TfrmDebugBreakpointsFrame& Breakpoints() {
    return *Window().DockPanels()[5]->findChild<TfrmDebugBreakpointsFrame*>();
  }
  TfrmDebugCallStackFrame& CallStack() {
    return *Window().DockPanels()[4]->findChild<TfrmDebugCallStackFrame*>();
  }
  TfrmDebugMessagesFrame& Messages() {
    return *Window().DockPanels()[6]->findChild<TfrmDebugMessagesFrame*>();
  }
  QStringList WatchTexts() {
    QStringList texts;
    for (int row = 0; row < Watches().Model().rowCount(); ++row)
      texts << Watches().Model().Cell(row, 0);
    return texts;
  }
  void AddWatch(const QString& expression) {
    Settled([&] { Session().AddWatch(expression); });
  }
  // Steps over until the execution point is on a line that starts with the text.
  void StepTo(const QString& text) {
    for (int step = 0; step < 30; ++step) {
      TfrmDebugSingleProcedureFrame* frame = Session().CurrentFrame();
      if (frame->LineText(frame->ExecutionLine()).trimmed().startsWith(text)) return;
      Key(Qt::Key_F8);
    }
    FAIL() << "never reached " << text.toStdString();
  }
  // Traces into the callee of place_order.
  void TraceIntoCallee() {
    QTabWidget* pages = Window().RoutinePages();
    for (int step = 0; step < 50 && pages->count() == 1; ++step) Key(Qt::Key_F7);
    ASSERT_EQ(pages->count(), 2);
    ASSERT_EQ(pages->currentIndex(), 1);
  }
  QString Evaluated(TfrmDebugEvaluate& dialog, const QString& expression) {
    Settled([&] { dialog.EvaluateExpression(expression); });
    return dialog.ResultText();
  }
  QString ShownVariable(const QString& name) {
    for (int row = 0; row < Variables().View()->model()->rowCount(); ++row)
      if (Variables().ShownText(row, 0) == name) return Variables().ShownText(row, 2);
    return QStringLiteral("missing");
  }
};

TEST_F(DebugWatchesTest, WatchesShowValuesNullsFailuresAndKeepAValueWhileDisabled) {
  StartDebugging("place_order", {"1", "10"});
  EXPECT_TRUE(Action("aDebugAddWatch")->isEnabled());
  EXPECT_TRUE(Action("aDebugEvaluate")->isEnabled());
  for (const char* expression : {"p_amount", "p_amount * 2", "v_limit", "x"})
    AddWatch(QString::fromLatin1(expression));
  EXPECT_EQ(WatchTexts(), (QStringList{"p_amount: 10.00", "p_amount * 2: 20.00",
                                       "v_limit: <null>", "x: Invalid Expression: x"}));
  // Unchecked: "<disabled>", its value kept for when it comes back.
  Settled([&] {
    Watches().View()->model()->setData(Watches().View()->model()->index(0, 0), Qt::Unchecked,
                                       Qt::CheckStateRole);
  });
  EXPECT_EQ(WatchTexts().at(0), "p_amount: <disabled>");
  EXPECT_TRUE(Session().CurrentFrame()->FindWatch(
                  Session().CurrentFrame()->Watches().at(0).Id)->Watch.ValueText == "10.00");
  // Every step evaluates them again.
  StepTo("CALL customer_totals");
  EXPECT_NE(WatchTexts().at(2), "v_limit: <null>") << WatchTexts().join('\n').toStdString();
  EXPECT_EQ(WatchTexts().at(0), "p_amount: <disabled>");
  // The pop-up's Delete acts on the watch of its row.
  Settled([&] { Watches().MenuForRow(1)->actions().at(0)->trigger(); });
  EXPECT_EQ(WatchTexts().size(), 3);
  EXPECT_FALSE(WatchTexts().join('\n').contains("p_amount * 2"));
}

// Add Watch with nothing selected asks for the expression in Watch Properties; Cancel or an
// empty expression adds nothing.
TEST_F(DebugWatchesTest, AddWatchWithoutAnExpressionAsksForItInWatchProperties) {
  StartDebugging("place_order", {"1", "10"});
  ASSERT_TRUE(Session().CurrentFrame()->SelectedText().isEmpty());
  struct Case {
    const char* typed;
    bool accepted;
    QStringList watches;
  };
  const Case cases[] = {
      {"p_amount * 3", false, {}},
      {"  ", true, {}},
      {"p_amount * 3", true, {"p_amount * 3: 30.00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QString title;
    Session().ShowInputDialog = [&](QWidget& dialog) {
      title = dialog.windowTitle();
      auto* properties = dynamic_cast<TfrmWatchProperties*>(&dialog);
      if (properties == nullptr) return false;
      properties->ExpressionBox()->setCurrentText(QString::fromLatin1(c.typed));
      return c.accepted;
    };
    Settled([&] { Action("aDebugAddWatch")->trigger(); });
    EXPECT_EQ(title, "Watch Properties");
    EXPECT_EQ(WatchTexts(), c.watches);
  }
  auto* evaluate = Window().findChild<TfrmDebugEvaluate*>();
  EXPECT_TRUE(evaluate == nullptr || !evaluate->isVisible());
}

TEST_F(DebugWatchesTest, ACallersWatchIsEvaluatedInTheCallerWhileTheCalleeRuns) {
  StartDebugging("place_order", {"1", "10"});
  StepTo("CALL customer_totals");
  AddWatch("v_limit");
  const QString caller_value = WatchTexts().at(0);
  ASSERT_TRUE(caller_value.startsWith("v_limit: ") && !caller_value.contains("Invalid"))
      << caller_value.toStdString();
  TraceIntoCallee();
  // The panel follows the active tab: the callee's tab has its own watches.
  EXPECT_TRUE(WatchTexts().isEmpty());
  AddWatch("p_customer");
  EXPECT_EQ(WatchTexts(), QStringList{"p_customer: 1"});
  Settled([&] { Window().RoutinePages()->setCurrentIndex(0); });
  EXPECT_EQ(WatchTexts(), QStringList{caller_value});
  // Evaluate works in the current frame: the callee's.
  TfrmDebugEvaluate* dialog = Session().GetEvaluateDialog();
  EXPECT_EQ(Evaluated(*dialog, "p_customer"), "1");
  if (const char* file = std::getenv("QUELMO_DEBUG_WATCHES_SCREENSHOT")) {
    // A breakpoint of the caller, after its CALL, for the Breakpoints panel.
    TDebugProcedure* caller = Session().Debugger().OuterProcedure;
    TfrmDebugSingleProcedureFrame* caller_tab = Session().FindRoutineFrame(caller);
    for (int line = 0; line < caller_tab->Editor()->LineCount(); ++line)
      if (caller_tab->LineText(line).trimmed().startsWith("INSERT INTO orders"))
        Session().Debugger().ToggleBreakpoint(caller, line);
    Window().RoutinePages()->setCurrentIndex(1);
    Settled([] {});
    Window().resize(1400, 900);
    dialog->show();
    dialog->move(Window().geometry().right() - dialog->width() - 40,
                 Window().geometry().top() + 120);
    QTest::qWait(500);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(file));
    Window().RoutinePages()->setCurrentIndex(0);
    Settled([] {});
  }
  EXPECT_EQ(Evaluated(*dialog, "v_limit"), "Invalid Expression: v_limit");
  // After Step Out the dialog answers in the caller: no routine of the callee stays bound.
  Key(Qt::Key_F8, Qt::ShiftModifier);
  ASSERT_EQ(Session().Debugger().CallStack.Items.size(), 1u);
  EXPECT_EQ(Evaluated(*dialog, "p_count"), "Invalid Expression: p_count");
  EXPECT_EQ(Evaluated(*dialog, "v_limit"), caller_value.mid(QString("v_limit: ").size()));
}

TEST_F(DebugWatchesTest, EvaluateShowsAndModifyStoresOrRefusesAsTheServerDoes) {
  StartDebugging("place_order", {"1", "10"});
  TfrmDebugEvaluate* dialog = Session().GetEvaluateDialog();
  struct Case {
    const char* expression;
    const char* result;
    bool modifiable;
  };
  const Case cases[] = {
      {"p_amount", "10.00", true},
      {"p_amount + 1", "11.00", false},
      {"CONCAT('a', 'b')", "'ab'", false},
      {"NULL", "<null>", false},
      {"no_such_col", "Invalid Expression: no_such_col", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Evaluated(*dialog, c.expression), c.result) << c.expression;
    EXPECT_EQ(dialog->ModifyButton()->isEnabled(), c.modifiable) << c.expression;
  }
  // Modify while paused: stored as the routine stores it; a refused value changes nothing.
  EXPECT_EQ(Evaluated(*dialog, "v_count"), "<null>");
  dialog->NewValueBox()->setCurrentText("2 + 3");
  Settled([&] { dialog->Modify(); });
  Settled([] {});
  EXPECT_EQ(dialog->ResultText(), "5");
  EXPECT_EQ(ShownVariable("v_count"), "5");
  dialog->NewValueBox()->setCurrentText("'abc'");
  Settled([&] { dialog->Modify(); });
  EXPECT_TRUE(dialog->ResultText().startsWith("Error 1366 (22007): Incorrect integer value"))
      << dialog->ResultText().toStdString();
  EXPECT_EQ(ShownVariable("v_count"), "5");
  EXPECT_EQ(dialog->ExpressionBox()->History().first(), "v_count");
  EXPECT_EQ(dialog->NewValueBox()->History(), (QStringList{"'abc'", "2 + 3"}));
  // After a reset the routine itself answers, from the start values, the user's session left
  // as it was; a modified start value is what the next run starts with.
  Press(Qt::Key_F2, Qt::ControlModifier);
  ASSERT_FALSE(Session().Debugger().Executing);
  const std::string session_query =
      "SELECT CONCAT_WS('|', @@SESSION.sql_mode, @@SESSION.collation_connection, "
      "IFNULL(DATABASE(), '-'))";
  const std::string session = OnDebuggingConnection(session_query);
  EXPECT_TRUE(dialog->EvaluateButton()->isEnabled());
  EXPECT_TRUE(Action("aDebugEvaluate")->isEnabled());
  EXPECT_EQ(Evaluated(*dialog, "p_amount * 2"), "20.00");
  EXPECT_EQ(Evaluated(*dialog, "no_such_col"), "Invalid Expression: no_such_col");
  EXPECT_EQ(Evaluated(*dialog, "p_amount"), "10.00");
  dialog->NewValueBox()->setCurrentText("'abc'");
  Settled([&] { dialog->Modify(); });
  EXPECT_TRUE(dialog->ResultText().startsWith("Error 1366 (22007)"))
      << dialog->ResultText().toStdString();
  dialog->NewValueBox()->setCurrentText("7.5");
  Settled([&] { dialog->Modify(); });
  Settled([] {});
  EXPECT_EQ(dialog->ResultText(), "7.50");
  EXPECT_EQ(OnDebuggingConnection(session_query), session);
  Key(Qt::Key_F8);
  ASSERT_TRUE(Session().Debugger().Executing);
  EXPECT_EQ(ShownVariable("p_amount"), "7.50");
}

TEST_F(DebugWatchesTest, ASlowWatchEndsWithResetAndTheWindowKeepsWorking) {
  StartDebugging("place_order", {"1", "10"});
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start(10);
  Session().AddWatch("SLEEP(30)");
  ASSERT_TRUE(Session().IsRunning()) << "evaluated off the GUI thread";
  QTest::qWait(300);
  EXPECT_GT(ticks, 0) << "the window's timers fire while the watch waits";
  EXPECT_FALSE(Action("aDebugEvaluate")->isEnabled());
  Session().Reset();
  EXPECT_FALSE(Session().IsRunning());
  EXPECT_FALSE(notices_.join('\n').contains("did not end")) << notices_.join('\n').toStdString();
  EXPECT_FALSE(Session().Debugger().Executing);
}

TEST_F(DebugWatchesTest, PanelsLeadToTheirRoutinesLinesAndTheCheckBoxFlipsABreakpoint) {
  StartDebugging("place_order", {"1", "10"});
  TfrmDebugSingleProcedureFrame* caller = Session().CurrentFrame();
  StepTo("CALL customer_totals");
  const int call_line = caller->ExecutionLine();
  caller->SelectLine(call_line, true);
  Press(Qt::Key_F5);
  ASSERT_EQ(Breakpoints().Model().rowCount(), 1);
  // The check box disables the breakpoint through the debugger.
  Breakpoints().View()->model()->setData(Breakpoints().View()->model()->index(0, 0),
                                         Qt::Unchecked, Qt::CheckStateRole);
  EXPECT_EQ(caller->MarkAt(call_line), TGutterMark::DisabledBreakpoint);
  EXPECT_TRUE(caller->FindBreakpointAtLine(call_line)->Disabled);

  TraceIntoCallee();
  TfrmDebugSingleProcedureFrame* callee = Session().CurrentFrame();
  ASSERT_NE(callee, caller);
  // Call Stack: the caller's row leads to its CALL, the callee's to its current statement.
  emit CallStack().List()->itemDoubleClicked(CallStack().List()->item(1));
  EXPECT_EQ(Session().CurrentFrame(), caller);
  EXPECT_EQ(caller->HighlightedLine(), call_line);
  emit CallStack().List()->itemDoubleClicked(CallStack().List()->item(0));
  EXPECT_EQ(Session().CurrentFrame(), callee);
  EXPECT_EQ(callee->HighlightedLine(), callee->ExecutionLine());
  // Breakpoints: the routine's tab, the line selected.
  emit Breakpoints().View()->doubleClicked(Breakpoints().View()->model()->index(0, 1));
  EXPECT_EQ(Session().CurrentFrame(), caller);
  EXPECT_EQ(caller->CaretLine(), call_line);
  // Messages: a message of the caller leads to the caller's text, whichever tab is active.
  Window().RoutinePages()->setCurrentIndex(1);
  int row = -1;
  for (int i = 0; i < Messages().Model().rowCount(); ++i)
    if (Messages().Model().Cell(i, 2).startsWith("Value expression")) row = i;
  ASSERT_GE(row, 0);
  const int line = Messages().Model().Cell(row, 0).toInt() - 1;
  EXPECT_FALSE(Messages().Model().Cell(row, 2).contains('?'));
  emit Messages().View()->doubleClicked(Messages().View()->model()->index(row, 2));
  EXPECT_EQ(Session().CurrentFrame(), caller);
  EXPECT_EQ(caller->CaretLine(), line);
}

}  // namespace
}  // namespace quelmo::app_test
