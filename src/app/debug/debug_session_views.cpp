// TDebugSession, its views' side: watches, the evaluate dialog, token hints and what the
// panels' double-clicks and check boxes ask for.
#include <QAction>
#include <QPointer>
#include <QTabWidget>
#include <memory>

#include "app/debug/debug_evaluate_dialog.h"
#include "app/debug/debug_panels.h"
#include "app/debug/debug_properties_dialogs.h"
#include "app/debug/debug_session.h"
#include "app/debug/debug_single_procedure_frame.h"
#include "app/debug/debugger_actions.h"
#include "debugger/debug_procedure.h"
#include "debugger/debug_routines.h"
#include "debugger/debug_watch_values.h"
#include "debugger/mysql/mysql_debugger.h"
#include "foundation/ascii_text.h"

namespace quelmo {
namespace {

QString FromStd(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

bool TDebugSession::CanEvaluate() const {
  // Outside a run the open routine answers, the user's session kept as it was.
  return HasDebugView() && !running_ && current_frame_ != nullptr &&
         debugger_->OuterProcedure != nullptr;
}

void TDebugSession::AddWatch(const QString& expression) {
  TfrmDebugSingleProcedureFrame* frame = current_frame_;
  if (frame == nullptr || running_) return;
  QString text = expression.trimmed();
  if (text.isEmpty()) text = frame->SelectedText();
  TDebugWatch watch;
  watch.Expression = text.toStdString();
  if (text.isEmpty()) {
    // Nothing to watch yet: the user writes the expression in the watch's own dialog.
    const QPointer<TfrmDebugSingleProcedureFrame> asked(frame);
    TfrmWatchProperties dialog(watch, &window_);
    if (!ShowInputDialog(dialog) || running_ || asked.isNull()) return;
    dialog.StoreInto(watch);
    if (watch.Expression.empty()) return;
  }
  TFrameWatch* added = frame->FindWatch(frame->AddWatch(watch.Expression));
  added->Watch.Enabled = watch.Enabled;
  ShowWatches();
  RefreshWatches();
}

void TDebugSession::RefreshWatches() {
  if (!CanEvaluate()) return;
  auto [work, show] = WatchJob();
  if (work) RunProbe(std::move(work), std::move(show));
}

void TDebugSession::AddVariable(TfrmDebugSingleProcedureFrame& frame, const QString& expression) {
  const std::string text = expression.trimmed().toStdString();
  if (text.empty() || running_) return;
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
        if (!target) return;
        if (result->Failed) {
          ShowError(FromStd(result->Text));
          return;
        }
        if (!target->AddVariable(text, result->Text))
          ShowError(QStringLiteral("\"%1\" is shown already.").arg(FromStd(text)));
        RefreshVariables();
      });
}

TDebugProcedure* TDebugSession::RoutineOfBreakpoint(const TBreakPointInfo* shown) const {
  for (const auto& routine : debugger_->OpenObjects)
    for (const auto& breakpoint : routine->Breakpoints)
      if (breakpoint.get() == shown) return routine.get();
  return nullptr;
}

void TDebugSession::EditBreakpointProperties(const TBreakPointInfo* shown) {
  TDebugProcedure* routine = running_ ? nullptr : RoutineOfBreakpoint(shown);
  if (routine == nullptr) return;
  TBreakPointInfo* breakpoint = routine->FindBreakpoint(shown->Line);
  TfrmBreakpointProperties dialog(
      ToQString(routine->RoutineName), *breakpoint,
      debugger_->SupportsFeature(TDebuggerFeature::BreakpointCondition),
      debugger_->SupportsFeature(TDebuggerFeature::PassCount), &window_);
  if (!ShowInputDialog(dialog) || running_) return;
  dialog.StoreInto(*breakpoint);
  // Reported as a change: the panel and the marks show it.
  debugger_->SetBreakpointEnabled(breakpoint, !breakpoint->Disabled);
}

void TDebugSession::EditWatch(int id) {
  TfrmDebugSingleProcedureFrame* frame = current_frame_;
  TFrameWatch* watch = frame != nullptr && !running_ ? frame->FindWatch(id) : nullptr;
  if (watch == nullptr) return;
  TfrmWatchProperties dialog(watch->Watch, &window_);
  if (!ShowInputDialog(dialog) || running_) return;
  // The frame may have lost the watch while the dialog was open.
  if ((watch = frame->FindWatch(id)) == nullptr) return;
  dialog.StoreInto(watch->Watch);
  ShowWatches();
  RefreshWatches();
}

std::vector<TfrmDebugSingleProcedureFrame*> TDebugSession::Frames() const {
  std::vector<TfrmDebugSingleProcedureFrame*> frames;
  if (first_frame_ != nullptr) frames.push_back(first_frame_);
  for (int i = 0; i < pages_.count(); ++i)
    if (auto* frame = qobject_cast<TfrmDebugSingleProcedureFrame*>(pages_.widget(i)))
      frames.push_back(frame);
  return frames;
}

void TDebugSession::ShowFrameVariables(TCallStackItem* item) {
  if (item == nullptr) {
    panels_.Variables->Clear();
    return;
  }
  std::vector<TVariableRow> rows = VariableRows(item->GetRuntimeVariables());
  if (TfrmDebugSingleProcedureFrame* frame = FindRoutineFrame(OpenRoutine(item->Procedure)))
    for (const TFrameWatch& added : frame->AddedVariables())
      rows.push_back({FromStd(added.Watch.Expression), QStringLiteral("expression"),
                      FromStd(added.Watch.ValueText), TDebugVariableKind::Local});
  panels_.Variables->SetVariables(rows);
}

std::pair<std::function<void()>, std::function<void()>> TDebugSession::AddedVariablesJob() {
  struct TCopy {
    QPointer<TfrmDebugSingleProcedureFrame> Frame;  // read on the GUI thread only
    const TDebugProcedure* Routine;
    int Id;
    std::string Expression;
  };
  auto copies = std::make_shared<std::vector<TCopy>>();
  for (TfrmDebugSingleProcedureFrame* frame : Frames())
    if (frame->GetRoutine() != nullptr)
      for (const TFrameWatch& added : frame->AddedVariables())
        copies->push_back({frame, frame->GetRoutine(), added.Id, added.Watch.Expression});
  if (copies->empty()) return {};
  auto values = std::make_shared<std::vector<std::string>>();
  TMySQLDebugger* debugger = debugger_.get();
  auto work = [debugger, copies, values] {
    debugger->Probe([&] {
      for (const TCopy& copy : *copies)
        EvaluateForRoutine(
            *debugger, copy.Routine, [&](TDebugProcedure* evaluator, TCallStackItem* frame) {
              values->push_back(EvaluateInFrame(evaluator, frame, copy.Expression).Text);
            });
    });
  };
  auto show = [this, copies, values] {
    for (std::size_t i = 0; i < copies->size() && i < values->size(); ++i)
      if (const TCopy& copy = (*copies)[i]; copy.Frame)
        copy.Frame->SetAddedVariableValue(copy.Id, (*values)[i]);
    RefreshVariables();
  };
  return {std::move(work), std::move(show)};
}

std::pair<std::function<void()>, std::function<void()>> TDebugSession::WatchJob() {
  auto [added_work, show_added] = AddedVariablesJob();
  auto [watch_work, show_watches] = ActiveTabWatchJob();
  if (!added_work) return {std::move(watch_work), std::move(show_watches)};
  if (!watch_work) return {std::move(added_work), std::move(show_added)};
  return {[first = std::move(watch_work), second = std::move(added_work)] {
            first();
            second();
          },
          [first = std::move(show_watches), second = std::move(show_added)] {
            first();
            second();
          }};
}

std::pair<std::function<void()>, std::function<void()>> TDebugSession::ActiveTabWatchJob() {
  TfrmDebugSingleProcedureFrame* frame = current_frame_;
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
  auto values = std::make_shared<std::vector<std::pair<int, std::string>>>();
  TMySQLDebugger* debugger = debugger_.get();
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
    ShowWatches();
  };
  return {std::move(work), std::move(show)};
}

