// TDebugSession: the main window's control of a debugging run: starting the chosen routine or
// trigger, the routine tabs, the stepping commands, the panels, commit and rollback, and the
// report at the routine's end.
//
// Threads: every command that runs the routine (the start, steps, runs, restarts) runs on a
// worker (TDebugCommandRunner). The debugger's events fire there; their handlers copy what the
// panels show and post it to the GUI thread, tagged with the session's generation so that what
// an ended session posted late is dropped. The command's completion, a queued call, refreshes
// the panels from copies. While a command runs only Pause, Reset, Stop, a disconnect and closing
// reach the debugger; they interrupt it and wait for it first, at most 5 seconds: then Reset,
// Stop and a disconnect give up and leave the run as it is, and closing cuts the debugging
// connection off (the server rolls back), so the worker ends and nothing outlives the window.
// Between commands the GUI thread ends the run's transaction itself (Commit, Rollback, a reset,
// closing the view, a run's failure): it waits for the server at most the answer limit, then the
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
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/base/dsa_dialogs.h"
#include "app/debug/kept_breakpoints.h"
#include "app/dialogs/select_objects.h"
#include "db/sql_value.h"
#include "debugger/debug_command_runner.h"
#include "debugger/mysql/parser/routine_parser.h"

class QMainWindow;
class QTabWidget;
class QWidget;

namespace quelmo {

class IXNR_Schema;
class IXNR_SchemaObject;
class IXNR_Trigger;
class TCallStackItem;
struct TBreakPointInfo;
class TDebugStatement;
struct TDebugVariable;
class TDebugProcedure;
class TDebuggerActions;
class TfrmDebugBreakpointsFrame;
class TfrmDebugCallStackFrame;
class TfrmDebugLastStatementFrame;
class TfrmDebugMessagesFrame;
class TfrmDebugResultsFrame;
class TfrmDebugEvaluate;
class TfrmDebugSingleProcedureFrame;
class TfrmDebugVariablesFrame;
class TfrmDebugWatchesFrame;
class TGuiCallQueue;
class TfrmDebugStartTrigger;
class TParamValuesCache;
class TMySQLDebugger;
class TXNR_Connection;
class TXNR_Transaction;

// The panels a session fills; owned by the window.
struct TDebugPanelSet {
  TfrmDebugVariablesFrame* Variables = nullptr;
  TfrmDebugCallStackFrame* CallStack = nullptr;
  TfrmDebugBreakpointsFrame* Breakpoints = nullptr;
  TfrmDebugMessagesFrame* Messages = nullptr;
  TfrmDebugResultsFrame* Results = nullptr;
  TfrmDebugLastStatementFrame* LastStatement = nullptr;
  TfrmDebugWatchesFrame* Watches = nullptr;
};

class TDebugSession : public QObject {
  Q_OBJECT

 public:
  // `first_page` is the routine pages' first page, with a stacked layout the debugged
  // object's frame joins.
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
  // ends as after a run that lost it, and `report` is shown. A command under way is left to fail
  // on the lost connection by itself (false).
  bool EndOnLostConnection(const QString& report);
  bool HasDebugView() const { return transaction_ != nullptr; }
  // The debugging transaction; none without a debug view.
  TXNR_Transaction* Transaction() const { return transaction_.get(); }
  // A run is under way whose changes ending it now rolls back.
  bool RunUnderWay() const;
  // A transaction is open that Commit and Rollback end.
  bool CanCommit() const { return can_commit_; }

  // The main-window SQL editor shares the debugging connection: its server work runs on the
  // session's worker as a command does, so the debugger's commands wait for it, and Reset,
  // Stop, a disconnect and the close interrupt it (KILL QUERY) and wait for it. With a run under
  // way the work runs inside a savepoint of its own: when the savepoint is gone afterwards the
  // work ended the debugging transaction, and the run is reset. Without one, the transaction's
  // state is taken from the server: an open transaction enables Commit and Rollback. `done`
  // runs on the GUI thread with what the work raised and whether it ended the run's
  // transaction, also when the work was interrupted. False when a command runs.
  bool RunEditorJob(std::function<void()> work,
                    std::function<void(std::exception_ptr error, bool ended)> done);
  // Says in the Messages panel that the debugging transaction was committed or rolled back
  // (by Commit or Rollback, or by a statement of the SQL editor with no run under way).
  void TellTransactionEnded(bool committed);
  // Runs `dispose` (what the editor frees on the connection) now when no command runs, else
  // once the running one has ended.
  void DisposeWhenIdle(std::function<void()> dispose);
  // Asked before the debug view ends by the user's Stop, another object, a disconnect or the
  // close (the SQL editor's unsaved text); false keeps debugging.
  std::function<bool()> CanEndDebugView;
  // The debugged object's schema; none without a debug view.
  IXNR_Schema* Schema() const { return schema_; }
  bool IsRunning() const { return running_; }
  // The worker has returned from the running command; its completion may still be queued.
  bool CommandReturned() const { return runner_->Finished(); }
  // Waits (processing events) until no command runs; false when `timeout_ms` passed first.
  bool WaitIdle(int timeout_ms);

