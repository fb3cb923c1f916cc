// TDebugger: what the user interface drives. It knows the debugged object, the debugging
// transaction, the open routines with their breakpoints, and runs the user's commands on them.
//
// Threads: one command at a time. Pause and Interrupt may be called from any thread at any
// moment; any other call made while a command runs on another thread raises EDebuggerError
// "The debugger is busy.". Events fire on the command's thread, never while the connection's
// mutex or an engine lock is held; assign handlers only while no command runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "debugger/call_stack.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_records.h"
#include "schema/schema_types.h"

namespace quelmo {

class IXNR_Database;
class IXNR_SchemaObject;
class IXNR_StoredFunction;
class IXNR_StoredProcedure;
class IXNR_Trigger;
class TDebugProcedure;
class TDebugStatement;
class TDebugVariable;
class TInterpretedDebugStatement;
class TXNR_Connection;
class TXNR_Transaction;
struct TDebugResultSet;

// A breakpoint's condition could not be evaluated: the run stops with it, nothing of the routine
// having run.
class EDebuggerBreakpointConditionError : public EDebuggerError {
 public:
  using EDebuggerError::EDebuggerError;
};

enum class TDebuggerFeature : std::uint8_t {
  Watches = 0,
  Messages = 1,
  LastStatement = 2,
  BreakpointCondition = 3,
  PassCount = 4,
};

// Argument of Run: kRunToEnd, kRunStepOut, or a 0-based line to run to.
using TDebugRunTarget = std::int32_t;
inline constexpr TDebugRunTarget kRunToEnd = -1;
inline constexpr TDebugRunTarget kRunStepOut = -2;

using TDebugBreakpointEvent = std::function<void(class TDebugger&, TBreakPointInfo&)>;
using TDebugMessageEvent = std::function<void(TDebugProcedure& routine, TDebugStatement* statement,
                                              const std::string& kind, const std::string& text)>;
using TDebugExecuteEvent = std::function<void(TDebugProcedure& routine, TDebugStatement*)>;
using TDebugOutputResultsEvent = std::function<void(
    TDebugProcedure* open_routine, TDebugProcedure* running, const TDebugResultSet& result)>;
using TDebugRoutineEvent = std::function<void(TDebugProcedure* open_routine, TDebugProcedure*)>;

class TDebugger {
 public:
  TDebugger();
  virtual ~TDebugger();
  TDebugger(const TDebugger&) = delete;
  TDebugger& operator=(const TDebugger&) = delete;

  // The debugged object: a stored procedure (type 9) or function (10), or a trigger.
  void SetDebuggedRoutine(IXNR_SchemaObject* routine);
  IXNR_SchemaObject* GetDebuggedRoutine() const;
  void SetDebuggedTrigger(IXNR_Trigger* trigger);
  IXNR_Trigger* GetDebuggedTrigger() const { return DebuggedTrigger; }
  IXNR_SchemaObject* GetDebuggedObject() const;
  // Whether a command runs now, on any thread (another thread's call is refused meanwhile).
  bool CommandRunning() const { return command_owner_.load() != std::thread::id(); }
  std::shared_ptr<IXNR_Database> GetDebuggedDatabase() const;

  // Life cycle.
  virtual void PrepareInternals();
  virtual void ResetExecute() = 0;
  void StepOver();
  void TraceInto();
  virtual bool CanTraceInto() = 0;
  // Runs until the target, a breakpoint, a pause or the end; true when it stopped.
  virtual bool Run(TDebugRunTarget target) = 0;
  bool StepOut() { return Run(kRunStepOut); }
  // The run under way, or the next one, stops before its next statement; each stepping command
  // uses up a pause given before or during it, getters leave it.
  void Pause() { PauseRequested = true; }
  // Pause, and cancel the statement the server is running for the debugger.
  void Interrupt();
  // Runs an evaluation between commands (a watch, Evaluate, Modify) as a command runs: Interrupt
  // cancels its statement, and other threads' calls are refused meanwhile.
  void Probe(const std::function<void()>& probe);
  // Whether a run is under way that evaluations run in: executing and not yet ended.
  bool RunUnderWay();
  // Outside a run (none under way), `evaluation` runs as the open routine's: after a run that
  // has ended, in the routine's ended frame; else `evaluator` is a fresh instance of it and
  // `frame` where its names are found (for the outer routine the start frame, whose values the
  // next run starts with; for another the instance's own, NULL). The session is set for the
  // routine meanwhile and given back as the user had it afterwards, and nothing the evaluation
  // changed stays for the next run, however it ends.
  void EvaluateOutsideRun(
      TDebugProcedure& open_routine,
      const std::function<void(TDebugProcedure& evaluator, TCallStackItem& frame)>& evaluation);
  virtual void AbortExecute() = 0;
  virtual void StopDebugger();
  virtual bool IsFinished() = 0;
  virtual TDebugProcedure* GetCurrentProcedure();
  virtual bool ExceptionPending() = 0;
  virtual TExceptionInfo GetExceptionInfo() = 0;
  virtual bool SupportsFeature(TDebuggerFeature feature) const;

