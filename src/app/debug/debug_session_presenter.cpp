/*
 * Shows the debugger's state in the routine tabs and the panels around them, and turns clicks
 * there into calls of the debugger and the session. While a command runs, the debugger's events
 * arrive on the worker: their handlers copy what is to be shown into rows and post it through the
 * session to the GUI thread. Between commands the refresh methods read the debugger directly, and
 * handlers here that change breakpoints do nothing while the session is running. A view begins
 * with ShowFirstFrame and LoadFrame and ends with KeepBreakpoints and then CloseViews. In between,
 * RefreshViews brings tabs and panels up to date after a step, and ResetViews clears what a run
 * left.
 */
#include "app/debug/debug_session_presenter.h"

#include <QAction>
#include <QListWidget>
#include <QStackedLayout>
#include <QTabWidget>
#include <utility>

#include "app/base/application_images.h"
#include "app/base/memory_shortage.h"
#include "app/debug/debug_panels.h"
#include "app/debug/debug_session.h"
#include "app/debug/debug_single_procedure_frame.h"
#include "app/debug/debugger_actions.h"
#include "debugger/data_statements.h"
#include "debugger/debug_procedure.h"
#include "debugger/debug_routines.h"
#include "debugger/debug_watch_values.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_debugger.h"
#include "debugger/mysql/parser/stored_function_calls.h"
#include "schema/schema_interfaces.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {

namespace {

constexpr int kTriggerImage = 5;
constexpr int kProcedureImage = 3;
constexpr int kFunctionImage = 70;

// The length is passed along, so a zero byte inside a value does not cut the text short.
QString FromStd(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString RoutineCaption(const TDebugProcedure& routine) {
  return ToQString(routine.RoutineName);
}

// What is neither a trigger nor a stored function gets the procedure's image. That includes null,
// since a dynamic_cast of null gives null.
int ImageOf(IXNR_BaseInterface* object) {
  if (dynamic_cast<IXNR_Trigger*>(object) != nullptr) return kTriggerImage;
  return dynamic_cast<IXNR_StoredFunction*>(object) != nullptr ? kFunctionImage : kProcedureImage;
}

// The plan of what the statement sent, read on the worker while the connection is the
// command's. What the server cannot explain, and a failing EXPLAIN, show no plan.
std::string ExecutedPlan(IDebugPlanStatement& statement, const std::string& sql) {
  // EXPLAIN runs a DETERMINISTIC function with constant arguments: its writes would happen once
  // more than in the routine.
  // What ran may be the statement inside a block declaring its variables: its kind and calls
  // are those of the statement as written.
  if (sql.empty() || StatementTypeOf(statement.GetText()) == TDebugStatementType::Other ||
      MayCallStoredFunction(statement.GetText()))
    return {};
  // The statement itself has already run, so an error here costs only the plan: the caller still
  // shows the statement's text, with an empty plan beside it.
  try {
    return statement.GetExecutedPlan();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

// The debugger's handlers and the panels' connections hold this presenter by plain pointer. The
// connections have the session as their context, so they end with the session and not with the
// presenter, which must live as long as either can still call it.
TDebugSessionPresenter::TDebugSessionPresenter(TDebugSession& session, TMySQLDebugger& debugger,
                                               TDebuggerActions& actions, QTabWidget& pages,
                                               QWidget& first_page, TDebugPanelSet panels)
    : session_(session),
      debugger_(debugger),
      actions_(actions),
      pages_(pages),
      first_page_(first_page),
      panels_(panels) {
  HookDebuggerEvents();
  ConnectPanels();
  // The first tab's page is a container and its frame lies inside it, so that page stands for
  // first_frame_. An index of -1, when no tab is current, gives a null widget and ends at the same
  // frame.
  QObject::connect(&pages_, &QTabWidget::currentChanged, &session_, [this](int index) {
    auto* frame = qobject_cast<TfrmDebugSingleProcedureFrame*>(
        pages_.widget(index) != nullptr && pages_.widget(index) != &first_page_
            ? pages_.widget(index)
            : static_cast<QWidget*>(first_frame_));
    // Before a view is opened there is no first frame, and a page of another class fails the cast.
    if (frame == nullptr) return;
    // The Watches panel follows the active tab.
    ShowWatches();
    // Breakpoint marks and watch values depend on the debugger, which the worker is using while a
    // command runs. The watch list above is drawn from the frame's own data and can be shown at
    // any time.
    if (!session_.IsRunning()) {
      frame->ShowBreakpointMarks();
      session_.RefreshWatches();
    }
  });
}

// Null when the first page is in front and no view is open, or when the current page is not a
// routine frame, so callers test the result.
TfrmDebugSingleProcedureFrame* TDebugSessionPresenter::CurrentFrame() const {
  QWidget* page = pages_.currentWidget();
  if (page == nullptr || page == &first_page_) return first_frame_;
  return qobject_cast<TfrmDebugSingleProcedureFrame*>(page);
}

// Texts and values are copied before Post, because the run goes on and may change their source
// before the GUI thread gets to the call. Routine pointers that travel along serve to identify a
// routine: they are compared with the open ones before anything is read through them.
void TDebugSessionPresenter::HookDebuggerEvents() {
  // These run on the worker: they copy what the panels need and never wait for the GUI.
  debugger_.OnMessage = [this](TDebugProcedure& instance, TDebugStatement* statement,
                               const std::string& kind, const std::string& text) {
    TDebugMessageRow row = DebugMessageRow(statement, kind, text);
    // The line is of the text of the routine the sending instance runs.
    row.Routine = &instance;
    // The sender is the running instance, while tabs belong to the opened routine, so the call
    // stack is searched for the frame that runs this instance. Without a match the instance itself
    // stays as the row's routine.
    for (const auto& frame : debugger_.CallStack.Items)
      if (frame->RunningInstance == &instance) row.Routine = frame->Procedure;
    session_.Post([this, row = std::move(row)] { panels_.Messages->AddMessage(row); });
  };
  debugger_.OnExecuteDML = [this](TDebugProcedure&, TDebugStatement* statement) {
    // The user reads the statement as written; the plan is of what was sent.
    std::string sql = statement != nullptr ? WrittenStatementText(*statement) : std::string();
    std::string plan;
    if (auto* planned = dynamic_cast<IDebugPlanStatement*>(statement)) {
      // A statement that does not tell what it sent passes an empty text, for which ExecutedPlan
      // returns at once without asking the server.
      auto* executed = dynamic_cast<IDebugExecutedStatement*>(statement);
      plan = ExecutedPlan(*planned, executed != nullptr ? executed->GetExecutedSQL() : "");
    }
    session_.Post([this, sql = std::move(sql), plan = std::move(plan)] {
      panels_.LastStatement->ShowStatement(sql, plan);
    });
  };
  debugger_.OnOutputResults = [this](TDebugProcedure* open, TDebugProcedure*,
                                     const TDebugResultSet& result) {
    if (open == nullptr) return;
    // This hook is called right here on the worker, before the panel's call is queued, so whatever
    // is attached to it must not touch widgets.
    if (session_.OnResultSet) session_.OnResultSet();
    // The caption is read now and the pointer goes along only as a key, so the queued call does
    // not read the routine. The lambda is mutable so that the rows can be moved into the panel
    // instead of copied.
    session_.Post([this, key = static_cast<const void*>(open), name = RoutineCaption(*open),
                   set = ResultSetRows(result)]() mutable {
      // The run goes on without the set: an exception must not leave a queued call.
      RunWithinMemory(
          QStringLiteral("show the result"),
          [&] { panels_.Results->AddResultSet(key, name, std::move(set)); },
          [this](const QString& text) { session_.Notify(text, mtError); });
    });
  };
  // Suspending and finishing differ only in the panel's method, so one maker builds both handlers
  // with the flag fixed. Without a running instance the row of outputs is empty.
  auto outputs = [this](bool finished) {
    return [this, finished](TDebugProcedure* open, TDebugProcedure* running) {
      if (open == nullptr) return;
      TResultRow row = running != nullptr ? RoutineOutputRow(*running) : TResultRow{};
      session_.Post([this, finished, key = static_cast<const void*>(open),
                     name = RoutineCaption(*open), row = std::move(row)]() mutable {
        if (finished)
          panels_.Results->RoutineFinished(key, name, std::move(row));
        else
          panels_.Results->RoutineSuspended(key, name, std::move(row));
      });
    };
  };
  debugger_.OnSuspend = outputs(false);
  debugger_.OnRoutineFinished = outputs(true);
  // The reload is only noted here, since the frame is a widget and the worker must not touch it;
  // the next RefreshViews loads the new text. The list is filled by the posted call, thus on the
  // GUI thread alone, and needs no lock.
  debugger_.OnRoutineReloaded = [this](TDebugProcedure* open, TDebugProcedure*) {
    session_.Post([this, open] { reloaded_.push_back(open); });
  };
  // Breakpoint changes come from GUI-thread calls only.
  auto breakpoints = [this](TDebugger&, TBreakPointInfo&) {
    // Changes made during a command are not drawn one by one; RefreshViews rebuilds the list
    // afterwards.
    if (!session_.IsRunning()) RefreshBreakpoints();
  };
  debugger_.OnBreakpointAdded = breakpoints;
  debugger_.OnBreakpointChanged = breakpoints;
  debugger_.OnBreakpointDeleted = breakpoints;
}

// The page's layout must be a QStackedLayout, as the cast does not check it. first_frame_ is
// overwritten, so an earlier view has to be closed by CloseViews first. It is set before
// setCurrentIndex because the tab change handler looks for it. The frame stays without a routine
// until LoadFrame.
void TDebugSessionPresenter::ShowFirstFrame(IXNR_SchemaObject& object) {
  first_frame_ = new TfrmDebugSingleProcedureFrame(&first_page_);
  auto* stack = static_cast<QStackedLayout*>(first_page_.layout());
  stack->addWidget(first_frame_);
  stack->setCurrentWidget(first_frame_);
  const int first = pages_.indexOf(&first_page_);
  pages_.setTabText(first, ToQString(object.GetName()));
  pages_.setCurrentIndex(first);
  // Triggers are shown with their table: a trigger audit_insert on orders gets the caption
  // orders.audit_insert.
  if (auto* trigger = dynamic_cast<IXNR_Trigger*>(&object))
    pages_.setTabText(first, ToQString(trigger->GetRelationName() + "." + object.GetName()));
  pages_.setTabIcon(first, ApplicationImage(ImageOf(&object)));
}

void TDebugSessionPresenter::LoadFrame(TfrmDebugSingleProcedureFrame& frame,
                                       TDebugProcedure& routine) {
  // The routine keeps its text and the parser's messages as hints at their tokens; called while
  // no command runs.
  std::vector<TParserMessage> messages;
  // Other kinds of routine have no hints to give and are loaded with an empty message list.
  if (auto* interpreted = dynamic_cast<TInterpretedDebugProcedure*>(&routine)) {
    for (const auto& [text, at] : interpreted->GetHints()) {
      TParserMessage message;
      message.Text = text;
      // A hint without a token keeps the message's default place and severity. Otherwise the
      // severity is the token's highest, so two hints at the same token show the same one.
      if (at != nullptr) {
        message.Source = *at;
        message.Severity = at->MaxSeverity;
      }
      messages.push_back(std::move(message));
    }
  }
  // This runs again for a frame whose routine was reloaded, so the steps below replace the earlier
  // text, messages and handlers rather than add to them.
  frame.SetRoutine(&routine);
  frame.LoadSourceAndMessages(routine.GetSource(), messages, routine.GetSqlMode());
  frame.MarkStatementLines();
  frame.OnToggleBreakpoint = [this](TDebugProcedure* at, int line) {
    if (!session_.IsRunning()) debugger_.ToggleBreakpoint(at, line);
  };
  frame.OnSetBreakpointEnabled = [this](TBreakPointInfo* breakpoint, bool enabled) {
    if (!session_.IsRunning()) debugger_.SetBreakpointEnabled(breakpoint, enabled);
  };
  frame.OnAddWatch = [this](const QString& text) { session_.AddWatch(text); };
  // The handler is stored in the frame it points to, so the pointer does not outlive its target.
  frame.OnAddVariable = [this, target = &frame](const QString& text) {
    session_.AddVariable(*target, text);
  };
  frame.OnBreakpointProperties = [this](TBreakPointInfo* breakpoint) {
    session_.EditBreakpointProperties(breakpoint);
  };
  // Breakpoints kept from an earlier view are put back before the marks are drawn; the other way
  // round they would be missing from the margin until the next refresh.
  kept_breakpoints_.Restore(debugger_, routine);
  frame.ShowBreakpointMarks();
}

// The first frame is tested apart because the loop sees only its container page, which fails the
// cast. A null routine matches a frame that has no routine set.
TfrmDebugSingleProcedureFrame* TDebugSessionPresenter::FindRoutineFrame(
    const TDebugProcedure* routine) const {
  if (first_frame_ != nullptr && first_frame_->GetRoutine() == routine) return first_frame_;
  for (int i = 0; i < pages_.count(); ++i) {
    auto* frame = qobject_cast<TfrmDebugSingleProcedureFrame*>(pages_.widget(i));
    if (frame != nullptr && frame->GetRoutine() == routine) return frame;
  }
  return nullptr;
}

std::vector<TfrmDebugSingleProcedureFrame*> TDebugSessionPresenter::Frames() const {
  std::vector<TfrmDebugSingleProcedureFrame*> frames;
  if (first_frame_ != nullptr) frames.push_back(first_frame_);
  for (int i = 0; i < pages_.count(); ++i)
    if (auto* frame = qobject_cast<TfrmDebugSingleProcedureFrame*>(pages_.widget(i)))
      frames.push_back(frame);
  return frames;
}

void TDebugSessionPresenter::CreateRoutineTab(TDebugProcedure* routine) {
  auto* frame = new TfrmDebugSingleProcedureFrame(&pages_);
  LoadFrame(*frame, *routine);
  const int index = pages_.addTab(frame, RoutineCaption(*routine));
  // A routine without a source object still gets its tab, only without an icon.
  if (routine->SourceObject != nullptr)
    pages_.setTabIcon(index, ApplicationImage(ImageOf(routine->SourceObject)));
  // The tab stays, with the source and the parser's messages to read.
  if (frame->HasParseErrors())
    session_.Notify(QStringLiteral("Parser found errors, this routine cannot be debugged."),
                    mtError);
}

void TDebugSessionPresenter::ActivateRoutineTab(TDebugProcedure* routine) {
  if (routine == nullptr) return;
  TfrmDebugSingleProcedureFrame* frame = FindRoutineFrame(routine);
  if (frame == nullptr) {
    CreateRoutineTab(routine);
    frame = FindRoutineFrame(routine);
  }
  // The tab widget knows the container page and not the first frame inside it, so that frame is
  // exchanged for its page.
  pages_.setCurrentWidget(frame == first_frame_ ? &first_page_ : static_cast<QWidget*>(frame));
}

// The pointer is only compared and never followed, so one kept in an old row does no harm: a
// routine no longer open gives null. Two comparisons are needed because a base class part may lie
// at another address than the whole object. With the object at 1000 and its IDebugStackRoutine
// part at 1016, a call stack row brings 1016.
TDebugProcedure* TDebugSessionPresenter::OpenRoutine(const void* routine) const {
  for (const auto& open : debugger_.OpenObjects)
    if (static_cast<const void*>(open.get()) == routine ||
        static_cast<const IDebugStackRoutine*>(open.get()) == routine)
      return open.get();
  return nullptr;
}

// Compares addresses without reading the given breakpoint, which comes from a panel row and may
// have been deleted since. Null then means that no open routine has it.
TDebugProcedure* TDebugSessionPresenter::RoutineOfBreakpoint(const TBreakPointInfo* shown) const {
  for (const auto& routine : debugger_.OpenObjects)
    for (const auto& breakpoint : routine->Breakpoints)
      if (breakpoint.get() == shown) return routine.get();
  return nullptr;
}

// A null routine or a negative line means there is no place to go, and the current tab stays. The
// tab is activated first, so that CurrentFrame is then the routine's own frame.
void TDebugSessionPresenter::GoToLine(TDebugProcedure* routine, int line, bool select) {
  if (routine == nullptr || line < 0) return;
  ActivateRoutineTab(routine);
  TfrmDebugSingleProcedureFrame* frame = CurrentFrame();
  if (frame == nullptr) return;
  if (select)
    frame->SelectLine(line, true);
  else
    frame->ShowLine(line);
}

void TDebugSessionPresenter::RefreshViews() {
  // The list is taken out and left empty, so the next refresh does not load the same texts again.
  // A routine without a tab is passed over. Loading comes before the execution point, which has to
  // be drawn on the new text.
  for (const TDebugProcedure* routine : std::exchange(reloaded_, {})) {
    TfrmDebugSingleProcedureFrame* frame = FindRoutineFrame(routine);
    if (frame != nullptr && frame->GetRoutine() != nullptr) LoadFrame(*frame, *frame->GetRoutine());
  }
  if (TfrmDebugSingleProcedureFrame* frame = CurrentFrame()) {
    if (!debugger_.Executing)
      frame->ClearExecutionPoint();
    else
      frame->ShowExecutionPoint(ExecutionPoint());
  }
  // The call stack is filled before the variables, because RefreshVariables reads the selected row
  // of that list.
  RefreshCallStack();
  RefreshVariables();
  RefreshBreakpoints();
  ShowWatches();
  RefreshHints();
}

// The mark is taken from the tab of the routine where the run stands, which need not be the tab in
// front.
void TDebugSessionPresenter::ClearExecutionPoint() {
  if (TfrmDebugSingleProcedureFrame* frame = FindRoutineFrame(debugger_.CurrentProcedure))
    frame->ClearExecutionPoint();
}

// Null stands for the routine's END; RefreshCallStack turns it into line -1.
const TDebugStatement* TDebugSessionPresenter::ExecutionPoint() const {
  if (!debugger_.IsFinished()) return debugger_.CurrentStatement;
  // A run ended by an error stands where the error was raised (or the call it came through),
  // as its report says; a normal end stands at END.
  return debugger_.ExceptionPending() ? debugger_.GetExceptionInfo().Statement : nullptr;
}

void TDebugSessionPresenter::RefreshVariables() {
  TCallStackItem* item = debugger_.Executing ? debugger_.GetCurrentCallStackItem() : nullptr;
  // The frame the user selected in the Call Stack, until the next step shows the top one.
  const int selected = panels_.CallStack->List()->currentRow();
  // Row 0 is the current frame already in item, and -1 means nothing is selected. With three
  // frames, row 2 shows CallStack[2], while a row 3 left from a deeper stack falls back to the
  // current frame.
  if (item != nullptr && selected > 0 && selected < debugger_.CallStack.Count())
    item = &debugger_.CallStack[selected];
  ShowFrameVariables(item);
}

void TDebugSessionPresenter::RefreshCallStack() {
  const TDebugStatement* current = debugger_.Executing ? ExecutionPoint() : nullptr;
  panels_.CallStack->ShowCallStack(
      CallStackRows(debugger_.CallStack, current != nullptr ? current->GetLine() : -1));
}

// The list is rebuilt as a whole from the routines still open, so rows of deleted breakpoints
// vanish without being tracked.
void TDebugSessionPresenter::RefreshBreakpoints() {
  std::vector<TBreakpointRow> rows;
  for (const auto& routine : debugger_.OpenObjects) {
    std::vector<TBreakpointRow> own = BreakpointRows(routine->RoutineName, routine->Breakpoints);
    rows.insert(rows.end(), own.begin(), own.end());
  }
  panels_.Breakpoints->RefreshBreakpoints(std::move(rows));
  if (TfrmDebugSingleProcedureFrame* frame = CurrentFrame()) frame->ShowBreakpointMarks();
}

void TDebugSessionPresenter::ShowFrameVariables(TCallStackItem* item) {
  if (item == nullptr) {
    panels_.Variables->Clear();
    return;
  }
  std::vector<TVariableRow> rows = VariableRows(item->GetRuntimeVariables());
  // Expressions the user added belong to the routine's tab and not to the stack frame. They follow
  // the real variables with the value they last had; nothing is evaluated here, so two frames of a
  // recursive routine show the same values for them.
  if (TfrmDebugSingleProcedureFrame* frame = FindRoutineFrame(OpenRoutine(item->Procedure)))
    for (const TFrameWatch& added : frame->AddedVariables())
      rows.push_back({FromStd(added.Watch.Expression), QStringLiteral("expression"),
                      FromStd(added.Watch.ValueText), TDebugVariableKind::Local});
  panels_.Variables->SetVariables(rows);
}

// Each tab has its own watches, and without a current frame the list is emptied. The id goes with
// each row so that the panel can name the watch later, when its position may have changed.
void TDebugSessionPresenter::ShowWatches() {
  if (panels_.Watches == nullptr) return;
  std::vector<TWatchRow> rows;
  if (TfrmDebugSingleProcedureFrame* frame = CurrentFrame())
    for (const TFrameWatch& watch : frame->Watches())
      rows.push_back({watch.Id, FromStd(watch.Watch.Expression), FromStd(watch.Watch.ValueText),
                      watch.Watch.Enabled});
  panels_.Watches->ShowWatches(std::move(rows));
}

void TDebugSessionPresenter::RefreshHints() {
  // Copies for the hints: the innermost running frame of each tab's routine.
  for (TfrmDebugSingleProcedureFrame* frame : Frames()) {
    TCallStackItem* item =
        debugger_.Executing ? InnermostFrameOf(debugger_, frame->GetRoutine()) : nullptr;
    std::vector<TVariableHint> hints;
    if (item != nullptr && item->RunningInstance != nullptr)
      for (const auto& variable : item->GetRuntimeVariables())
        hints.push_back({variable->Name, DebugVariableToDisplayText(*variable)});
    // Whether the routine is running is told apart from the list, because a running frame without
    // variables also gives an empty list.
    frame->SetVariableHints(item != nullptr, std::move(hints));
  }
}

// Results, breakpoints and watches are left alone, as their lifetimes differ: ResetViews clears
// the results, and CloseViews empties the other two.
void TDebugSessionPresenter::ClearPanels() {
  panels_.Variables->Clear();
  panels_.CallStack->Clear();
  panels_.Messages->Clear();
  panels_.LastStatement->Clear();
}

// Tabs, breakpoints and watches survive a reset; only what the run produced goes. The session
// calls this after the run has been aborted, so the closing RefreshVariables finds nothing
// executing and leaves the panel empty.
void TDebugSessionPresenter::ResetViews() {
  ClearPanels();
  panels_.Results->Clear();
  if (first_frame_ != nullptr) {
    pages_.setCurrentWidget(&first_page_);
    first_frame_->ClearExecutionMarks();
  }
  for (int i = 0; i < pages_.count(); ++i)
    if (auto* frame = qobject_cast<TfrmDebugSingleProcedureFrame*>(pages_.widget(i)))
      frame->ClearExecutionMarks();
  RefreshVariables();
}

// Must run before the debugger deletes its breakpoints and stops, since it reads them from the
// open routines. LoadFrame puts them back when a routine is opened again. The try is inside the
// loop so that one failing routine does not cost the others theirs.
void TDebugSessionPresenter::KeepBreakpoints() {
  for (const auto& routine : debugger_.OpenObjects) {
    try {
      kept_breakpoints_.Keep(*routine);
    } catch (const std::exception&) {
      // A routine whose text cannot be read keeps nothing.
    }
  }
}

void TDebugSessionPresenter::CloseViews() {
  // These pointers are of routines going away with the view. Left here, one could match a routine
  // of the next view that happens to get the same address.
  reloaded_.clear();
  panels_.Breakpoints->RefreshBreakpoints({});
  ClearPanels();
  if (panels_.Watches != nullptr) panels_.Watches->Clear();
  // The additional routines' tabs go with the view; a reset keeps them.
  for (int i = pages_.count() - 1; i >= 0; --i) {
    // Counting down keeps the indexes valid: going up, removing page 1 would move page 2 into its
    // place and the loop would skip it.
    QWidget* page = pages_.widget(i);
    if (page != &first_page_) {
      pages_.removeTab(i);
      // removeTab leaves the page alive, so it has to be deleted here. Deleting later lets a
      // signal handler of the page that is still running finish first.
      page->deleteLater();
    }
  }
  if (first_frame_ != nullptr) {
    // The frame is deleted only when the event loop gets to it, so it gives up its routine at once
    // and is not left with a pointer to one the debugger has let go.
    first_frame_->SetRoutine(nullptr);
    first_frame_->hide();
    first_frame_->deleteLater();
    first_frame_ = nullptr;
  }
  const int first = pages_.indexOf(&first_page_);
  pages_.setTabText(first, QStringLiteral("(routine)"));
  pages_.setTabIcon(first, {});
}

// A panel missing from the set is simply not connected.
void TDebugSessionPresenter::ConnectPanels() {
  if (panels_.Breakpoints != nullptr) ConnectBreakpointsPanel();
  if (panels_.Variables != nullptr)
    QObject::connect(panels_.Variables, &TfrmDebugVariablesFrame::VariableActivated, &session_,
                     [this](const QString& name) {
                       if (session_.CanEvaluate()) session_.ShowEvaluateDialog(name);
                     });
  if (panels_.CallStack != nullptr) {
    QObject::connect(panels_.CallStack, &TfrmDebugCallStackFrame::FrameActivated, &session_,
                     [this](const IDebugStackRoutine* routine, int line) {
                       if (!session_.IsRunning()) GoToLine(OpenRoutine(routine), line, false);
                     });
    // The rows are of the stack as it stands: nothing changes it while no command runs.
    QObject::connect(
        panels_.CallStack, &TfrmDebugCallStackFrame::FrameSelected, &session_, [this](int row) {
          if (session_.IsRunning() || !debugger_.Executing || row >= debugger_.CallStack.Count())
            return;
          // Qt does not support exceptions leaving a slot, so they end here. Selecting a row only
          // changes the variables shown; activating it goes to the line.
          try {
            ShowFrameVariables(&debugger_.CallStack[row]);
          } catch (const std::exception&) {
            panels_.Variables->Clear();  // a frame without variables of its own
          }
        });
  }
  if (panels_.Messages != nullptr)
    QObject::connect(panels_.Messages, &TfrmDebugMessagesFrame::MessageActivated, &session_,
                     [this](const void* routine, int line) {
                       if (!session_.IsRunning()) GoToLine(OpenRoutine(routine), line, true);
                     });
  if (panels_.Watches != nullptr) ConnectWatchesPanel();
}

void TDebugSessionPresenter::ConnectBreakpointsPanel() {
  TfrmDebugBreakpointsFrame* panel = panels_.Breakpoints;
  QObject::connect(panel, &TfrmDebugBreakpointsFrame::EnabledToggled, &session_,
                   [this](const TBreakPointInfo* shown, bool enabled) {
                     // Only a breakpoint the debugger still has: the row is a copy.
                     if (!session_.IsRunning())
                       for (TBreakPointInfo* breakpoint : debugger_.GetBreakpoints())
                         if (breakpoint == shown)
                           debugger_.SetBreakpointEnabled(breakpoint, enabled);
                     // Refreshed even when the change was refused because a command runs: the
                     // panel then shows the debugger's state again instead of the box the user
                     // just clicked.
                     RefreshBreakpoints();
                   });
  QObject::connect(panel, &TfrmDebugBreakpointsFrame::BreakpointActivated, &session_,
                   [this](const TBreakPointInfo* shown, int line) {
                     GoToLine(RoutineOfBreakpoint(shown), line, true);
                   });
  QObject::connect(
      panel, &TfrmDebugBreakpointsFrame::PropertiesAsked, &session_,
      [this](const TBreakPointInfo* shown) { session_.EditBreakpointProperties(shown); });
  QObject::connect(panel, &TfrmDebugBreakpointsFrame::DeleteAsked, &session_,
                   [this](const TBreakPointInfo* shown) {
                     TDebugProcedure* routine =
                         session_.IsRunning() ? nullptr : RoutineOfBreakpoint(shown);
                     // The row's breakpoint is read only after RoutineOfBreakpoint has found it
                     // among the live ones. It is looked up again by line because the row's
                     // pointer is const.
                     if (routine != nullptr)
                       debugger_.DeleteBreakpoint(routine->FindBreakpoint(shown->Line));
                     RefreshBreakpoints();
                   });
  QObject::connect(panel, &TfrmDebugBreakpointsFrame::AllDeleted, &session_, [this] {
    if (!session_.IsRunning()) debugger_.DeleteAllBreakpoints();
    RefreshBreakpoints();
  });
  QObject::connect(panel, &TfrmDebugBreakpointsFrame::AllEnabled, &session_, [this](bool enabled) {
    if (!session_.IsRunning())
      for (TBreakPointInfo* breakpoint : debugger_.GetBreakpoints())
        debugger_.SetBreakpointEnabled(breakpoint, enabled);
    RefreshBreakpoints();
  });
}

void TDebugSessionPresenter::ConnectWatchesPanel() {
  TfrmDebugWatchesFrame* panel = panels_.Watches;
  panel->SetAddWatchAction(actions_.Get(QStringLiteral("aDebugAddWatch")));
  // All edits of watches from this panel go this way: they are dropped while a command runs or
  // when no frame is current, and otherwise the list is redrawn before the session refreshes the
  // values. The connections below take a copy, since this lambda is local.
  auto change = [this](const std::function<void(TfrmDebugSingleProcedureFrame&)>& edit) {
    TfrmDebugSingleProcedureFrame* frame = CurrentFrame();
    if (frame == nullptr || session_.IsRunning()) return;
    edit(*frame);
    ShowWatches();
    session_.RefreshWatches();
  };
  QObject::connect(panel, &TfrmDebugWatchesFrame::WatchEnabledToggled, &session_,
                   [change](int id, bool enabled) {
                     change([id, enabled](TfrmDebugSingleProcedureFrame& frame) {
                       // The watch is found by its id at the moment of the click, so an id that is
                       // gone changes nothing.
                       if (TFrameWatch* watch = frame.FindWatch(id)) watch->Watch.Enabled = enabled;
                     });
                   });
  QObject::connect(panel, &TfrmDebugWatchesFrame::WatchEditAsked, &session_,
                   [this](int id) { session_.EditWatch(id); });
  QObject::connect(panel, &TfrmDebugWatchesFrame::WatchDeleted, &session_, [change](int id) {
    change([id](TfrmDebugSingleProcedureFrame& frame) { frame.RemoveWatch(id); });
  });
  QObject::connect(panel, &TfrmDebugWatchesFrame::AllWatchesDeleted, &session_, [change] {
    change([](TfrmDebugSingleProcedureFrame& frame) { frame.RemoveAllWatches(); });
  });
  QObject::connect(panel, &TfrmDebugWatchesFrame::AllWatchesEnabled, &session_,
                   [change](bool enabled) {
                     change([enabled](TfrmDebugSingleProcedureFrame& frame) {
                       // The walked list is read-only, so each watch is fetched again for writing.
                       // Its id comes from that same list, which is why the result is used without
                       // a test.
                       for (const TFrameWatch& watch : frame.Watches())
                         frame.FindWatch(watch.Id)->Watch.Enabled = enabled;
                     });
                   });
}

}  // namespace quelmo