  TMySQLDebugger& Debugger() const { return *debugger_; }
  // Test seam: how long the window waits for the server to end a run's transaction.
  void SetAnswerLimitForTesting(std::chrono::milliseconds limit) { answer_limit_ = limit; }
  // The values given to routines before, offered by every parameter dialog of the window.
  TParamValuesCache& ParamHistory() const { return *param_history_; }
  TfrmDebugSingleProcedureFrame* CurrentFrame() const { return current_frame_; }
  TfrmDebugSingleProcedureFrame* FindRoutineFrame(const TDebugProcedure* routine) const;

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

 signals:
  // A command's completion has refreshed every view.
  void CommandSettled();
  // Running, view opened or closed: what the window enables may change.
  void StateChanged();

 private:
  // Probe: an evaluation between two commands (watches, Evaluate, Modify). Prepare: reading
  // and parsing the debugged object before its start. Open: reading the routines to open, or
  // the lists to choose them from. Editor: the SQL editor's work (RunEditorJob).
  enum class TCommand {
    StepOver,
    TraceInto,
    Run,
    StepOut,
    RunToCursor,
    Restart,
    Start,
    Prepare,
    Open,
    Probe,
    Editor
  };

  // Opens each routine (or activates its tab) after reading it on the worker.
  void OpenRoutines(std::vector<IXNR_SchemaObject*> objects);
  // Prepares the object on the worker; the start goes on in ContinueStart.
  void Start(IXNR_SchemaObject* object);
  // The prepared object's frame, its values asked for and stored, then the Start command.
  void ContinueStart(IXNR_SchemaObject* object);
  // A typed value and the start frame's variable it goes to.
  struct TStartValue {
    TDebugVariable* Variable;
    std::string Text;
    bool IsNull;
    // A browsed row's value, stored as it is (bytes stay bytes).
    std::optional<TSqlValue> Taken;
  };
  // Tells why the start failed and undoes it.
  void FailStart(const QString& text);
  // A lost connection ends the view and its registration's connection, then the user is told
  // why; false when there is no one to hand the registration to (the view stays, broken).
  bool EndLostRun(const QString& report);
  // Shows what the server raised after `before`; a lost connection ends the view as EndLostRun
  // does, the text saying what became of the transaction (a commit's outcome is not known).
  void ShowServerError(const std::exception_ptr& error, const QString& before = {},
                       bool committing = false);
  void TakeParameterValues(IXNR_SchemaObject* object);
  void TakeTriggerValues(IXNR_Trigger* trigger);
  // Stores them as the server stores a CALL argument or an inserted value under the
  // connection's sql_mode; a refused value throws the server's error, its index in `refused`.
  void StoreStartValues(const std::vector<TStartValue>& values, int* refused = nullptr);
  // Stores the start values; a value the server refuses goes to `show_refusal` (its index in
  // `values`, the error's text) and false comes back, so the dialog can be shown again.
  bool StoreOrShowRefusal(const std::vector<TStartValue>& values, std::exception_ptr& refusal,
                          const std::function<void(int, const QString&)>& show_refusal);
  // What the worker runs for the command (taken on the GUI thread).
  std::function<void()> CommandWork(TCommand command);
  // Runs the command, then `then` in the same worker job.
  void RunCommand(TCommand command, std::optional<TCommand> then = std::nullopt);
  void CommandDone(int generation, TCommand command);
  // Runs the work on the worker as a command does; `done` runs on the GUI thread after it
  // unless the session moved on meanwhile. False when it cannot run now.
  bool StartOnWorker(TCommand command, std::function<void()> work, std::function<void()> done);
  bool RunProbe(std::function<void()> work, std::function<void()> done);
  // The active tab's enabled watches and every tab's added variables copied for the worker:
  // the work evaluating them there and what shows the values afterwards; none without any.
  std::pair<std::function<void()>, std::function<void()>> WatchJob();
  std::pair<std::function<void()>, std::function<void()>> AddedVariablesJob();
  std::pair<std::function<void()>, std::function<void()>> ActiveTabWatchJob();
  // The open routine holding the breakpoint a panel row shows; null when it is gone.
  TDebugProcedure* RoutineOfBreakpoint(const TBreakPointInfo* shown) const;
  // Every routine tab's frame.
  std::vector<TfrmDebugSingleProcedureFrame*> Frames() const;
  // The frame's variables and the added ones of its routine's tab in the Variables panel.
  void ShowFrameVariables(TCallStackItem* item);
  void ShowWatches();
  void ConnectPanels();
  // The open routine the pointer names; null when none does (any more).
  TDebugProcedure* OpenRoutine(const void* routine) const;
  // The routine's tab active, the line shown (highlighted) or selected.
  void GoToLine(TDebugProcedure* routine, int line, bool select);
  void RefreshHints();
  // After a reset or a normal finish the command starts the routine again.
  bool RestartIfIdle(TCommand command);
  // Asks with the Yes and No buttons captioned "Commit" and "Roll Back".
  TModalResult AskCommitOrRollBack(const QString& text);
  // ConfirmEnd for the run alone (Reset keeps the view).
  bool ConfirmRunEnd(const QString& question);
  void HookDebuggerEvents();
  void ReportRoutineEnd();
  // "Procedure", "Function" or "Trigger": what the debugged object is.
  QString RoutineKind() const;
  void EndTransaction(bool commit);
  // Runs `call` on the debugging connection with its waits for the server bounded by the
  // answer limit (a server that does not answer has the link cut off); what it raised.
  std::exception_ptr WithinAnswerLimit(const std::function<void()>& call);
  // Ends the current execution (rolled back) and clears its views; what the server raised.
  std::exception_ptr ResetRun();
  // Closes the debug view with no command running; what the server raised on the way.
  std::exception_ptr CloseView();
  void RefreshViews();
  // The statement the execution point marks; none for END.
  const TDebugStatement* ExecutionPoint() const;
  void RefreshVariables();
  void RefreshCallStack();
  void RefreshBreakpoints();
  void ActivateRoutineTab(TDebugProcedure* routine);
  QWidget* CreateRoutineTab(TDebugProcedure* routine);
  void LoadFrame(TfrmDebugSingleProcedureFrame& frame, TDebugProcedure& routine);
  void ClearPanels();
  void UpdateActions();
  // Interrupts a running command and waits for its end, at most the give-up time (wait
  // window when `wait_window`). True when no command runs any more; its completion and late
  // events are then dropped.
  bool InterruptAndWait(bool wait_window);
  // InterruptAndWait for a user's Reset, Stop or disconnect: a command that goes on is
  // reported, and the session stays as it is.
  bool EndRunningCommand();
  // Drops the debugging connection under a command that does not end, then collects it.
  void CutOffRunningCommand();
  // Collects the ended command: its outcome is dropped.
  void SettleInterruptedCommand();
  void ShowError(const QString& text);
  void Post(std::function<void()> call);
  // The editor's work has ended (run, failed or interrupted): its outcome taken, its
  // completion called.
  void EditorJobDone();
  void RunDisposals();