void TDebugSession::ShowWatches() {
  if (panels_.Watches == nullptr) return;
  std::vector<TWatchRow> rows;
  if (current_frame_ != nullptr)
    for (const TFrameWatch& watch : current_frame_->Watches())
      rows.push_back({watch.Id, FromStd(watch.Watch.Expression), FromStd(watch.Watch.ValueText),
                      watch.Watch.Enabled});
  panels_.Watches->ShowWatches(std::move(rows));
}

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

void TDebugSession::ShowEvaluateDialog(const QString& expression) {
  TfrmDebugEvaluate* dialog = GetEvaluateDialog();
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  if (!expression.isEmpty()) dialog->EvaluateExpression(expression);
}

void TDebugSession::RefreshHints() {
  // Copies for the hints: the innermost running frame of each tab's routine.
  auto hints_of = [this](TfrmDebugSingleProcedureFrame& frame) {
    TCallStackItem* item =
        debugger_->Executing ? InnermostFrameOf(*debugger_, frame.GetRoutine()) : nullptr;
    std::vector<TVariableHint> hints;
    if (item != nullptr && item->RunningInstance != nullptr)
      for (const auto& variable : item->GetRuntimeVariables())
        hints.push_back({variable->Name, DebugVariableToDisplayText(*variable)});
    frame.SetVariableHints(item != nullptr, std::move(hints));
  };
  for (TfrmDebugSingleProcedureFrame* frame : Frames()) hints_of(*frame);
}

TDebugProcedure* TDebugSession::OpenRoutine(const void* routine) const {
  for (const auto& open : debugger_->OpenObjects)
    if (static_cast<const void*>(open.get()) == routine ||
        static_cast<const IDebugStackRoutine*>(open.get()) == routine)
      return open.get();
  return nullptr;
}

void TDebugSession::GoToLine(TDebugProcedure* routine, int line, bool select) {
  if (routine == nullptr || line < 0) return;
  ActivateRoutineTab(routine);
  if (current_frame_ == nullptr) return;
  if (select)
    current_frame_->SelectLine(line, true);
  else
    current_frame_->ShowLine(line);
}

