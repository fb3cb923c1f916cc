#include "app/debug/debug_session.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMainWindow>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include "app/base/gui_call_queue.h"
#include "app/base/gui_worker.h"
#include "app/base/memory_shortage.h"
#include "app/debug/debug_error_text.h"
#include "app/debug/debug_evaluate_dialog.h"
#include "app/debug/debug_panels.h"
#include "app/debug/debug_single_procedure_frame.h"
#include "app/debug/debug_start_values.h"
#include "app/debug/debugger_actions.h"
#include "app/dialogs/message_window.h"
#include "app/dialogs/wait_dialog.h"
#include "app/editor/param_values_cache.h"
#include "db/connection.h"
#include "db/db_errors.h"
#include "db/transaction.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_routines.h"
#include "debugger/mysql/mysql_debugger.h"
#include "foundation/assertion.h"
#include "schema/interface_list.h"
#include "schema/schema_container_interfaces.h"
#include "schema/schema_interfaces.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {

namespace {

// A statement that still runs this long after a Pause (a stepped-over CALL the server runs for
// long) is cancelled, so the pause takes effect.
constexpr int kPauseCancelMs = 300;

// Each window action and the command whose acceptance enables it.
struct TActionCommand {
  const char* Name;
  TRunCommand Command;
};
constexpr TActionCommand kActionCommands[] = {
    {"aDebugRun", TRunCommand::Step},
    {"aDebugRunToCursor", TRunCommand::Step},
    {"aDebugStepOver", TRunCommand::Step},
    {"aDebugTraceInto", TRunCommand::Step},
    {"aDebugStepOut", TRunCommand::Step},
    {"aDebugShowExecutionPoint", TRunCommand::Browse},
    {"aDebugToggleBreakpoint", TRunCommand::Browse},
    {"aDebugReset", TRunCommand::Reset},
    {"aDebugStop", TRunCommand::Stop},
    // Pause shares F9 with Run: only one of them is enabled at a time.
    {"aDebugPause", TRunCommand::Pause},
    {"aCommit", TRunCommand::EndTransaction},
    {"aRollback", TRunCommand::EndTransaction},
    {"aOpen", TRunCommand::Open},
    {"aDebugEvaluate", TRunCommand::Evaluate},
    {"aDebugAddWatch", TRunCommand::Evaluate},
};

}  // namespace

TDebugSession::TDebugSession(QMainWindow& window, TDebuggerActions& actions, QTabWidget& pages,
                             QWidget& first_page, TDebugPanelSet panels)
    : QObject(&window),
      window_(window),
      actions_(actions),
      debugger_(std::make_unique<TMySQLDebugger>()),
      param_history_(std::make_unique<TParamValuesCache>()),
      gui_calls_(std::make_unique<TGuiCallQueue>()) {
  presenter_ = std::make_unique<TDebugSessionPresenter>(*this, *debugger_, actions, pages,
                                                        first_page, panels);
  start_values_ = std::make_unique<TDebugStartValues>(
      window_, *debugger_, *param_history_,
      [this](std::function<void()> store, std::function<void(std::exception_ptr)> done) {
        // Asked only between the start's own jobs, so the worker is free.
        if (!StartOnWorker(TCommand::Values, std::move(store), done, TRunWork::Command))
          done(std::make_exception_ptr(
              EAssertionFailed("Assertion failure: the debugger is busy.")));
      });
  Ask = [this](const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    return AskInDialog(text, type, buttons);
  };
  Notify = [](const QString& text, TMsgDlgType type) { ShowMessageDSA(text, type); };
  NotifyStartFailure = [](const QString& text) { ShowMessageWindow(text, 2); };
  ChooseObjects = [](const TObjectList& available, TObjectList& selected) {
    return SelectObjects(available, selected);
  };
  ShowInputDialog = [](QWidget& dialog) {
    return static_cast<QDialog&>(dialog).exec() == QDialog::Accepted;
  };
  UpdateActions();
}

void TDebugSession::Post(std::function<void()> call) {
  // A job's events: the worker is there while the job runs.
  if (worker_ != nullptr) worker_->PostToGui(std::move(call));
}

IXNR_Schema* TDebugSession::Schema() const {
  return debugged_object_ != nullptr ? debugged_object_->GetSchema() : nullptr;
}

bool TDebugSession::CommandReturned() const {
  return worker_ == nullptr || worker_->Returned(job_);
}