  QMainWindow& window_;
  TDebuggerActions& actions_;
  QTabWidget& pages_;
  QWidget& first_page_;
  TDebugPanelSet panels_;
  std::unique_ptr<TMySQLDebugger> debugger_;
  std::unique_ptr<TParamValuesCache> param_history_;
  // The breakpoints of the routines of closed views, for the next view of the same routine.
  TKeptBreakpoints kept_breakpoints_;
  std::unique_ptr<TXNR_Transaction> transaction_;
  IXNR_Schema* schema_ = nullptr;
  // Button captions the next question shows (Ask's default form).
  std::map<TModalResult, QString> ask_captions_;
  // What the worker hands to the GUI thread; outlives the runner, which joins the worker.
  std::unique_ptr<TGuiCallQueue> gui_calls_;
  std::unique_ptr<TDebugCommandRunner> runner_;
  TfrmDebugSingleProcedureFrame* first_frame_ = nullptr;
  TfrmDebugSingleProcedureFrame* current_frame_ = nullptr;
  std::atomic<int> generation_{0};
  bool running_ = false;
  bool parse_errors_ = false;
  bool finished_reported_ = false;
  bool can_commit_ = false;
  // How long the GUI thread waits for the server to answer the rollbacks, the commit and the
  // restores that end a run or a view.
  std::chrono::milliseconds answer_limit_{10000};
  // The run under way continues the open transaction of a finished run not committed.
  bool continues_finished_run_ = false;
  // Why the last interrupt could not cancel the server's statement; empty when it could.
  QString interrupt_error_;
  // What the GUI does after the running command, when its completion is not dropped.
  std::function<void()> after_command_;
  QPointer<TfrmDebugEvaluate> evaluate_dialog_;
  // The SQL editor's work running: its completion, and what the worker found.
  struct TEditorJob {
    std::function<void(std::exception_ptr error, bool ended)> Done;
    bool UnderWay = false;  // a run was under way when it started
    std::exception_ptr Error;
    bool Ended = false;
    bool InTransaction = false;
  };
  std::shared_ptr<TEditorJob> editor_job_;
  // The transaction the editor's work left open (no run under way) is the one to end.
  bool editor_transaction_ = false;
  std::vector<std::function<void()>> disposals_;
};

}  // namespace quelmo
