// TDebugSession: the main window's control of a debugging run: starting the chosen routine or
// trigger, the stepping commands, the transaction's end, the SQL editor's work on the debugging
// connection, and what a lost connection means. Its parts beside it: the run's state and the
// table of what that state takes (TRunController), the tabs and panels (TDebugSessionPresenter)
// and the start values (TDebugStartValues); docs/debug-session.md draws them.
//
// Threads: everything that reaches the server runs on the debugging connection's worker
// (TGuiWorker), one job at a time: the start, steps, runs, evaluations, the SQL editor's
// statements, commit, rollback and the rollbacks that end a run or a view. The debugger's events
// fire there; the presenter copies what the panels show and posts it to the GUI thread, tagged
// with the worker's generation, so what an ended run posted late is dropped. A job's completion
// refreshes the panels from copies. Where the GUI must know an outcome before it goes on (the
// transaction's end, an interrupt before Reset, Stop, a disconnect or the close) it waits with
// the window live (WaitLive): an interrupted command at most 5 seconds, after which Reset, Stop
// and a disconnect give up and leave the run as it is, and closing cuts the debugging connection
// off (the server rolls back); the transaction's end at most the answer limit, after which the
// link is cut off, the server rolls back, and the registration is let go as after a lost run.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/base/dsa_dialogs.h"
#include "app/debug/debug_session_presenter.h"
#include "app/debug/run_controller.h"
#include "app/dialogs/select_objects.h"
#include "db/connection_worker.h"

class QMainWindow;
class QTabWidget;
class QWidget;

namespace quelmo {

class IXNR_Schema;
class IXNR_SchemaObject;
struct TBreakPointInfo;
class TDebugProcedure;
class TDebugStartValues;
class TDebuggerActions;
class TfrmDebugEvaluate;
class TfrmDebugSingleProcedureFrame;
class TGuiCallQueue;
class TGuiWorker;
class TParamValuesCache;
class TMySQLDebugger;
class TXNR_Connection;
class TXNR_Transaction;

class TDebugSession : public QObject {
  Q_OBJECT

 public:
  TDebugSession(QMainWindow& window, TDebuggerActions& actions, QTabWidget& pages,
                QWidget& first_page, TDebugPanelSet panels);
  // Interrupts a running command and waits for it; an open transaction is rolled back.
  ~TDebugSession() override;

  // Asks, prepares and starts debugging a stored procedure, function or trigger.
  void StartDebugObject(IXNR_SchemaObject* object);
  // Opens a procedure or function of the debugging connection in a tab of its own (its
  // breakpoints stop runs that trace into it); an open one's tab is made active.
  void OpenAdditionalRoutine(IXNR_SchemaObject* object);
  // Offers every procedure and function of the debugged database (modules where the schema has
  // them) and opens a page for each one chosen; one already open keeps its page.
  void OpenAdditionalRoutines();
  // Whether a double-click on the object opens it beside the debugged one: a procedure or
  // function on the debugging connection. Anything else starts a new debugging run.
  bool OpensAsAdditional(IXNR_SchemaObject* object) const;
  // Ends debugging (the transaction rolled back when still open) and clears every view. A
  // running command is interrupted first; when it does not end in time the user is told and
  // the view stays (HasDebugView).
  void CloseDebugView();
  // The same for the window's close: a command that does not end in time is cut off by
  // dropping the debugging connection (the server rolls back), and the view closes anyway.
  void CloseDebugViewAtExit();
  // Ends the current execution (rolled back) and clears its views.
  void ResetExecution();

  // The user's commands (the actions call these).
  void StepOver();
  void TraceInto();
  void StepOut();
  void Run();
  void RunToCursor();
  void Pause();
  void Reset();  // asks first
  void Stop();   // asks first
  void ToggleBreakpoint();
  void ShowExecutionPoint();
  void Commit();
  void Rollback();