TModalResult TDebugSession::AskInDialog(const QString& text, TMsgDlgType type,
                                        TMsgDlgButtons buttons) {
  return MessageDlgDSA(text, type, buttons, 0, mrNone, ask_captions_);
}

bool TDebugSession::RunUnderWay() const {
  // Only the GUI thread's state while work runs: the debugger is the worker's.
  return IsRunning() || (debugger_->Executing && !debugger_->IsFinished());
}

void TDebugSession::StartDebugObject(IXNR_SchemaObject* object) {
  if (object == nullptr || IsRunning()) return;
  if (HasDebugView()) {
    if (!ConfirmEnd(QStringLiteral("Do you want to stop debugging the current routine?"))) return;
    CloseDebugView();
    if (HasDebugView()) return;
  }
  if (Ask(QStringLiteral("Do you want to debug \"%1\"?").arg(ToQString(object->GetName())),
          mtConfirmation, {mbYes, mbNo}) != mrYes)
    return;
  IXNR_Schema* schema = object->GetSchema();
  TXNR_Connection* connection = schema != nullptr ? schema->GetConnection() : nullptr;
  if (connection == nullptr) {
    ShowError(QStringLiteral("The routine's database is not connected."));
    return;
  }
  debugged_object_ = object;
  transaction_ = connection->CreateTransaction();
  worker_ = std::make_unique<TGuiWorker>(*connection, *gui_calls_);
  controller_.OpenView();
  presenter_->ShowFirstFrame(*object);
  Start(object);
}

bool TDebugSession::OpensAsAdditional(IXNR_SchemaObject* object) const {
  const bool routine = dynamic_cast<IXNR_StoredProcedure*>(object) != nullptr ||
                       dynamic_cast<IXNR_StoredFunction*>(object) != nullptr;
  return routine && controller_.Phase() != TRunPhase::Unparsable &&
         object->GetSchema() != nullptr &&
         IsDebuggingConnection(object->GetSchema()->GetConnection());
}

void TDebugSession::OpenAdditionalRoutine(IXNR_SchemaObject* object) {
  if (IsRunning() || !OpensAsAdditional(object)) return;
  OpenRoutines({object});
}

void TDebugSession::OpenAdditionalRoutines() {
  IXNR_Schema* schema = Schema();
  if (IsRunning() || !HasDebugView() || schema == nullptr) return;
  auto available = std::make_shared<TObjectList>();
  // The schemas and their lists may be read from the server now: on the worker.
  StartOnWorker(
      TCommand::Open,
      [schema, available] {
        const std::shared_ptr<IXNR_Database> database = schema->GetDatabase();
        IXNR_SchemaOptions* options = schema->GetSchemaOptions();
        if (database == nullptr || options == nullptr) return;
        for (TXNR_ObjectType type :
             {TXNR_ObjectType::Procedure, TXNR_ObjectType::Function, TXNR_ObjectType::Module}) {
          if (type != TXNR_ObjectType::Procedure && !options->SupportsObjectType(type)) continue;
          // The list views objects that their schemas own.
          const std::unique_ptr<TXNR_InterfaceList> objects = database->GetAllSchemaObjects(type);
          for (int i = 0; i < objects->Count(); ++i) available->push_back(objects->GetItem(i));
        }
      },
      [this, available](std::exception_ptr) {
        TObjectList selected;
        if (!ChooseObjects(*available, selected)) return;
        std::vector<IXNR_SchemaObject*> chosen;
        for (IXNR_BaseInterface* object : selected) {
          auto* routine = dynamic_cast<IXNR_SchemaObject*>(object);
          if (routine != nullptr && OpensAsAdditional(routine)) chosen.push_back(routine);
        }
        OpenRoutines(std::move(chosen));
      },
      TRunWork::Command);
}

