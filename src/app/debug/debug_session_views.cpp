// TDebugSession, its views' side: watches, the evaluate dialog, token hints and what the
// panels' double-clicks and check boxes ask for.
#include <QAction>
#include <QTabWidget>
#include <memory>

#include "app/debug/debug_evaluate_dialog.h"
#include "app/debug/debug_panels.h"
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
  return HasDebugView() && !running_ && current_frame_ != nullptr && debugger_->Executing &&
         !debugger_->IsFinished();
}

void TDebugSession::AddWatch(const QString& expression) {
  TfrmDebugSingleProcedureFrame* frame = current_frame_;
  if (frame == nullptr || running_) return;
  QString text = expression.trimmed();
  if (text.isEmpty()) text = frame->SelectedText();
  if (text.isEmpty()) {
    ShowEvaluateDialog();
    return;
  }
  frame->AddWatch(text.toStdString());
  ShowWatches();
  RefreshWatches();
}

void TDebugSession::RefreshWatches() {
  if (!CanEvaluate()) return;
  auto [work, show] = WatchJob();
  if (work) RunProbe(std::move(work), std::move(show));
}

std::pair<std::function<void()>, std::function<void()>> TDebugSession::WatchJob() {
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
      TDebugProcedure* running = RunningInstanceOf(InnermostFrameOf(*debugger, routine));
      for (const TCopy& copy : copies)
        values->emplace_back(copy.Id, WatchValueText(running, copy.Expression));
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
          debugger->Probe(
              [&] { *result = EvaluateInFrame(debugger->GetCurrentCallStackItem(), text); });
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
          debugger->Probe([&] {
            *result = ModifyInFrame(debugger->GetCurrentCallStackItem(), name, value);
          });
        },
        [this, result] {
          if (evaluate_dialog_) evaluate_dialog_->ShowModified(FromStd(result->Text), result->Failed);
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
  if (first_frame_ != nullptr) hints_of(*first_frame_);
  for (int i = 0; i < pages_.count(); ++i)
    if (auto* frame = qobject_cast<TfrmDebugSingleProcedureFrame*>(pages_.widget(i)))
      hints_of(*frame);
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
              for (const auto& routine : debugger_->OpenObjects)
                for (const auto& breakpoint : routine->Breakpoints)
                  if (breakpoint.get() == shown) return GoToLine(routine.get(), line, true);
            });
  }
  if (panels_.Variables != nullptr)
    connect(panels_.Variables, &TfrmDebugVariablesFrame::VariableActivated, this,
            [this](const QString& name) {
              if (CanEvaluate()) ShowEvaluateDialog(name);
            });
  if (panels_.CallStack != nullptr)
    connect(panels_.CallStack, &TfrmDebugCallStackFrame::FrameActivated, this,
            [this](const IDebugStackRoutine* routine, int line) {
              if (!running_) GoToLine(OpenRoutine(routine), line, false);
            });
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