  // Watches and Evaluate/Modify: evaluated off the GUI thread while the run is paused, never
  // while a command runs. A watch belongs to the active tab and is evaluated in the innermost
  // running frame of its routine; Evaluate and Modify work in the current frame.
  // A watch of the active tab; without an expression the tab's selected text, else Watch
  // Properties asks for one (Cancel or an empty expression adds none).
  void AddWatch(const QString& expression = {});
  // Add Variable: the expression evaluated in the innermost running frame of the tab's routine
  // joins the Variables panel; one that fails is reported and adds nothing.
  void AddVariable(TfrmDebugSingleProcedureFrame& frame, const QString& expression);
  // The properties dialogs (through ShowInputDialog); refused while a command runs.
  void EditBreakpointProperties(const TBreakPointInfo* breakpoint);
  void EditWatch(int id);
  void RefreshWatches();
  // Whether a paused run can answer an evaluation now.
  bool CanEvaluate() const;
  // The evaluate dialog, made on first use; shown with the expression evaluated when given.
  TfrmDebugEvaluate* GetEvaluateDialog();
  void ShowEvaluateDialog(const QString& expression = {});

  // Asks before the debugging transaction ends (Stop, another object, disconnect, close):
  // after a normal finish Commit / Roll Back / Cancel, else whether to end and roll back.
  // False: the user keeps debugging. Nothing is asked without a debug view.
  bool ConfirmEnd(const QString& question);
  // The debugged routine runs on this connection.
  bool IsDebuggingConnection(const TXNR_Connection* connection) const;
  // The debugging connection was found lost between commands (by the keep-alive ping): the view
  // ends as after a run that lost it, and `report` is shown. Work under way is left to fail
  // on the lost connection by itself (false).
  bool EndOnLostConnection(const QString& report);
  bool HasDebugView() const { return controller_.HasView(); }
  // The debugging transaction; none without a debug view.
  TXNR_Transaction* Transaction() const { return transaction_.get(); }
  // A run is under way whose changes ending it now rolls back.
  bool RunUnderWay() const;
  // A transaction is open that Commit and Rollback end.
  bool CanCommit() const { return controller_.State().Transaction != TOpenTransaction::None; }
  // The run's state and what it takes.
  const TRunController& Controller() const { return controller_; }

  // The main-window SQL editor shares the debugging connection: its server work runs on the
  // session's worker as a command does, so the debugger's commands wait for it, and Reset,
  // Stop, a disconnect and the close interrupt it (KILL QUERY) and wait for it. With a run under
  // way the work runs inside a savepoint of its own: when the savepoint is gone afterwards the
  // work ended the debugging transaction, and the run is reset. Without one, the transaction's
  // state is taken from the server: an open transaction enables Commit and Rollback. `done`
  // runs on the GUI thread with what the work raised and whether it ended the run's
  // transaction, also when the work was interrupted. The job's number; 0 when it cannot run now.
  TJobId RunEditorJob(std::function<void()> work,
                      std::function<void(std::exception_ptr error, bool ended)> done);
  // The SQL editor's Interrupt: the editor's job named never runs while queued; while it runs,
  // `interrupt` runs on the worker's second thread, what it raised going to `failed`.
  void InterruptEditorJob(TJobId job, std::function<void()> interrupt,
                          std::function<void(std::exception_ptr error)> failed);
  // Says in the Messages panel that the debugging transaction was committed or rolled back
  // (by Commit or Rollback, or by a statement of the SQL editor with no run under way).
  void TellTransactionEnded(bool committed);
  // Runs `dispose` (what the editor frees on the connection) on the worker after the job running
  // now; at once without a view.
  void DisposeWhenIdle(std::function<void()> dispose);
  // Asked before the debug view ends by the user's Stop, another object, a disconnect or the
  // close (the SQL editor's unsaved text); false keeps debugging.
  std::function<bool()> CanEndDebugView;
  // The debugged object's schema; none without a debug view.
  IXNR_Schema* Schema() const;
  // Work of the session's runs on the debugging connection.
  bool IsRunning() const { return controller_.Busy(); }
  // The worker has returned from the running job; its completion may still be queued.
  bool CommandReturned() const;
  // Waits (processing events) until no command runs; false when `timeout_ms` passed first.
  bool WaitIdle(int timeout_ms);

  TMySQLDebugger& Debugger() const { return *debugger_; }
  // Test seam: how long the window waits for the server to end a run's transaction.
  void SetAnswerLimitForTesting(std::chrono::milliseconds limit) { answer_limit_ = limit; }
  // The values given to routines before, offered by every parameter dialog of the window.
  TParamValuesCache& ParamHistory() const { return *param_history_; }
  TfrmDebugSingleProcedureFrame* CurrentFrame() const { return presenter_->CurrentFrame(); }
  TfrmDebugSingleProcedureFrame* FindRoutineFrame(const TDebugProcedure* routine) const {
    return presenter_->FindRoutineFrame(routine);
  }