void TDebugSession::OpenRoutines(std::vector<IXNR_SchemaObject*> objects) {
  if (objects.empty()) return;
  struct TOpened {
    TDebugProcedure* routine = nullptr;
    bool was_open = false;
    std::exception_ptr error;
  };
  auto opened = std::make_shared<std::vector<TOpened>>();
  TMySQLDebugger* debugger = debugger_.get();
  // Each text is read (SHOW CREATE) and parsed on the worker.
  StartOnWorker(
      TCommand::Open,
      [debugger, objects = std::move(objects), opened] {
        for (IXNR_SchemaObject* object : objects) {
          TOpened result;
          try {
            result.routine = debugger->OpenObject(object);
          } catch (const EDebuggerObjectAlreadyOpenError& open) {
            result.routine = open.Procedure;
            result.was_open = true;
          } catch (const std::exception&) {
            result.error = std::current_exception();
          }
          opened->push_back(result);
        }
      },
      [this, opened](std::exception_ptr) {
        for (const TOpened& result : *opened) {
          if (result.error) {
            ShowError(ErrorText(result.error));
            continue;
          }
          if (!result.was_open) presenter_->CreateRoutineTab(result.routine);
          presenter_->ActivateRoutineTab(result.routine);
        }
        presenter_->RefreshBreakpoints();
      },
      TRunWork::Command);
}

void TDebugSession::Start(IXNR_SchemaObject* object) {
  // The routine's text is read (SHOW CREATE) and parsed on the worker: a server that stops
  // answering holds the worker, never the window, and closing cuts it off as it cuts off a run.
  ShowWaitDialog({}, QStringLiteral("Initializing debugger..."));
  TMySQLDebugger* debugger = debugger_.get();
  TXNR_Transaction* transaction = transaction_.get();
  StartOnWorker(
      TCommand::Prepare,
      [debugger, transaction, object] {
        if (auto* trigger = dynamic_cast<IXNR_Trigger*>(object))
          debugger->SetDebuggedTrigger(trigger);
        else
          debugger->SetDebuggedRoutine(object);
        debugger->Transaction = transaction;
        debugger->PrepareInternals();
      },
      [this, object](std::exception_ptr) { ContinueStart(object); }, TRunWork::Command);
}

void TDebugSession::ContinueStart(IXNR_SchemaObject* object) {
  TfrmDebugSingleProcedureFrame* first = presenter_->FirstFrame();
  try {
    presenter_->LoadFrame(*first, *debugger_->OuterProcedure);
  } catch (const std::exception&) {
    ServerFailed(std::current_exception(), TFailed::Start);
    emit CommandSettled();
    return;
  }
  if (first->HasParseErrors()) {
    controller_.Settle(TRunPhase::Unparsable);
    UpdateActions();
    Notify(QStringLiteral("Parser found errors, this routine cannot be debugged."), mtError);
    emit CommandSettled();
    return;
  }
  start_values_->Take(*object, ShowInputDialog, [this](std::exception_ptr error) {
    if (!error) {
      RunCommand(TCommand::Start);
      return;
    }
    ServerFailed(error, TFailed::Start);
    emit CommandSettled();
  });
}

bool TDebugSession::RestartIfIdle(TCommand command) {
  // Not started (after a reset) or finished normally: the command starts it again. A step,
  // and any command after a finish, stops at the first statement; after a reset a run goes on
  // as any run does.
  if (debugger_->Executing && !debugger_->IsFinished()) return false;
  const bool runs =
      !debugger_->Executing && (command == TCommand::Run || command == TCommand::RunToCursor ||
                                command == TCommand::StepOut);
  RunCommand(TCommand::Restart, runs ? std::optional<TCommand>(command) : std::nullopt);
  return true;
}

void TDebugSession::Step(TCommand command) {
  if (!controller_.Allows(TRunCommand::Step)) return;
  if (!RestartIfIdle(command)) RunCommand(command);
}

void TDebugSession::StepOver() {
  Step(TCommand::StepOver);
}
void TDebugSession::TraceInto() {
  Step(TCommand::TraceInto);
}
void TDebugSession::StepOut() {
  Step(TCommand::StepOut);
}
void TDebugSession::Run() {
  Step(TCommand::Run);
}
void TDebugSession::RunToCursor() {
  Step(TCommand::RunToCursor);
}