void TDebugSession::ConnectPanels() {
  if (panels_.Breakpoints != nullptr) {
    connect(panels_.Breakpoints, &TfrmDebugBreakpointsFrame::EnabledToggled, this,
            [this](const TBreakPointInfo* shown, bool enabled) {
              // Only a breakpoint the debugger still has: the row is a copy.
              if (!running_)
                for (TBreakPointInfo* breakpoint : debugger_->GetBreakpoints())
                  if (breakpoint == shown) debugger_->SetBreakpointEnabled(breakpoint, enabled);
              RefreshBreakpoints();
            });
    connect(panels_.Breakpoints, &TfrmDebugBreakpointsFrame::BreakpointActivated, this,
            [this](const TBreakPointInfo* shown, int line) {
              GoToLine(RoutineOfBreakpoint(shown), line, true);
            });
    connect(panels_.Breakpoints, &TfrmDebugBreakpointsFrame::PropertiesAsked, this,
            &TDebugSession::EditBreakpointProperties);
    connect(panels_.Breakpoints, &TfrmDebugBreakpointsFrame::DeleteAsked, this,
            [this](const TBreakPointInfo* shown) {
              TDebugProcedure* routine = running_ ? nullptr : RoutineOfBreakpoint(shown);
              if (routine != nullptr)
                debugger_->DeleteBreakpoint(routine->FindBreakpoint(shown->Line));
              RefreshBreakpoints();
            });
    connect(panels_.Breakpoints, &TfrmDebugBreakpointsFrame::AllDeleted, this, [this] {
      if (!running_) debugger_->DeleteAllBreakpoints();
      RefreshBreakpoints();
    });
    connect(panels_.Breakpoints, &TfrmDebugBreakpointsFrame::AllEnabled, this,
            [this](bool enabled) {
              if (!running_)
                for (TBreakPointInfo* breakpoint : debugger_->GetBreakpoints())
                  debugger_->SetBreakpointEnabled(breakpoint, enabled);
              RefreshBreakpoints();
            });
  }
  if (panels_.Variables != nullptr)
    connect(panels_.Variables, &TfrmDebugVariablesFrame::VariableActivated, this,
            [this](const QString& name) {
              if (CanEvaluate()) ShowEvaluateDialog(name);
            });
  if (panels_.CallStack != nullptr) {
    connect(panels_.CallStack, &TfrmDebugCallStackFrame::FrameActivated, this,
            [this](const IDebugStackRoutine* routine, int line) {
              if (!running_) GoToLine(OpenRoutine(routine), line, false);
            });
    // The rows are of the stack as it stands: nothing changes it while no command runs.
    connect(panels_.CallStack, &TfrmDebugCallStackFrame::FrameSelected, this, [this](int row) {
      if (running_ || !debugger_->Executing || row >= debugger_->CallStack.Count()) return;
      try {
        ShowFrameVariables(&debugger_->CallStack[row]);
      } catch (const std::exception&) {
        panels_.Variables->Clear();  // a frame without variables of its own
      }
    });
  }
  if (panels_.Messages != nullptr)
    connect(panels_.Messages, &TfrmDebugMessagesFrame::MessageActivated, this,
            [this](const void* routine, int line) {
              if (!running_) GoToLine(OpenRoutine(routine), line, true);
            });
  if (panels_.Watches == nullptr) return;
  panels_.Watches->SetAddWatchAction(actions_.Get(QStringLiteral("aDebugAddWatch")));
  auto change = [this](const std::function<void(TfrmDebugSingleProcedureFrame&)>& edit) {
    if (current_frame_ == nullptr || running_) return;
    edit(*current_frame_);
    ShowWatches();
    RefreshWatches();
  };
  connect(panels_.Watches, &TfrmDebugWatchesFrame::WatchEnabledToggled, this,
          [change](int id, bool enabled) {
            change([id, enabled](TfrmDebugSingleProcedureFrame& frame) {
              if (TFrameWatch* watch = frame.FindWatch(id)) watch->Watch.Enabled = enabled;
            });
          });
  connect(panels_.Watches, &TfrmDebugWatchesFrame::WatchEditAsked, this, &TDebugSession::EditWatch);
  connect(panels_.Watches, &TfrmDebugWatchesFrame::WatchDeleted, this, [change](int id) {
    change([id](TfrmDebugSingleProcedureFrame& frame) { frame.RemoveWatch(id); });
  });
  connect(panels_.Watches, &TfrmDebugWatchesFrame::AllWatchesDeleted, this, [change] {
    change([](TfrmDebugSingleProcedureFrame& frame) { frame.RemoveAllWatches(); });
  });
  connect(panels_.Watches, &TfrmDebugWatchesFrame::AllWatchesEnabled, this,
          [change](bool enabled) {
            change([enabled](TfrmDebugSingleProcedureFrame& frame) {
              for (const TFrameWatch& watch : frame.Watches())
                frame.FindWatch(watch.Id)->Watch.Enabled = enabled;
            });
          });
}

}  // namespace quelmo