  // What the user is asked and told; tests answer and record here.
  std::function<TModalResult(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)> Ask;
  std::function<void(const QString& text, TMsgDlgType type)> Notify;
  // Picks the routines to open from those offered: the Select Objects dialog by default.
  std::function<bool(const TObjectList& available, TObjectList& selected)> ChooseObjects;
  // A start that failed: the Messages window by default.
  std::function<void(const QString& text)> NotifyStartFailure;
  // The debugging connection was found lost: the debug view has ended, and the window lets its
  // registration go (it never reconnects by itself). Unset, the broken run stays in the view
  // until reset or stopped.
  std::function<void(TXNR_Connection* connection)> OnConnectionLost;
  // Shows an input dialog modally; true on OK.
  std::function<bool(QWidget& dialog)> ShowInputDialog;
  // Ask's own form: the message dialog, its buttons captioned as the question needs.
  TModalResult AskInDialog(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons);

  // Any thread: `call` runs on the GUI thread unless the run moved on meanwhile (the
  // presenter's copies of the debugger's events).
  void Post(std::function<void()> call);
  // Test seam: runs on the worker as each result set the routine returns is handed to the
  // Results panel; tests make memory run out here.
  std::function<void()> OnResultSet;

 signals:
  // A command's completion has refreshed every view.
  void CommandSettled();
  // Running, view opened or closed: what the window enables may change.
  void StateChanged();

 private:
  // What a job on the worker is, for its completion. Probe: an evaluation between two commands
  // (watches, Evaluate, Modify). Prepare: reading and parsing the debugged object before its
  // start. Values: storing its start values. Open: reading the routines to open, or the lists to
  // choose them from. Editor: the SQL editor's work (RunEditorJob).
  enum class TCommand {
    StepOver,
    TraceInto,
    Run,
    StepOut,
    RunToCursor,
    Restart,
    Start,
    Prepare,
    Values,
    Open,
    Probe,
    Editor
  };
  // What failed on the server, for the one decision of what a lost connection means.
  enum class TFailed {
    Start,           // the start: it is given up
    Command,         // a command or a read
    TransactionEnd,  // a rollback that ends a run or a view
    Commit,          // the user's commit: its outcome is not known when the link went
    Editor,          // the SQL editor's statement: the editor tells it
    ViewClosed,      // what ended the view (closed already) on the connection `closed`
  };
  struct TEditorJob;