void TDebugSession::Pause() {
  if (!controller_.Allows(TRunCommand::Pause)) return;
  debugger_->Pause();
  TXNR_Connection* connection = transaction_->GetConnection();
  if (connection == nullptr) return;
  const std::uint64_t statement = connection->RunningStatementId();
  if (statement == 0) return;
  const TJobId job = job_;
  QTimer::singleShot(kPauseCancelMs, this, [this, connection, statement, job] {
    // Only that statement of that job: the run stops before its next one by itself.
    if (job_ != job || controller_.Work() != TRunWork::Command) return;
    // A failure leaves the pause standing; a refusal of the server's is told at once, since
    // the statement then runs on until it ends by itself.
    worker_->Cancel(
        job, [connection, statement] { connection->CancelStatement(statement); },
        [this, job](std::exception_ptr error) {
          if (job_ != job || !IsKillRefused(error)) return;
          Notify(RefusedInterruptText(ErrorText(error)) +
                     QStringLiteral("\n\nThe run stops before its next statement once this one "
                                    "ends. Reset or Stop end the run now: the connection to the "
                                    "server is cut off."),
                 mtWarning);
        });
  });
}

void TDebugSession::BeginRun(TCommand command) {
  // The server keeps a finished, uncommitted run's transaction open for the next run.
  continues_finished_run_ = command == TCommand::Restart && CanCommit();
  finished_reported_ = false;
  controller_.SetTransaction(TOpenTransaction::None);
}

std::function<void()> TDebugSession::CommandWork(TCommand command) {
  TMySQLDebugger* debugger = debugger_.get();
  switch (command) {
    case TCommand::Start:
    case TCommand::Restart:
      return [debugger] { debugger->ResetExecute(); };
    case TCommand::Probe:
    case TCommand::Editor:
    case TCommand::Prepare:
    case TCommand::Values:
    case TCommand::Open:
      break;  // they bring their own work
    case TCommand::StepOver:
      return [debugger] { debugger->StepOver(); };
    case TCommand::TraceInto:
      return [debugger] { debugger->TraceInto(); };
    case TCommand::Run:
      return [debugger] { debugger->Run(kRunToEnd); };
    case TCommand::StepOut:
      return [debugger] { debugger->Run(kRunStepOut); };
    case TCommand::RunToCursor: {
      // The active tab's routine at its caret line.
      TfrmDebugSingleProcedureFrame* frame = CurrentFrame();
      TDebugProcedure* routine = frame != nullptr ? frame->GetRoutine() : nullptr;
      const int line = frame != nullptr ? frame->CaretLine() : 0;
      return [debugger, routine, line] {
        if (routine != nullptr)
          debugger->RunToLine(routine, line);
        else
          debugger->Run(line);
      };
    }
  }
  return {};
}

void TDebugSession::RunCommand(TCommand command, std::optional<TCommand> then) {
  if (IsRunning() || !HasDebugView()) return;
  if (command == TCommand::Start || command == TCommand::Restart) BeginRun(command);
  std::function<void()> work = CommandWork(command);
  if (then) {
    work = [first = std::move(work), next = CommandWork(*then)] {
      first();
      next();
    };
  }
  // The active tab's watches are evaluated by the same job, after the command.
  auto [watch_work, show_watches] = WatchJob();
  if (watch_work) {
    work = [command_work = std::move(work), watch_work = std::move(watch_work)] {
      command_work();
      watch_work();
    };
  }
  presenter_->ClearExecutionPoint();
  StartOnWorker(
      command, std::move(work),
      [show_watches = std::move(show_watches)](std::exception_ptr error) {
        if (!error && show_watches) show_watches();
      },
      TRunWork::Command);
}

bool TDebugSession::RunProbe(std::function<void()> work, std::function<void()> done) {
  if (!CanEvaluate()) return false;
  return StartOnWorker(
      TCommand::Probe, std::move(work),
      [done = std::move(done)](std::exception_ptr error) {
        if (!error && done) done();
      },
      TRunWork::Command);
}

bool TDebugSession::StartOnWorker(TCommand command, std::function<void()> work,
                                  std::function<void(std::exception_ptr)> done, TRunWork kind) {
  if (IsRunning() || !HasDebugView()) return false;
  controller_.BeginWork(kind);
  UpdateActions();
  QApplication::setOverrideCursor(Qt::BusyCursor);
  // An editor's statement is no command of the debugger: its pause would stop the next one.
  std::function<void()> interrupt;
  if (kind != TRunWork::Editor) interrupt = [debugger = debugger_.get()] { debugger->Interrupt(); };
  job_ = worker_->Post(
      std::move(work),
      [this, command, done = std::move(done)](const TJobEnd& end) {
        // An interrupted job is collected by whoever waits for it.
        if (controller_.Work() != TRunWork::Interrupting) CommandDone(command, end.Error, done);
      },
      std::move(interrupt));
  return true;
}

