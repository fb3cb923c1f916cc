// TInterpretedDebugger: steps the statement trees of the open routines, one running instance
// per execution and per traced call (its tree one that an ended instance left, or parsed).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "debugger/callee_reach.h"
#include "debugger/debugger.h"

namespace quelmo {

class EDatabaseError;
class TDebugProceduralStatement;

class TInterpretedDebugger : public TDebugger {
 public:
  // Whether the error is the server's answer to a cancelled statement (Interrupt).
  virtual bool IsCancelledStatement(const EDatabaseError&) const { return false; }
  // Starts an execution at the outer routine's start. After a finished run that was neither
  // committed nor rolled back, the new run continues that transaction (and says so).
  void ResetExecute() override;
  bool CanTraceInto() override;
  bool Run(TDebugRunTarget target) override;
  // Runs to the 0-based line of that open routine; another routine's lines never stop it.
  bool RunToLine(TDebugProcedure* routine, int line);
  // Ends the execution and rolls the debugging transaction back (a failed rollback is
  // reported as an "Error" message). Called while a command runs on another thread, it
  // interrupts that command and waits for it first.
  void AbortExecute() override;
  void StopDebugger() override;
  bool IsFinished() override;
  TDebugProcedure* GetCurrentProcedure() override;
  bool ExceptionPending() override;
  TExceptionInfo GetExceptionInfo() override;
  // Whether the execution broke (a lost connection, an internal error, an interrupted
  // statement outside the routine's control): only AbortExecute helps then.
  bool IsBroken() const { return broken_; }
  // A run stops (suspended) once the execution has taken this many steps; 0: no limit.
  std::uint64_t StepLimit = 0;
  // Steps taken since the execution started (a run's steps included).
  std::uint64_t StepsTaken() const { return steps_; }
  // The running instances alive now (one per frame of the call stack).
  std::size_t RunningInstanceCount() const { return running_instances_.size(); }

  TDebugProcedure* OutermostInstance() const;
  // Another user of the connection ran statements between two commands: every running
  // instance sets its settings (sql_mode, collation, schema) again before its next statement.
  void SessionChangedOutside();
  TDebugProcedure* RunningInstance = nullptr;

 protected:
  void DoStepOver() override;
  void DoTraceInto() override;
  void AfterStepOver() override;
  void AfterTraceInto() override;
  void RunCommand(const std::function<void()>& command) override;
  void RoutineOpened(TDebugProcedure& routine) override;

  // Whether the run stops now: the end, the target, a pause or a breakpoint hit.
  bool MustStop(TDebugRunTarget target, TDebugProcedure* target_routine, int start_depth, int steps,
                TBreakPointInfo* breakpoint);
  // The breakpoint counts as hit: its pass count reached and its condition true.
  bool BreakpointHit(TBreakPointInfo* breakpoint);
  void CountBreakpointHit();
  void ResetReachedHitCount();
  // The breakpoint of the current open routine on the current statement's line.
  TBreakPointInfo* CurrentBreakpoint() const;

  // The session as the user had it, read when an execution starts and put back when it ends.
  virtual void SaveSessionSettings() {}
  virtual void RestoreSessionSettings() {}

 private:
  bool RunLoop(TDebugRunTarget target, TDebugProcedure* target_routine);
  // The current statement's step; at the instance's end, the return to its caller.
  void StepCurrent();
  void ReturnToCaller();
  // Hands the finished callee's OUT/INOUT values or result to the calling statement's targets.
  void PassValuesBack(TDebugProcedure& callee, TDebugProcedure& caller,
                      TDebugProceduralStatement& call);
  // The callee's instance with its arguments, or null when the call failed as the server's
  // CALL fails (the caller's handler or end is then current).
  std::unique_ptr<TDebugProcedure> StartCall(TDebugProcedure& open_callee, TDebugProcedure& caller,
                                             TDebugProceduralStatement& call);
  // The open routine a call names, or null (with a message) when it cannot be traced.
  TDebugProcedure* FindCallee(TDebugProcedure& caller, TDebugProceduralStatement& call);
  // The same without a message: `reason` says why there is none. An unqualified name is one of
  // the caller's schema.
  TDebugProcedure* OpenCallee(TDebugProcedure& caller, TDebugProceduralStatement& call,
                              std::string& reason);
  // Enters the open callee of the current call statement; a failing CALL goes to the caller's
  // handlers instead.
  void EnterCall(TDebugProcedure& open_callee);
  // One step over the current statement. A CALL whose callee the server would run differently
  // from how it runs inside the routine (it can end the transaction, it re-enters a running
  // routine, or a function or trigger calls it) is run by the engine without stopping, and so is
  // a call inside a function or trigger (a CALL, or a function whose value a SET assigns) that
  // reaches a function changing data.
  void StepOverCurrent();
  // The open callee of the current call when it must run so; null otherwise.
  TDebugProcedure* CalleeToRunUnseen();
  // Whether the callee, or a routine it calls (by CALL or a SET's function), is a function
  // whose statements, or its callees', change data.
  bool ReachesFunctionChangingData(TDebugProcedure& callee);
  void RunUnseen(TDebugProcedure& open_callee);
  // The running instance ended (its step answered null).
  void InstanceEnded();
  // Ends the execution as by an unhandled exception: every frame but the outermost goes.
  void EndByInterrupt(const std::string& message);
  void FreeInstances();
  // The instance goes; the open routine it is an activation of keeps its tree.
  void KeepTreeOf(std::unique_ptr<TDebugProcedure> instance);
  void CheckNotBroken() const;

  std::vector<std::unique_ptr<TDebugProcedure>> running_instances_;  // outermost first
  // For one run: what each callee leads to, the routines that cannot be opened (by schema and
  // name), and the callees the user was told run unseen.
  TCalleeReach reach_{[this](TDebugProcedure& from, TDebugProceduralStatement& call) {
    std::string reason;
    return OpenCallee(from, call, reason);
  }};
  std::map<std::string, std::string> unopenable_;  // with why
  std::vector<const TDebugProcedure*> told_unseen_;
  bool broken_ = false;
  std::uint64_t steps_ = 0;
  // Run To Cursor: the line of the target routine the run last stood on (-1: none yet).
  int run_to_previous_line_ = -1;
};

}  // namespace quelmo