  // Open routines.
  TDebugProcedure* CreateDebugProcedure(IXNR_SchemaObject* object);
  virtual TDebugProcedure* OpenObject(IXNR_SchemaObject* object);
  virtual void CloseObject(TDebugProcedure* routine);
  // The open routine of that schema, name and type (names ignoring case, schemas exactly;
  // Unknown: any type).
  TDebugProcedure* FindOpenProcedure(std::string_view name, std::string_view schema_name,
                                     TXNR_ObjectType type = TXNR_ObjectType::Unknown) const;
  // The open routine, opened first when needed; null when there is none to open. kind: 0 any,
  // 9 stored procedure, 10 stored function.
  virtual TDebugProcedure* FindAndOpenRoutine(std::string_view name, std::string_view schema_name,
                                              int kind) = 0;

  // Breakpoints (0-based lines).
  TBreakPointInfo* ToggleBreakpoint(TDebugProcedure* routine, int line);
  void DeleteBreakpoint(TBreakPointInfo* breakpoint);
  void DeleteAllBreakpoints();
  void SetBreakpointEnabled(TBreakPointInfo* breakpoint, bool enabled);
  const std::vector<TBreakPointInfo*>& GetBreakpoints();

  // Variables and frames.
  TCallStackItem* GetCurrentCallStackItem();
  TCallStackItem* FindCallStackItem(TDebugProcedure* routine);
  TDebugVariable* GetOrAddGlobalVariable(const std::string& name);
  TDebugVariable* FindUserVariable(std::string_view name);
  bool HasOption(std::string_view name) const;

  IXNR_StoredProcedure* DebuggedProcedure = nullptr;
  IXNR_StoredFunction* DebuggedFunction = nullptr;
  IXNR_Trigger* DebuggedTrigger = nullptr;
  TXNR_Transaction* Transaction = nullptr;  // not owned; set before PrepareInternals

  TDebugBreakpointEvent OnBreakpointAdded;
  TDebugBreakpointEvent OnBreakpointChanged;
  TDebugBreakpointEvent OnBreakpointDeleted;
  TDebugMessageEvent OnMessage;
  TDebugExecuteEvent OnExecuteDML;
  TDebugOutputResultsEvent OnOutputResults;
  // A run stopped before the routine ended (breakpoint, pause, target reached).
  TDebugRoutineEvent OnSuspend;
  TDebugRoutineEvent OnRoutineFinished;
  // An open routine was read again (the server's definition had changed since it was read): its
  // text, parameters and tree are new, its breakpoints moved onto them or deleted.
  TDebugRoutineEvent OnRoutineReloaded;

  TDebugVariableList UserVariables;
  // NAME or NAME=value entries; "TRACE_INTO_CALLS" makes runs trace into every call.
  std::vector<std::string> Options;

  TDebugProcedure* OuterProcedure = nullptr;    // the open routine of the debugged object
  TDebugProcedure* CurrentProcedure = nullptr;  // the open routine whose statement is current
  TInterpretedDebugStatement* CurrentStatement = nullptr;
  bool Executing = false;
  TCallStack CallStack;
  std::unique_ptr<TCallStackItem> StartCallStackItem;
  std::vector<std::unique_ptr<TDebugProcedure>> OpenObjects;  // outer routine first

 protected:
  // Raises "The debugger is busy." while another thread runs a command; the owner thread may
  // call in again (an event handler asking for the state).
  class TCommandGuard {
   public:
    explicit TCommandGuard(TDebugger& debugger);
    ~TCommandGuard();
    TCommandGuard(const TCommandGuard&) = delete;
    TCommandGuard& operator=(const TCommandGuard&) = delete;

   private:
    TDebugger& debugger_;
    bool owner_ = false;
  };

  virtual std::unique_ptr<TDebugProcedure> DoCreateDebugProcedure(IXNR_SchemaObject* object) = 0;
  virtual void DoStepOver() = 0;
  virtual void DoTraceInto() = 0;
  virtual void AfterStepOver() {}
  virtual void AfterTraceInto() {}
  // Runs a command that steps: an exception leaving it is the debugger's to settle.
  virtual void RunCommand(const std::function<void()>& command) { command(); }
  // Runs an evaluation outside a run: the user's session and transaction as they were
  // afterwards, however `evaluation` ends.
  virtual void KeepSessionAround(const std::function<void()>& evaluation) { evaluation(); }
  // Takes a new root in as an open routine: wired to the debugger's events (read when they
  // fire), given the transaction, parsed.
  TDebugProcedure* AdoptRoutine(std::unique_ptr<TDebugProcedure> routine);
  virtual void RoutineOpened(TDebugProcedure&) {}
  // The routine `open` answers becomes the outer routine, with the start frame of its values.
  void PrepareOuterRoutine(const std::function<TDebugProcedure*()>& open);
  void FireMessage(TDebugProcedure& routine, TDebugStatement* statement, const std::string& kind,
                   const std::string& text);
  // The connection the debugged routine runs on, kept for Interrupt (read from any thread).
  std::atomic<TXNR_Connection*> connection_{nullptr};
  std::atomic<bool> PauseRequested{false};
  // Stop, reset and close may come while a run works on another thread (a lock wait): they
  // interrupt it and wait until it has returned.
  void InterruptCommandOfOtherThread();

 private:
  std::atomic<std::thread::id> command_owner_{};
  std::vector<TBreakPointInfo*> breakpoints_;
};

}  // namespace quelmo