TRunPhase TDebugSession::RunPhase() const {
  if (debugger_->IsBroken()) return TRunPhase::Broken;
  if (!debugger_->Executing) return TRunPhase::Ready;
  return debugger_->IsFinished() ? TRunPhase::Finished : TRunPhase::Paused;
}

void TDebugSession::SettleWork(TCommand command) {
  const TRunPhase phase = controller_.Phase();
  // The start keeps its phase until its own command has run; a refused routine keeps it.
  if ((phase == TRunPhase::Preparing && command != TCommand::Start) ||
      phase == TRunPhase::Unparsable)
    controller_.EndWork();
  else
    // A run's phase is the debugger's after any work: a failed evaluation can break it.
    controller_.Settle(RunPhase());
}

void TDebugSession::CommandDone(TCommand command, const std::exception_ptr& error,
                                const std::function<void(std::exception_ptr)>& done) {
  job_ = 0;
  QApplication::restoreOverrideCursor();
  SettleWork(command);
  if (command == TCommand::Editor) {
    EditorJobDone(error);
    UpdateActions();
    emit CommandSettled();
    return;
  }
  if (command == TCommand::Prepare) HideWaitDialog();
  // The start values show a refused value in their dialog; they settle the start themselves.
  if (command == TCommand::Values) {
    UpdateActions();
    if (done) done(error);
    return;
  }
  if (error) {
    const bool starting = command == TCommand::Start || command == TCommand::Prepare;
    if (!starting && IsMemoryShortage(error))
      MemoryRanOut(command);
    else
      ServerFailed(error, starting ? TFailed::Start : TFailed::Command);
    if (starting || !HasDebugView()) {
      emit CommandSettled();
      return;
    }
  }
  switch (command) {
    case TCommand::Prepare:
      // The start goes on (its dialogs, then the Start command), and says when it has settled.
      if (done) done(nullptr);
      return;
    case TCommand::Open:
      UpdateActions();
      if (!error && done) done(nullptr);
      // What follows may read on (the chosen routines after the list): settled once it has.
      if (!IsRunning()) emit CommandSettled();
      return;
    case TCommand::Probe:
      // Nothing of the run moved: the views stay, values of variables may have changed. What
      // follows may start the next evaluation (Modify evaluates again).
      presenter_->RefreshVariables();
      UpdateActions();
      if (!error && done) done(nullptr);
      emit CommandSettled();
      return;
    default:
      break;
  }
  // The execution point shows in its routine's tab, whichever tab the user looked at.
  if (debugger_->Executing) presenter_->ActivateRoutineTab(debugger_->CurrentProcedure);
  if (!error && done) done(nullptr);
  presenter_->RefreshViews();
  if (!error) ReportRoutineEnd();
  UpdateActions();
  emit CommandSettled();
}

void TDebugSession::ShowExecutionPoint() {
  if (!controller_.Allows(TRunCommand::Browse)) return;
  presenter_->ActivateRoutineTab(debugger_->CurrentProcedure);
  presenter_->RefreshViews();
}

void TDebugSession::ToggleBreakpoint() {
  TfrmDebugSingleProcedureFrame* frame = CurrentFrame();
  if (IsRunning() || frame == nullptr || frame->GetRoutine() == nullptr) return;
  try {
    debugger_->ToggleBreakpoint(frame->GetRoutine(), frame->CaretLine());
  } catch (const std::exception&) {
    ShowError(ErrorText(std::current_exception()));
  }
  presenter_->RefreshBreakpoints();
}

bool TDebugSession::WaitIdle(int timeout_ms) {
  QDeadlineTimer deadline(timeout_ms);
  while (IsRunning() && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (IsRunning()) QThread::msleep(1);
  }
  return !IsRunning();
}

void TDebugSession::ShowError(const QString& text) {
  Notify(text, mtError);
}

void TDebugSession::UpdateActions() {
  const TRunState& state = controller_.State();
  for (const TActionCommand& action : kActionCommands) {
    const bool enabled = action.Command == TRunCommand::Evaluate
                             ? CanEvaluate()
                             : TRunController::Allows(state, action.Command);
    actions_.Get(QLatin1String(action.Name))->setEnabled(enabled);
  }
  if (evaluate_dialog_) evaluate_dialog_->SetAvailable(CanEvaluate());
  emit StateChanged();
}

}  // namespace quelmo