  // Opens each routine (or activates its tab) after reading it on the worker.
  void OpenRoutines(std::vector<IXNR_SchemaObject*> objects);
  // Prepares the object on the worker; the start goes on in ContinueStart.
  void Start(IXNR_SchemaObject* object);
  // The prepared object's frame, its values asked for and stored, then the Start command.
  void ContinueStart(IXNR_SchemaObject* object);
  // The one place that decides what a lost connection means. What the server raised is shown;
  // when the connection is lost nothing is left to commit, and the view ends as a lost run does
  // (EndLostRun), the text saying what became of the transaction. True when it was lost.
  bool ServerFailed(const std::exception_ptr& error, TFailed failed, const QString& before = {},
                    TXNR_Connection* closed = nullptr);
  // Memory ran out on the worker during `command`: the user reads "Not enough memory to ...",
  // never the exception's own text. A run it broke keeps its transaction for Commit or Roll
  // Back: the server ran every statement to its end.
  void MemoryRanOut(TCommand command);
  // A lost connection ends the view and its registration's connection, then the user is told
  // why; false when there is no one to hand the registration to (the view stays, broken).
  bool EndLostRun(const QString& report);
  // What the worker runs for the command (taken on the GUI thread).
  std::function<void()> CommandWork(TCommand command);
  // A run starts (Start) or starts again (Restart): what the last one left is forgotten.
  void BeginRun(TCommand command);
  // Runs the command, then `then` in the same worker job.
  void RunCommand(TCommand command, std::optional<TCommand> then = std::nullopt);
  void CommandDone(TCommand command, const std::exception_ptr& error,
                   const std::function<void(std::exception_ptr)>& done);
  // The phase of the run, read from the debugger (no work under way).
  TRunPhase RunPhase() const;
  // The work has ended: the run's phase as it stands after the command.
  void SettleWork(TCommand command);
  // Runs the work on the worker as a command does; `done` runs on the GUI thread after it
  // unless the session moved on meanwhile. False when it cannot run now.
  bool StartOnWorker(TCommand command, std::function<void()> work,
                     std::function<void(std::exception_ptr)> done, TRunWork kind);
  bool RunProbe(std::function<void()> work, std::function<void()> done);
  // The active tab's enabled watches and every tab's added variables copied for the worker:
  // the work evaluating them there and what shows the values afterwards; none without any.
  std::pair<std::function<void()>, std::function<void()>> WatchJob();
  std::pair<std::function<void()>, std::function<void()>> AddedVariablesJob();
  std::pair<std::function<void()>, std::function<void()>> ActiveTabWatchJob();
  // After a reset or a normal finish the command starts the routine again.
  bool RestartIfIdle(TCommand command);
  void Step(TCommand command);
  // Asks with the Yes and No buttons captioned "Commit" and "Roll Back".
  TModalResult AskCommitOrRollBack(const QString& text);
  // ConfirmEnd for the run alone (Reset keeps the view).
  bool ConfirmRunEnd(const QString& question);
  void ReportRoutineEnd();
  // "Procedure", "Function" or "Trigger": what the debugged object is.
  QString RoutineKind() const;
  void EndTransaction(bool commit);
  // Runs `call` on the worker with its waits for the server bounded by the answer limit (a
  // server that does not answer has the link cut off), the window live meanwhile; what it
  // raised.
  std::exception_ptr WithinAnswerLimit(std::function<void()> call);
  // Ends the current execution (rolled back) and clears its views; what the server raised.
  std::exception_ptr ResetRun();
  // Closes the debug view with no command running; what the server raised on the way.
  std::exception_ptr CloseView();
  void UpdateActions();
  // Interrupts the running job and waits for its end, at most the give-up time, the window
  // live (the wait window shown when `wait_window`). True when no job runs any more; its
  // completion and late events are then dropped.
  bool InterruptAndWait(bool wait_window);
  // InterruptAndWait for a user's Reset, Stop or disconnect: a command that goes on is
  // reported, and the session stays as it is; one whose interrupt the server refused has the
  // connection cut off and ends as on a lost connection.
  bool EndRunningCommand();
  // Drops the debugging connection under a job that does not end, then collects it.
  void CutOffRunningCommand();
  // Collects the ended job: its outcome is dropped.
  void SettleInterruptedCommand();
  void ShowError(const QString& text);
  // The editor's work has ended (run, failed, interrupted, or dropped unrun: `worker_error`):
  // its outcome taken, its completion called.
  void EditorJobDone(const std::exception_ptr& worker_error = nullptr);

  QMainWindow& window_;
  TDebuggerActions& actions_;
  std::unique_ptr<TMySQLDebugger> debugger_;
  std::unique_ptr<TParamValuesCache> param_history_;
  TRunController controller_;
  std::unique_ptr<TDebugSessionPresenter> presenter_;
  std::unique_ptr<TDebugStartValues> start_values_;
  std::unique_ptr<TXNR_Transaction> transaction_;
  IXNR_SchemaObject* debugged_object_ = nullptr;
  // Button captions the next question shows (Ask's default form).
  std::map<TModalResult, QString> ask_captions_;
  // What the worker hands to the GUI thread; outlives every worker of the session.
  std::unique_ptr<TGuiCallQueue> gui_calls_;
  // The debugging connection's worker, while a view is open.
  std::unique_ptr<TGuiWorker> worker_;
  // The session's job on the worker; 0 when none runs.
  TJobId job_ = 0;
  bool finished_reported_ = false;
  // How long the window waits for the server to answer the rollbacks, the commit and the
  // restores that end a run or a view.
  std::chrono::milliseconds answer_limit_{10000};
  // The run under way continues the open transaction of a finished run not committed.
  bool continues_finished_run_ = false;
  // Why the last interrupt could not cancel the server's statement; empty when it could.
  QString interrupt_error_;
  // The server answered that interrupt with a refusal: the statement runs on regardless.
  bool interrupt_refused_ = false;
  QPointer<TfrmDebugEvaluate> evaluate_dialog_;
  std::shared_ptr<TEditorJob> editor_job_;
};

}  // namespace quelmo
