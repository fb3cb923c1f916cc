// TDebugSession: watches, added variables, Evaluate/Modify and the properties dialogs, each
// evaluation a job on the worker between two commands.
#include <QPointer>
#include <memory>

#include "app/debug/debug_evaluate_dialog.h"
#include "app/debug/debug_panels.h"
#include "app/debug/debug_properties_dialogs.h"
#include "app/debug/debug_session.h"
#include "app/debug/debug_single_procedure_frame.h"
#include "debugger/debug_procedure.h"
#include "debugger/debug_routines.h"
#include "debugger/debug_watch_values.h"
#include "debugger/mysql/mysql_debugger.h"
#include "foundation/ascii_text.h"

namespace quelmo {
namespace {

// The length is passed explicitly, so a value holding a zero byte is converted whole; from a bare
// char pointer the conversion would end at that byte.
QString FromStd(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

// All three conditions must hold: the controller permits the command, a routine tab is active and
// the debugger has an outer procedure. RefreshWatches and AddVariable return without a message
// when one of them fails.
bool TDebugSession::CanEvaluate() const {
  // Outside a run the open routine answers, the user's session kept as it was.
  return controller_.Allows(TRunCommand::Evaluate) && CurrentFrame() != nullptr &&
         debugger_->OuterProcedure != nullptr;
}

// The expression is the first non-empty one of three: the trimmed argument, the active frame's
// selection, then what the user writes in the dialog. " a+1 " is watched as "a+1". Nothing is
// added while a command runs.
void TDebugSession::AddWatch(const QString& expression) {
  TfrmDebugSingleProcedureFrame* frame = CurrentFrame();
  if (frame == nullptr || IsRunning()) return;
  QString text = expression.trimmed();
  if (text.isEmpty()) text = frame->SelectedText();
  TDebugWatch watch;
  watch.Expression = text.toStdString();
  if (text.isEmpty()) {
    // Nothing to watch yet: the user writes the expression in the watch's own dialog.
    const QPointer<TfrmDebugSingleProcedureFrame> asked(frame);
    // What was checked before the dialog is checked again after it: by then a command may be
    // running or the tab may be closed. The plain `frame` pointer may be used below only because
    // `asked` still holds the frame.
    TfrmWatchProperties dialog(watch, &window_);
    if (!ShowInputDialog(dialog) || IsRunning() || asked.isNull()) return;
    dialog.StoreInto(watch);
    if (watch.Expression.empty()) return;
  }
  // The frame's AddWatch takes just the expression, so the Enabled flag from the dialog is set
  // afterwards through the pointer found by id. That pointer leads into the frame's list and is
  // not to be kept past the next addition.
  TFrameWatch* added = frame->FindWatch(frame->AddWatch(watch.Expression));
  added->Watch.Enabled = watch.Enabled;
  // The row is shown before its value is asked for, so the watch appears even where RefreshWatches
  // cannot evaluate.
  presenter_->ShowWatches();
  RefreshWatches();
}

// Covers the active tab's watches and the added variables of all tabs. With nothing to evaluate,
// WatchJob returns empty functions and no probe starts.
void TDebugSession::RefreshWatches() {
  if (!CanEvaluate()) return;
  auto [work, show] = WatchJob();
  if (work) RunProbe(std::move(work), std::move(show));
}

// The expression is evaluated first and joins the frame only when that succeeded, in the second
// function given to RunProbe. `result` is shared by both functions: the work fills it, the display
// reads it.
void TDebugSession::AddVariable(TfrmDebugSingleProcedureFrame& frame, const QString& expression) {
  const std::string text = expression.trimmed().toStdString();
  if (text.empty() || IsRunning()) return;
  if (!CanEvaluate()) return;
  auto result = std::make_shared<TEvaluateResult>();
  TMySQLDebugger* debugger = debugger_.get();
  const TDebugProcedure* routine = frame.GetRoutine();
  RunProbe(
      [debugger, routine, result, text] {
        debugger->Probe([&] {
          EvaluateForRoutine(*debugger, routine,
                             [&](TDebugProcedure* evaluator, TCallStackItem* frame) {
                               *result = EvaluateInFrame(evaluator, frame, text);
                             });
        });
      },
      [this, target = QPointer<TfrmDebugSingleProcedureFrame>(&frame), result, text] {
        // The tab may have been closed during the evaluation; the QPointer is null then and the
        // result is dropped.
        if (!target) return;
        if (result->Failed) {
          ShowError(FromStd(result->Text));
          return;
        }
        if (!target->AddVariable(text, result->Text))
          ShowError(QStringLiteral("\"%1\" is shown already.").arg(FromStd(text)));
        presenter_->RefreshVariables();
      });
}

// The panel's `shown` serves to find the routine and the line; the dialog edits the routine's own
// breakpoint on that line.
void TDebugSession::EditBreakpointProperties(const TBreakPointInfo* shown) {
  TDebugProcedure* routine = IsRunning() ? nullptr : presenter_->RoutineOfBreakpoint(shown);
  if (routine == nullptr) return;
  TBreakPointInfo* breakpoint = routine->FindBreakpoint(shown->Line);
  TfrmBreakpointProperties dialog(
      ToQString(routine->RoutineName), *breakpoint,
      debugger_->SupportsFeature(TDebuggerFeature::BreakpointCondition),
      debugger_->SupportsFeature(TDebuggerFeature::PassCount), &window_);
  if (!ShowInputDialog(dialog) || IsRunning()) return;
  dialog.StoreInto(*breakpoint);
  // Reported as a change: the panel and the marks show it.
  debugger_->SetBreakpointEnabled(breakpoint, !breakpoint->Disabled);
}

// The watch is named by its id rather than by a pointer, since the frame's list may change while
// the dialog is open. A running command, no active frame or an unknown id ends the call with
// nothing changed.
void TDebugSession::EditWatch(int id) {
  TfrmDebugSingleProcedureFrame* frame = CurrentFrame();
  TFrameWatch* watch = frame != nullptr && !IsRunning() ? frame->FindWatch(id) : nullptr;
  if (watch == nullptr) return;
  TfrmWatchProperties dialog(watch->Watch, &window_);
  if (!ShowInputDialog(dialog) || IsRunning()) return;
  // The frame may have lost the watch while the dialog was open.
  if ((watch = frame->FindWatch(id)) == nullptr) return;
  dialog.StoreInto(watch->Watch);
  presenter_->ShowWatches();
  RefreshWatches();
}

// Takes the added variables of every routine tab, while ActiveTabWatchJob takes one tab's watches.
// Expressions and ids are copied here, so the work never reads a frame; without any added variable
// both returned functions are empty.
std::pair<std::function<void()>, std::function<void()>> TDebugSession::AddedVariablesJob() {
  struct TCopy {
    QPointer<TfrmDebugSingleProcedureFrame> Frame;  // read on the GUI thread only
    const TDebugProcedure* Routine;
    int Id;
    std::string Expression;
  };
  auto copies = std::make_shared<std::vector<TCopy>>();
  for (TfrmDebugSingleProcedureFrame* frame : presenter_->Frames())
    if (frame->GetRoutine() != nullptr)
      for (const TFrameWatch& added : frame->AddedVariables())
        copies->push_back({frame, frame->GetRoutine(), added.Id, added.Watch.Expression});
  if (copies->empty()) return {};
  auto values = std::make_shared<std::vector<std::string>>();
  TMySQLDebugger* debugger = debugger_.get();
  auto work = [debugger, copies, values] {
    // One Probe spans all the expressions, but the evaluator is looked up for each of them,
    // because the copies may belong to different routines.
    debugger->Probe([&] {
      for (const TCopy& copy : *copies)
        EvaluateForRoutine(
            *debugger, copy.Routine, [&](TDebugProcedure* evaluator, TCallStackItem* frame) {
              values->push_back(EvaluateInFrame(evaluator, frame, copy.Expression).Text);
            });
    });
  };
  auto show = [this, copies, values] {
    // Values are matched to copies by position. The loop ends with the shorter list: with three
    // copies and two values the third variable keeps its former text. A frame closed meanwhile is
    // skipped.
    for (std::size_t i = 0; i < copies->size() && i < values->size(); ++i)
      if (const TCopy& copy = (*copies)[i]; copy.Frame)
        copy.Frame->SetAddedVariableValue(copy.Id, (*values)[i]);
    presenter_->RefreshVariables();
  };
  return {std::move(work), std::move(show)};
}

// Joins the two jobs into one, so that a single probe serves both. If neither has work, the watch
// job's empty pair is returned, which RefreshWatches takes as nothing to do.
std::pair<std::function<void()>, std::function<void()>> TDebugSession::WatchJob() {
  auto [added_work, show_added] = AddedVariablesJob();
  auto [watch_work, show_watches] = ActiveTabWatchJob();
  if (!added_work) return {std::move(watch_work), std::move(show_watches)};
  if (!watch_work) return {std::move(added_work), std::move(show_added)};
  // Both jobs are known to have work here; calling an empty std::function would throw. Values are
  // shown in the order they were computed, watches first.
  return {[first = std::move(watch_work), second = std::move(added_work)] {
            first();
            second();
          },
          [first = std::move(show_watches), second = std::move(show_added)] {
            first();
            second();
          }};
}

// Disabled watches and those with a blank expression are left out and keep the text they have.
std::pair<std::function<void()>, std::function<void()>> TDebugSession::ActiveTabWatchJob() {
  TfrmDebugSingleProcedureFrame* frame = CurrentFrame();
  struct TCopy {
    int Id;
    std::string Expression;
  };
  std::vector<TCopy> copies;
  if (frame != nullptr && frame->GetRoutine() != nullptr)
    for (const TFrameWatch& watch : frame->Watches())
      if (watch.Watch.Enabled && !TrimBlanks(watch.Watch.Expression).empty())
        copies.push_back({watch.Id, watch.Watch.Expression});
  if (copies.empty()) return {};
  // Each value travels with its watch's id, so a watch removed during the evaluation is simply not
  // found by SetWatchValue and the others still get their own values.
  auto values = std::make_shared<std::vector<std::pair<int, std::string>>>();
  TMySQLDebugger* debugger = debugger_.get();
  // `frame` cannot be null here: `copies` is filled only from a frame that has a routine.
  const TDebugProcedure* routine = frame->GetRoutine();
  auto work = [debugger, routine, copies = std::move(copies), values] {
    debugger->Probe([&] {
      EvaluateForRoutine(*debugger, routine, [&](TDebugProcedure* evaluator, TCallStackItem*) {
        for (const TCopy& copy : copies)
          values->emplace_back(copy.Id, WatchValueText(evaluator, copy.Expression));
      });
    });
  };
  auto show = [this, target = QPointer<TfrmDebugSingleProcedureFrame>(frame), values] {
    if (!target) return;
    for (const auto& [id, text] : *values) target->SetWatchValue(id, text);
    presenter_->ShowWatches();
  };
  return {std::move(work), std::move(show)};
}

// Returns the open dialog if there is one, so at most one exists at a time. It deletes itself on
// close, which is why the answers below test evaluate_dialog_ before using it.
TfrmDebugEvaluate* TDebugSession::GetEvaluateDialog() {
  if (evaluate_dialog_) return evaluate_dialog_;
  auto* dialog = new TfrmDebugEvaluate(&window_);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  TMySQLDebugger* debugger = debugger_.get();
  // Each press asks for the current frame afresh: a traced callee's instance is gone once it
  // returns.
  dialog->OnEvaluate = [this, debugger](const QString& expression) {
    auto result = std::make_shared<TEvaluateResult>();
    const bool started = RunProbe(
        [debugger, result, text = expression.toStdString()] {
          debugger->Probe([&] {
            EvaluateForCurrentFrame(*debugger,
                                    [&](TDebugProcedure* evaluator, TCallStackItem* frame) {
                                      *result = EvaluateInFrame(evaluator, frame, text);
                                    });
          });
        },
        [this, result] {
          if (evaluate_dialog_)
            evaluate_dialog_->ShowEvaluation(FromStd(result->Text), result->Failed,
                                             result->IsVariable);
        });
    // When the probe did not start, no answer would come later, so the dialog is told at once, as
    // a failure.
    if (!started) evaluate_dialog_->ShowEvaluation(QString::fromLatin1(kNoRunningInstance), true, false);
  };
  dialog->OnModify = [this, debugger](const QString& name, const QString& value) {
    auto result = std::make_shared<TEvaluateResult>();
    const bool started = RunProbe(
        [debugger, result, name = name.toStdString(), value = value.toStdString()] {
          // Outside a run the value goes into the start frame: the next run starts with it.
          debugger->Probe([&] {
            EvaluateForCurrentFrame(*debugger,
                                    [&](TDebugProcedure* evaluator, TCallStackItem* frame) {
                                      *result = ModifyInFrame(evaluator, frame, name, value);
                                    });
          });
        },
        [this, result] {
          if (evaluate_dialog_)
            evaluate_dialog_->ShowModified(FromStd(result->Text), result->Failed);
          // The stored value shows where the variable does.
          RefreshWatches();
        });
    if (!started) evaluate_dialog_->ShowModified(QString::fromLatin1(kNoRunningInstance), true);
  };
  dialog->OnAddWatch = [this](const QString& expression) { AddWatch(expression); };
  evaluate_dialog_ = dialog;
  UpdateActions();
  return dialog;
}

// An empty expression just brings the dialog to the front; any other is evaluated right after it
// is shown.
void TDebugSession::ShowEvaluateDialog(const QString& expression) {
  TfrmDebugEvaluate* dialog = GetEvaluateDialog();
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  if (!expression.isEmpty()) dialog->EvaluateExpression(expression);
}

}  // namespace quelmo
