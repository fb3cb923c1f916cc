// TDebugSession: how a run and a view end: the questions before, the interrupt of the work
// under way, the transaction's end on the worker within the answer limit, and the one place
// that decides what a lost connection means.
#include <QApplication>
#include <future>

#include "app/base/gui_call_queue.h"
#include "app/base/gui_worker.h"
#include "app/base/memory_shortage.h"
#include "app/debug/debug_error_text.h"
#include "app/debug/debug_panels.h"
#include "app/debug/debug_session.h"
#include "app/debug/debug_start_values.h"
#include "app/dialogs/wait_dialog.h"
#include "app/editor/param_values_cache.h"
#include "db/connection.h"
#include "db/db_errors.h"
#include "db/transaction.h"
#include "debugger/debug_routines.h"
#include "debugger/mysql/mysql_debugger.h"

namespace quelmo {

namespace {

// How long Reset, Stop, a disconnect or the close wait for an interrupted command, the
// interrupt's own time (its connection to the server) included.
constexpr int kGiveUpMs = 5000;

const QString kStartFailed = QStringLiteral(
    "An error occurred during starting the debugger, debugging cannot continue. The error "
    "was:\n");

const QString kLostConnectionNotice = QStringLiteral(
    "\n\nThe connection to the server was lost: the server rolled the debugging transaction back.");
// A commit whose answer never came may have been carried out before the link went.
const QString kCommitUnknownNotice = QStringLiteral(
    "\n\nThe connection to the server was lost during the commit: whether the server committed "
    "the debugging transaction is not known.");

}  // namespace

TDebugSession::~TDebugSession() {
  if (worker_ == nullptr) return;
  // Going away, the window with it: nothing may run the event loop now, so the waits block,
  // bounded. A job that does not end in time is cut off.
  TConnectionWorker& worker = worker_->Worker();
  if (job_ != 0) {
    worker.Cancel(job_);
    if (!worker.WaitIdle(std::chrono::milliseconds(kGiveUpMs))) {
      try {
        worker.Connection().AbortConnection();
      } catch (...) {
        // Waited for below as it is.
      }
    }
  }
  worker_->NewGeneration();
  TXNR_Connection* connection = transaction_->GetConnection();
  const std::chrono::milliseconds limit = answer_limit_;
  std::future<void> ended = worker.Submit([this, connection, limit] {
    auto end = [this] {
      try {
        if (debugger_->Executing) debugger_->AbortExecute();
        debugger_->StopDebugger();
      } catch (...) {
      }
      transaction_->RollbackIfConnected();
    };
    if (connection != nullptr)
      connection->RunWithinLimit(limit, end);
    else
      end();
  });
  try {
    ended.get();
  } catch (...) {
    // Nothing is left to tell it to.
  }
  worker_.reset();
}

bool TDebugSession::ConfirmEnd(const QString& question) {
  if (!HasDebugView()) return true;
  if (CanEndDebugView && !CanEndDebugView()) return false;
  return ConfirmRunEnd(question);
}

bool TDebugSession::ConfirmRunEnd(const QString& question) {
  if (!HasDebugView()) return true;
  if (CanCommit()) {
    const TOpenTransaction kind = controller_.State().Transaction;
    const QString open = kind == TOpenTransaction::Editor
                             ? QStringLiteral(
                                   "\n\nThe SQL editor's work left the transaction "
                                   "open: Commit keeps its changes, Roll Back undoes "
                                   "them.")
                         : kind == TOpenTransaction::BrokenRun
                             ? QStringLiteral(
                                   "\n\nThe run stopped for want of memory and its "
                                   "transaction is still open: Commit keeps its changes, "
                                   "Roll Back undoes them.")
                             : QStringLiteral(
                                   "\n\nThe run finished and its transaction is still "
                                   "open: Commit keeps its changes, Roll Back undoes "
                                   "them.");
    const TModalResult answer = AskCommitOrRollBack(question + open);
    if (answer == mrYes) {
      Commit();
      return !CanCommit();  // a failed commit keeps the view
    }
    return answer == mrNo;
  }
  QString text = question;
  if (RunUnderWay()) {
    text += continues_finished_run_
                ? QStringLiteral(
                      "\n\nThe changes of the run are rolled back, and those of the "
                      "finished run before it, which were not committed.")
                : QStringLiteral("\n\nThe changes of the run are rolled back.");
  }
  // No keeps debugging, as Cancel would: two answers are enough.
  return Ask(text, mtWarning, {mbYes, mbNo}) == mrYes;
}

TModalResult TDebugSession::AskCommitOrRollBack(const QString& text) {
  // The answers keep the Yes and No results under captions that say what they do.
  struct TCaptions {
    std::map<TModalResult, QString>& captions;
    ~TCaptions() { captions.clear(); }
  } scope{ask_captions_};
  ask_captions_ = {{mrYes, QStringLiteral("Commit")}, {mrNo, QStringLiteral("Roll Back")}};
  return Ask(text, mtWarning, {mbYes, mbNo, mbCancel});
}

bool TDebugSession::ServerFailed(const std::exception_ptr& error, TFailed failed,
                                 const QString& before, TXNR_Connection* closed) {
  QString text = before + ErrorText(error);
  // After the view has closed the connection tells whether the link went on the way (a server
  // that stopped answering had it cut off).
  const bool lost = failed == TFailed::ViewClosed ? closed != nullptr && closed->IsLost()
                                                  : IsLostConnection(error);
  if (lost) {
    // The server ended the session and rolled back: nothing is left to commit.
    controller_.SetTransaction(TOpenTransaction::None);
    text += failed == TFailed::Commit ? kCommitUnknownNotice : kLostConnectionNotice;
  }
  switch (failed) {
    case TFailed::Editor:
      // The SQL editor tells its own error; the view stays until the next command finds the
      // connection gone.
      return lost;
    case TFailed::ViewClosed:
      // The registration is let go as after a run that lost it.
      if (lost && OnConnectionLost) OnConnectionLost(closed);
      ShowError(text);
      return lost;
    default:
      break;
  }
  if (failed == TFailed::Start) text = kStartFailed + text;
  if (lost && EndLostRun(text)) return lost;
  if (failed == TFailed::Start) {
    NotifyStartFailure(text);
    // Nothing of the start stays behind: a later start finds a clean debugger.
    CloseDebugView();
    return lost;
  }
  ShowError(text);
  return lost;
}

void TDebugSession::MemoryRanOut(TCommand command) {
  QString what;
  switch (command) {
    case TCommand::StepOver:
      what = QStringLiteral("step over the statement");
      break;
    case TCommand::TraceInto:
      what = QStringLiteral("trace into the statement");
      break;
    case TCommand::StepOut:
      what = QStringLiteral("step out of the routine");
      break;
    case TCommand::RunToCursor:
      what = QStringLiteral("run to the cursor");
      break;
    case TCommand::Probe:
      what = QStringLiteral("evaluate the expression");
      break;
    case TCommand::Open:
      what = QStringLiteral("open the routines");
      break;
    default:
      what = QStringLiteral("run the routine");
      break;
  }
  QString text = NotEnoughMemoryText(what);
  if (controller_.Phase() == TRunPhase::Broken) {
    // What the client could not hold may be needed further on, so the run stops; the server
    // ran the statement to its end and the transaction holds what the run did so far.
    controller_.SetTransaction(TOpenTransaction::BrokenRun);
    text += QStringLiteral(
        "\n\nThe run cannot go on. Its transaction is still open: Commit keeps its changes, "
        "Roll Back undoes them; Reset or Stop end the run.");
  }
  ShowError(text);
}

bool TDebugSession::EndLostRun(const QString& report) {
  if (!OnConnectionLost || !HasDebugView()) return false;
  TXNR_Connection* connection = transaction_->GetConnection();
  // Nothing of the run is left to keep: the server ended the session and rolled back.
  CloseDebugView();
  if (HasDebugView()) return false;
  OnConnectionLost(connection);
  ShowError(report);
  return true;
}

bool TDebugSession::EndOnLostConnection(const QString& report) {
  if (IsRunning() || !HasDebugView()) return false;
  controller_.SetTransaction(TOpenTransaction::None);
  return EndLostRun(report);
}

QString TDebugSession::RoutineKind() const {
  const TDebugProcedure* routine = debugger_->OuterProcedure;
  switch (routine != nullptr ? routine->RoutineObjectType() : TXNR_ObjectType::Procedure) {
    case TXNR_ObjectType::Function:
      return QStringLiteral("Function");
    case TXNR_ObjectType::Trigger:
      return QStringLiteral("Trigger");
    default:
      return QStringLiteral("Procedure");
  }
}

void TDebugSession::ReportRoutineEnd() {
  if (!debugger_->Executing || !debugger_->IsFinished() || finished_reported_) return;
  finished_reported_ = true;
  if (debugger_->ExceptionPending()) {
    controller_.SetTransaction(TOpenTransaction::None);
    // A server that does not answer the rollback has the link cut: it rolls back by itself.
    const std::exception_ptr cut =
        WithinAnswerLimit([this] { transaction_->RollbackIfConnected(); });
    const TExceptionInfo info = debugger_->GetExceptionInfo();
    const QString message = NumberedError(ToQString(info.ErrorCode), info.SQLState, info.Message);
    Notify(QStringLiteral("%1 was aborted because of an exception, changes have been rolled "
                          "back.\n\nException message:\n")
                   .arg(RoutineKind()) +
               message,
           mtWarning);
    if (cut) ServerFailed(cut, TFailed::TransactionEnd);
    return;
  }
  controller_.SetTransaction(TOpenTransaction::FinishedRun);
  QString text = QStringLiteral("%1 Finished").arg(RoutineKind());
  if (TDebugProcedure* outermost = debugger_->OutermostInstance()) {
    const TResultRow outputs = RoutineOutputRow(*outermost);
    for (const auto& [name, value] : outputs) text += QStringLiteral("\n%1 = %2").arg(name, value);
  }
  Notify(text, mtInformation);
}

bool TDebugSession::InterruptAndWait(bool wait_window) {
  if (job_ == 0) return true;
  const TJobId job = job_;
  interrupt_error_.clear();
  interrupt_refused_ = false;
  controller_.Interrupting();
  UpdateActions();
  // The job's own interrupt: the debugger's (a pause, and KILL QUERY for its statement) or, for
  // the editor's statement, KILL QUERY alone. It runs on the worker's second thread.
  worker_->Cancel(job, {}, [this](std::exception_ptr error) {
    // The pause it asked for still stops the run before its next statement.
    interrupt_error_ = ErrorText(error);
    interrupt_refused_ = IsKillRefused(error);
  });
  if (wait_window) ShowWaitDialog({}, QStringLiteral("Interrupting the running statement..."));
  // A refused interrupt is not waited out: the statement runs on as long as it runs.
  WaitLive([this, job] { return worker_->Returned(job) || interrupt_refused_; },
           std::chrono::milliseconds(kGiveUpMs));
  if (wait_window) HideWaitDialog();
  if (!worker_->Returned(job)) {
    controller_.GaveUp();
    UpdateActions();
    return false;
  }
  SettleInterruptedCommand();
  return true;
}

bool TDebugSession::EndRunningCommand() {
  if (InterruptAndWait(true)) return true;
  if (interrupt_refused_) {
    // Only the connection's end stops waiting for the statement; the server ends the session
    // and rolls it back once it notices.
    const QString text = RefusedInterruptText(interrupt_error_) +
                         QStringLiteral("\n\nThe connection to the server was cut off to end "
                                        "the run.") +
                         kLostConnectionNotice;
    CutOffRunningCommand();
    controller_.SetTransaction(TOpenTransaction::None);
    if (!EndLostRun(text)) ShowError(text);
    return false;
  }
  QString text = QStringLiteral(
                     "The running statement did not end within %1 seconds of the interrupt. "
                     "Debugging goes on as it is: the run stops before its next statement once "
                     "the server answers.")
                     .arg(kGiveUpMs / 1000);
  if (!interrupt_error_.isEmpty())
    text += QStringLiteral("\n\nThe interrupt failed: ") + interrupt_error_;
  Notify(text, mtWarning);
  return false;
}

void TDebugSession::CutOffRunningCommand() {
  if (job_ == 0) return;
  // The worker waits for the server's answer: without the link that wait ends at once, and the
  // worker's next statements fail as on a lost connection, so it returns.
  try {
    worker_->Connection().AbortConnection();
  } catch (const std::exception&) {
    // A connection that cannot be cut off is waited for.
  }
  // Its completion is not the run's: the job is collected here.
  controller_.Interrupting();
  const TJobId job = job_;
  WaitLive([this, job] { return worker_->Returned(job); }, std::chrono::milliseconds(kGiveUpMs));
  SettleInterruptedCommand();
}

void TDebugSession::SettleInterruptedCommand() {
  // The job ends here on purpose: no report of it; its completion and late events are dropped.
  job_ = 0;
  worker_->NewGeneration();
  controller_.EndWork();
  QApplication::restoreOverrideCursor();
  // The editor still hears how its statement ended.
  if (editor_job_) EditorJobDone();
}

void TDebugSession::ResetExecution() {
  if (!HasDebugView() || !EndRunningCommand()) return;
  if (const std::exception_ptr error = ResetRun()) ServerFailed(error, TFailed::TransactionEnd);
}

std::exception_ptr TDebugSession::ResetRun() {
  // What the run posted and has not shown yet goes with it.
  worker_->NewGeneration();
  finished_reported_ = false;
  controller_.SetTransaction(TOpenTransaction::None);
  const std::exception_ptr error = WithinAnswerLimit([this] { debugger_->AbortExecute(); });
  presenter_->ResetViews();
  if (controller_.Phase() != TRunPhase::Unparsable) controller_.Settle(TRunPhase::Ready);
  UpdateActions();
  return error;
}

void TDebugSession::Reset() {
  if (!HasDebugView() || !ConfirmRunEnd(QStringLiteral("Reset execution?"))) return;
  ResetExecution();
}

void TDebugSession::Stop() {
  if (!ConfirmEnd(QStringLiteral("Do you want to stop debugging the current routine?"))) return;
  CloseDebugView();
}

void TDebugSession::CloseDebugViewAtExit() {
  if (!HasDebugView()) return;
  if (!InterruptAndWait(true)) CutOffRunningCommand();
  CloseView();
}

void TDebugSession::CloseDebugView() {
  if (!HasDebugView() || !EndRunningCommand()) return;
  TXNR_Connection* connection = transaction_->GetConnection();
  const bool was_lost = connection == nullptr || connection->IsLost();
  const std::exception_ptr error = CloseView();
  // On a connection lost before, what failed on the way is no news.
  if (!was_lost && error) ServerFailed(error, TFailed::ViewClosed, {}, connection);
}

std::exception_ptr TDebugSession::CloseView() {
  std::exception_ptr error = ResetRun();
  presenter_->KeepBreakpoints();
  try {
    debugger_->DeleteAllBreakpoints();
    debugger_->StopDebugger();
  } catch (const std::exception&) {
    ShowError(ErrorText(std::current_exception()));
  }
  presenter_->CloseViews();
  // The session leaves the connection as it found it: no transaction, autocommit on.
  const std::exception_ptr restore = WithinAnswerLimit([this] {
    transaction_->RollbackIfConnected();
    try {
      if (transaction_->GetConnection() != nullptr && transaction_->GetConnection()->GetConnected())
        transaction_->SetAutoCommit(true);
    } catch (const std::exception&) {
      // A lost connection has nothing left to restore.
    }
  });
  if (!error) error = restore;
  // Idle now: the worker lets the connection go, once an interrupt on its way has ended (its
  // own connection's wait for the server is bounded).
  WaitLive([this] { return worker_->Worker().Quiet(); }, std::chrono::milliseconds(kGiveUpMs));
  worker_.reset();
  transaction_.reset();
  debugged_object_ = nullptr;
  controller_.CloseView();
  UpdateActions();
  return error;
}

void TDebugSession::Commit() {
  EndTransaction(true);
}

void TDebugSession::Rollback() {
  EndTransaction(false);
}

void TDebugSession::EndTransaction(bool commit) {
  if (!controller_.Allows(TRunCommand::EndTransaction)) return;
  const QString done = commit ? QStringLiteral("committed") : QStringLiteral("rolled back");
  // Bounded: a server that does not answer has the link cut (and rolls back, unless its commit
  // went through first) rather than holding the window.
  const std::exception_ptr error = WithinAnswerLimit([this, commit] {
    if (commit)
      transaction_->Commit();
    else
      transaction_->Rollback();
  });
  if (!error) {
    controller_.SetTransaction(TOpenTransaction::None);
    TellTransactionEnded(commit);
  } else {
    ServerFailed(error, commit ? TFailed::Commit : TFailed::TransactionEnd,
                 QStringLiteral("The transaction could not be %1: ").arg(done));
  }
  UpdateActions();
}

void TDebugSession::TellTransactionEnded(bool committed) {
  presenter_->Panels().Messages->AddMessage(
      {-1, QStringLiteral("Transaction"),
       QStringLiteral("The debugging transaction was %1.")
           .arg(committed ? QStringLiteral("committed") : QStringLiteral("rolled back"))});
}

std::exception_ptr TDebugSession::WithinAnswerLimit(std::function<void()> call) {
  TXNR_Connection* connection = transaction_->GetConnection();
  auto error = std::make_shared<std::exception_ptr>();
  const std::chrono::milliseconds limit = answer_limit_;
  controller_.BeginWork(TRunWork::Ending);
  UpdateActions();
  const TJobId job = worker_->Post([connection, limit, call = std::move(call), error] {
    try {
      if (connection != nullptr)
        connection->RunWithinLimit(limit, call);
      else
        call();
    } catch (...) {
      *error = std::current_exception();
    }
  });
  auto returned = [this, job] { return worker_->Returned(job); };
  // The job bounds its own waits; this bound is for a worker that never got to it.
  if (!WaitLive(returned, limit + std::chrono::milliseconds(kGiveUpMs)) && connection != nullptr) {
    try {
      connection->AbortConnection();
    } catch (const std::exception&) {
      // Waited for below as it is.
    }
    WaitLive(returned, std::chrono::milliseconds(kGiveUpMs));
  }
  controller_.EndWork();
  if (!returned())
    return std::make_exception_ptr(
        EDatabaseError("The server did not answer: the connection was cut off."));
  return *error;
}

bool TDebugSession::IsDebuggingConnection(const TXNR_Connection* connection) const {
  return HasDebugView() && connection != nullptr && transaction_->GetConnection() == connection;
}

}  // namespace quelmo
