#include "debugger/interpreted_debugger.h"

#include <algorithm>

#include "db/connection.h"
#include "db/db_errors.h"
#include "db/transaction.h"
#include "debugger/call_checks.h"
#include "debugger/data_statements.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "debugger/debug_routines.h"
#include "debugger/debug_text.h"
#include "debugger/procedural_statements.h"
#include "foundation/ascii_text.h"
#include "foundation/assertion.h"
#include "foundation/qualified_name.h"

namespace quelmo {

namespace {

constexpr const char* kTraceIntoCalls = "TRACE_INTO_CALLS";

// The routine's parameters in the order of its declaration (a function's result left out): the
// order the arguments of a call are written in. The roots hold them in that order.
std::vector<TDebugVariable*> DeclaredParameters(TDebugProcedure& routine) {
  std::vector<TDebugVariable*> parameters;
  for (const auto& variable : routine.Variables) {
    if (variable->Kind == TDebugVariableKind::In || variable->Kind == TDebugVariableKind::Out ||
        variable->Kind == TDebugVariableKind::InOut) {
      parameters.push_back(variable.get());
    }
  }
  // Roots loaded from the schema model list inputs first; a call binds by declared position.
  std::stable_sort(
      parameters.begin(), parameters.end(),
      [](const TDebugVariable* a, const TDebugVariable* b) { return a->Position < b->Position; });
  return parameters;
}

// A variable's value as the store into another routine's variable takes it. A text kept as its
// own bytes (a character set other than Unicode) is read by the server, which converts it where
// the target's character set differs.
TSqlValue PassedValue(TDebugProcedure& reader, TDebugProcedure& owner, const TDebugVariable& source,
                      const TDebugVariable& target) {
  if (source.Value.Kind() != TSqlValueKind::Bytes || !IsStringDatatype(source.DataType)) {
    return source.Value;
  }
  return reader.Evaluate(TDebugRoutines::GetRoutinesClass().VariableLiteral(owner, source),
                         &target);
}

}  // namespace

TDebugProcedure* TInterpretedDebugger::OutermostInstance() const {
  return running_instances_.empty() ? nullptr : running_instances_.front().get();
}

void TInterpretedDebugger::SessionChangedOutside() {
  for (const auto& instance : running_instances_) instance->SessionChangedOutside();
}

void TInterpretedDebugger::RoutineOpened(TDebugProcedure& routine) {
  auto* interpreted = dynamic_cast<TInterpretedDebugProcedure*>(&routine);
  if (interpreted == nullptr) {
    throw EDebuggerInternalError(
        "Unknown debugging class in TInterpretedDebugger.DoPrepareInternals.");
  }
  interpreted->Prepared = true;
}

void TInterpretedDebugger::ResetExecute() {
  InterruptCommandOfOtherThread();
  TCommandGuard guard(*this);
  Assert(OuterProcedure != nullptr, "No routine prepared for debugging.");
  Assert(OuterProcedure->ExecutionTreeBuilt, "No Execution Tree generated.");
  if (auto* interpreted = dynamic_cast<IInterpretedDebugRoutine*>(OuterProcedure)) {
    if (interpreted->HasHintOfSeverity({TDebugMessageSeverity::Error})) {
      throw EDebuggerParserError("Parser found errors, this routine cannot be debugged.");
    }
  }
  if (Executing) {
    // A finished run keeps its changes for the user to commit; anything else is given up.
    if (!IsFinished() || broken_) {
      AbortExecute();
    } else {
      FreeInstances();
      Executing = false;
    }
  }
  // A transaction still open (a finished run not yet committed) is continued: a second START
  // TRANSACTION would commit it.
  const bool continuing = Transaction->InTransaction();
  if (Transaction->GetAutoCommit()) Transaction->SetAutoCommit(false);
  Transaction->Start();
  if (connection_ != nullptr) connection_.load()->SetExecutionActive(true);
  try {
    SaveSessionSettings();
  } catch (...) {
    if (connection_ != nullptr) connection_.load()->SetExecutionActive(false);
    throw;
  }
  std::unique_ptr<TDebugProcedure> instance = OuterProcedure->NewActivation();
  TCallStackItem& frame = CallStack.Push(OuterProcedure);
  frame.RunningInstance = instance.get();
  StartCallStackItem->CopyValuesTo(instance->Variables);
  StartCallStackItem->CopyValuesTo(frame.Variables);
  // A routine starts with the conditions of its call and of storing its arguments, as the
  // server's CALL does.
  if (!OuterProcedure->IsTrigger()) {
    for (const TDebugCondition& note : instance->CallNotes(instance->RoutineName)) {
      instance->Diagnostics.push_back({note, {}, NextConditionSerial()});
    }
    instance->Diagnostics.insert(instance->Diagnostics.end(), OuterProcedure->Diagnostics.begin(),
                                 OuterProcedure->Diagnostics.end());
    instance->ArgumentConditions = instance->Diagnostics;
  }
  instance->CallAreaGeneration = instance->DiagnosticsGeneration();
  RunningInstance = instance.get();
  CurrentStatement = instance.get();
  running_instances_.push_back(std::move(instance));
  CurrentProcedure = OuterProcedure;
  Executing = true;
  steps_ = 0;
  reach_.Clear();
  unopenable_.clear();
  told_unseen_.clear();
  broken_ = false;
  PauseRequested = false;
  if (continuing) {
    FireMessage(*OuterProcedure, nullptr, "Transaction",
                "The previous run was neither committed nor rolled back: this run continues its "
                "transaction.");
  }
}

bool TInterpretedDebugger::CanTraceInto() {
  TCommandGuard guard(*this);
  if (!Executing || CurrentStatement == nullptr) return false;
  if (dynamic_cast<TDebugExecuteProcedureStatement*>(CurrentStatement) != nullptr) return true;
  auto* function = dynamic_cast<TDebugFunctionCallStatement*>(CurrentStatement);
  return function != nullptr && function->Traceable;
}

void TInterpretedDebugger::CheckNotBroken() const {
  if (broken_) throw EDebuggerError("The execution was interrupted; reset it.");
}

void TInterpretedDebugger::RunCommand(const std::function<void()>& command) {
  // A pause belongs to the stepping command it arrived before or during: one given while the
  // command was on its way to the worker still stops it, and none outlives it.
  struct TPauseUsedUp {
    std::atomic<bool>& requested;
    ~TPauseUsedUp() { requested = false; }
  } pause_used_up{PauseRequested};
  CheckNotBroken();
  if (!Executing) throw EDebuggerError("The execution has not started; reset it first.");
  try {
    command();
  } catch (const EDebuggerBreakpointConditionError&) {
    throw;  // nothing of the routine ran
  } catch (const EDatabaseError& error) {
    if (!IsCancelledStatement(error)) {
      broken_ = true;
      throw;
    }
    try {
      EndByInterrupt("The execution was interrupted by the user.");
    } catch (...) {
      broken_ = true;
      throw;
    }
  } catch (...) {
    // The statement that raised may have reached the server: it never runs again.
    broken_ = true;
    throw;
  }
}

bool TInterpretedDebugger::IsFinished() {
  TCommandGuard guard(*this);
  return CurrentStatement == nullptr && RunningInstance == OutermostInstance();
}

TDebugProcedure* TInterpretedDebugger::GetCurrentProcedure() {
  TCommandGuard guard(*this);
  return RunningInstance;
}

bool TInterpretedDebugger::ExceptionPending() {
  TCommandGuard guard(*this);
  return RunningInstance != nullptr && RunningInstance->HasException();
}

TExceptionInfo TInterpretedDebugger::GetExceptionInfo() {
  TCommandGuard guard(*this);
  return RunningInstance != nullptr ? RunningInstance->ExceptionInfo : TExceptionInfo{};
}

TBreakPointInfo* TInterpretedDebugger::CurrentBreakpoint() const {
  if (CurrentStatement == nullptr || CurrentProcedure == nullptr) return nullptr;
  if (CurrentStatement->SourceInfo == nullptr) return nullptr;
  return CurrentProcedure->FindBreakpoint(CurrentStatement->GetLine());
}

void TInterpretedDebugger::CountBreakpointHit() {
  if (TBreakPointInfo* breakpoint = CurrentBreakpoint()) {
    ++breakpoint->HitCount;
    ++breakpoint->Arrivals;
  }
}

void TInterpretedDebugger::ResetReachedHitCount() {
  TBreakPointInfo* breakpoint = CurrentBreakpoint();
  if (breakpoint != nullptr &&
      (breakpoint->PassCount == 0 || breakpoint->HitCount >= breakpoint->PassCount)) {
    breakpoint->HitCount = 0;
  }
}

void TInterpretedDebugger::AfterStepOver() {
  ResetReachedHitCount();
  if (CallStack.Count() > 0) CallStack.GetCurrentItem().ReturnLine = -1;
}

void TInterpretedDebugger::AfterTraceInto() {
  AfterStepOver();
}

void TInterpretedDebugger::DoStepOver() {
  if (IsFinished()) return;
  StepOverCurrent();
}

void TInterpretedDebugger::StepOverCurrent() {
  if (TDebugProcedure* callee = CalleeToRunUnseen()) {
    RunUnseen(*callee);
    return;
  }
  StepCurrent();
}

TDebugProcedure* TInterpretedDebugger::CalleeToRunUnseen() {
  auto* call = dynamic_cast<TDebugProceduralStatement*>(CurrentStatement);
  if (call == nullptr || RunningInstance == nullptr) return nullptr;
  TDebugProcedure& caller = *RunningInstance;
  const bool sub_statement = SubStatementContext(caller) != nullptr;
  auto* function = dynamic_cast<TDebugFunctionCallStatement*>(call);
  if (function != nullptr && (!function->Traceable || !sub_statement)) return nullptr;
  std::string reason;
  TDebugProcedure* callee = OpenCallee(caller, *call, reason);
  if (callee == nullptr) return nullptr;
  std::string why;
  const char* kind = "Message";
  if (function == nullptr) {
    const TCalleeReach::TReach& reach = reach_.Of(*callee);
    const bool recursive = std::any_of(reach.Routines.begin(), reach.Routines.end(),
                                       [&caller](const TDebugProcedure* routine) {
                                         return InstancesOnStack(caller, *routine) > 0;
                                       });
    if (recursive) {
      why = "it calls a routine that is running, whose recursion the server counts";
    } else if (sub_statement && (reach.Traits & kTraitsRefusedInFunction)) {
      why = "a function or trigger calls it, which the server checks statement by statement";
    } else if (reach.Traits & kTraitsEndingTransaction) {
      why = "it can end the transaction; its COMMIT, ROLLBACK and DDL act on the debugging "
            "transaction as the routine's own do";
      kind = "Transaction";
    }
  }
  // Sent whole, a statement calling a function is rolled back when the function fails; inside
  // a function or trigger it is a sub-statement, whose function's earlier work the server keeps.
  if (why.empty() && sub_statement && ReachesFunctionChangingData(*callee)) {
    why = "inside a function or trigger, a function it reaches changes data, whose earlier work "
          "the server keeps when a later statement of it fails";
  }
  if (why.empty()) return nullptr;
  if (std::find(told_unseen_.begin(), told_unseen_.end(), callee) == told_unseen_.end()) {
    told_unseen_.push_back(callee);
    FireMessage(caller, call, kind,
                callee->SchemaName + "." + callee->RoutineName +
                    " is run by the debugger without stopping: " + why + ".");
  }
  return callee;
}

bool TInterpretedDebugger::ReachesFunctionChangingData(TDebugProcedure& callee) {
  for (TDebugProcedure* routine : reach_.Of(callee, true).Routines) {
    if (routine->RoutineObjectType() == TXNR_ObjectType::Function &&
        (reach_.Of(*routine, true).Traits & kTraitChangesData)) {
      return true;
    }
  }
  return false;
}

void TInterpretedDebugger::RunUnseen(TDebugProcedure& open_callee) {
  const std::size_t depth = running_instances_.size();
  EnterCall(open_callee);
  // A pause or the step limit stops it inside, where the user then sees it.
  while (running_instances_.size() > depth && !PauseRequested &&
         (StepLimit == 0 || steps_ < StepLimit)) {
    StepOverCurrent();
  }
}

void TInterpretedDebugger::StepCurrent() {
  ++steps_;
  if (CurrentStatement == nullptr) {
    ReturnToCaller();
    return;
  }
  TInterpretedDebugStatement* statement = CurrentStatement;
  // On an exception the statement stays current, so nothing runs it a second time unseen.
  TInterpretedDebugStatement* next = statement->Step();
  CurrentStatement = next;
  if (next == nullptr) InstanceEnded();
  CountBreakpointHit();
}

void TInterpretedDebugger::InstanceEnded() {
  TDebugProcedure& ended = *RunningInstance;
  ended.EndRun();
  if (&ended != OutermostInstance()) return;  // the next step returns to the caller
  // A function's own area stays with it: its caller sees only what its RETURN raised.
  if (ended.RoutineObjectType() == TXNR_ObjectType::Function && !ended.HasException()) {
    ended.RaiseCallConditions(ended.ReturnConditions(), true);
  }
  RestoreSessionSettings();
  if (OnRoutineFinished) OnRoutineFinished(CurrentProcedure, RunningInstance);
}

void TInterpretedDebugger::DoTraceInto() {
  if (!CanTraceInto()) {
    DoStepOver();
    return;
  }
  auto& call = dynamic_cast<TDebugProceduralStatement&>(*CurrentStatement);
  TDebugProcedure* open_callee = FindCallee(*RunningInstance, call);
  if (open_callee == nullptr) {
    DoStepOver();
    return;
  }
  EnterCall(*open_callee);
}

void TInterpretedDebugger::EnterCall(TDebugProcedure& open_callee) {
  auto& call = dynamic_cast<TDebugProceduralStatement&>(*CurrentStatement);
  TDebugProcedure& caller = *RunningInstance;
  ++steps_;
  std::unique_ptr<TDebugProcedure> callee;
  try {
    callee = StartCall(open_callee, caller, call);
  } catch (const EDebuggerServerRuntimeError& error) {
    // The CALL's own error, as the server raises it: the caller's handlers see it.
    CurrentStatement = caller.HandleException(error, &call);
    if (CurrentStatement == nullptr) InstanceEnded();
    CountBreakpointHit();
    return;
  }
  if (CallStack.Count() > 0) CallStack.GetCurrentItem().ReturnLine = call.GetLine();
  TCallStackItem& frame = CallStack.Push(&open_callee);
  frame.RunningInstance = callee.get();
  frame.CallLine = call.GetLine();
  frame.UpdateFrom(callee->Variables);
  TDebugProcedure* instance = callee.get();
  running_instances_.push_back(std::move(callee));
  RunningInstance = instance;
  CurrentProcedure = &open_callee;
  CurrentStatement = instance;
  CurrentStatement = instance->Step();
  if (CurrentStatement == nullptr) InstanceEnded();
  CountBreakpointHit();
}

TDebugProcedure* TInterpretedDebugger::FindCallee(TDebugProcedure& caller,
                                                  TDebugProceduralStatement& call) {
  std::string reason;
  TDebugProcedure* routine = OpenCallee(caller, call, reason);
  if (routine == nullptr) {
    FireMessage(caller, &call, "Warning",
                "Cannot trace into " + reason + ": the call is stepped over.");
  }
  return routine;
}

TDebugProcedure* TInterpretedDebugger::OpenCallee(TDebugProcedure& caller,
                                                  TDebugProceduralStatement& call,
                                                  std::string& reason) {
  // An unqualified name is the caller's schema's.
  auto [schema, name] = SplitQualifiedName(call.Expression);
  if (schema.empty()) schema = caller.SchemaName;
  const bool function = dynamic_cast<TDebugFunctionCallStatement*>(&call) != nullptr;
  const std::string key = std::string(function ? "F " : "P ") + schema + "." + name;
  if (const auto known = unopenable_.find(key); known != unopenable_.end()) {
    reason = known->second;
    return nullptr;
  }
  TDebugProcedure* routine = nullptr;
  try {
    routine = FindAndOpenRoutine(name, schema, function ? 10 : 9);
    if (routine == nullptr) reason = "no such routine";
  } catch (const EDebuggerObjectAlreadyOpenError& error) {
    routine = error.Procedure;
  } catch (const std::exception& error) {
    reason = DebuggerErrorText(error);
  }
  if (routine != nullptr) {
    auto* interpreted = dynamic_cast<IInterpretedDebugRoutine*>(routine);
    if (interpreted != nullptr && interpreted->HasHintOfSeverity({TDebugMessageSeverity::Error})) {
      reason = "it has parse errors";
      routine = nullptr;
    }
  }
  if (routine == nullptr) {
    reason = schema + "." + name + " (" + reason + ")";
    unopenable_.emplace(key, reason);
  }
  return routine;
}

std::unique_ptr<TDebugProcedure> TInterpretedDebugger::StartCall(TDebugProcedure& open_callee,
                                                                 TDebugProcedure& caller,
                                                                 TDebugProceduralStatement& call) {
  caller.BeginStatement(&call);
  // The server's checks before anything of the call runs, its arguments included.
  caller.PrepareSession();
  CheckCallAllowed(caller, open_callee);
  std::unique_ptr<TDebugProcedure> callee = open_callee.NewActivation();
  const bool function = dynamic_cast<TDebugFunctionCallStatement*>(&call) != nullptr;
  const std::vector<TDebugVariable*> parameters = DeclaredParameters(*callee);
  const std::string routine_name = callee->SchemaName + "." + callee->RoutineName;
  if (parameters.size() != call.InputExpressions.size()) {
    throw EDebuggerServerRuntimeError(1318, "42000",
                                      std::string("Incorrect number of arguments for ") +
                                          (function ? "FUNCTION " : "PROCEDURE ") + routine_name +
                                          "; expected " + std::to_string(parameters.size()) +
                                          ", got " + std::to_string(call.InputExpressions.size()));
  }
  // Every argument is read before the callee starts; a failure is the CALL's own.
  std::vector<TSqlValue> values(parameters.size());
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    TDebugVariable& parameter = *parameters[i];
    const std::string argument(TrimBlanks(call.InputExpressions[i]));
    TDebugVariable* local = call.ArgumentVariable(caller, i);
    if (parameter.Kind != TDebugVariableKind::In && local == nullptr &&
        !argument.starts_with('@')) {
      throw EDebuggerServerRuntimeError(
          1414, "42000",
          "OUT or INOUT argument " + std::to_string(i + 1) + " for routine " + routine_name +
              " is not a variable or NEW pseudo-variable in BEFORE trigger");
    }
    if (parameter.Kind == TDebugVariableKind::Out) continue;  // starts NULL
    values[i] = local != nullptr ? PassedValue(caller, caller, *local, parameter)
                                 : caller.EvaluateArgument(argument, parameter);
  }
  // A procedure reads the caller's diagnostics area and hands back what its statements left in
  // it; a function starts an area of its own. Storing the arguments raises its conditions there,
  // where the callee sees them; a function's reach its caller with those of its RETURN.
  if (!function) callee->Diagnostics = caller.Diagnostics;
  const std::uint64_t area_before_arguments = callee->DiagnosticsGeneration();
  for (const TDebugCondition& note : callee->CallNotes(call.Expression)) callee->AddCondition(note);
  // The arguments are stored at the caller's row; the callee's body starts counting at 0.
  callee->ArgumentsFrom = &caller;
  try {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      if (parameters[i]->Kind == TDebugVariableKind::Out) continue;
      AssignDebugVariable(*callee, *parameters[i], values[i], caller.GetSqlMode(),
                          TDebugStoreKind::Argument);
    }
  } catch (...) {
    callee->ArgumentsFrom = nullptr;
    throw;
  }
  callee->ArgumentsFrom = nullptr;
  callee->RowCounter().Start();
  if (function || callee->DiagnosticsGeneration() != area_before_arguments) {
    callee->ArgumentConditions = callee->Diagnostics;
  }
  callee->CallAreaGeneration = callee->DiagnosticsGeneration();
  callee->TakeSessionFrom(caller);
  callee->TakeCountersFrom(caller);
  callee->SetSpecialVariable(kCallRowCount, 0);
  // One transaction and session: a COMMIT in the one ends what a ROLLBACK in the other can
  // undo.
  callee->Session = caller.Session;
  callee->CallerProcedure = &caller;
  callee->CallingStatement = &call;
  callee->CallDepth = caller.CallDepth + 1;
  if (function) callee->CallText = call.Text;
  return callee;
}

void TInterpretedDebugger::PassValuesBack(TDebugProcedure& callee, TDebugProcedure& caller,
                                          TDebugProceduralStatement& call) {
  // OUT and INOUT parameters come back first (a function's too, as MariaDB's do), then a
  // function's result is stored.
  const std::vector<TDebugVariable*> parameters = DeclaredParameters(callee);
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const TDebugVariable& parameter = *parameters[i];
    if (parameter.Kind == TDebugVariableKind::In) continue;
    const std::string argument(TrimBlanks(call.InputExpressions.at(i)));
    if (argument.starts_with('@')) {
      const auto& routines = TDebugRoutines::GetRoutinesClass();
      caller.AssignUserVariable(argument, routines.VariableLiteral(callee, parameter));
    } else if (TDebugVariable* target = call.ArgumentVariable(caller, i)) {
      AssignDebugVariable(caller, *target, PassedValue(caller, callee, parameter, *target),
                          caller.GetSqlMode());
    }
  }
  if (dynamic_cast<TDebugFunctionCallStatement*>(&call) != nullptr) {
    TDebugVariable* result = callee.FindVariableByKind(TDebugVariableKind::FunctionResult);
    Assert(result != nullptr && !call.OutputParams.empty() && call.OutputParams[0] != nullptr,
           "A traced function call without its result or target");
    AssignDebugVariable(caller, *call.OutputParams[0],
                        PassedValue(caller, callee, *result, *call.OutputParams[0]),
                        caller.GetSqlMode());
    return;
  }
  if (auto* procedure_call = dynamic_cast<TDebugExecuteProcedureStatement*>(&call)) {
    // ROW_COUNT() after a CALL is the CALL's own count: the rows its statements changed or
    // selected INTO, those of the calls it made included.
    procedure_call->RowCount = callee.GetSpecialVariable(kCallRowCount).value_or(0);
  }
}

void TInterpretedDebugger::ReturnToCaller() {
  TDebugProcedure* callee = RunningInstance;
  Assert(callee != OutermostInstance() && callee->CallerProcedure != nullptr &&
             callee->CallingStatement != nullptr,
         "A finished routine without a caller");
  TDebugProcedure& caller = *callee->CallerProcedure;
  TDebugProceduralStatement& call = *callee->CallingStatement;
  caller.TakeSessionFrom(*callee);
  const bool function = dynamic_cast<TDebugFunctionCallStatement*>(&call) != nullptr;
  if (!function) {
    caller.TakeCountersFrom(*callee);
    // The CALL's conditions: those of storing the arguments, then the callee's area when its
    // statements changed it (else that area still holds them), as the outermost CALL's.
    const bool changed = callee->DiagnosticsGeneration() != callee->CallAreaGeneration;
    std::vector<TDebugRaisedCondition> conditions;
    if (changed) conditions = callee->ArgumentConditions;
    conditions.insert(conditions.end(), callee->Diagnostics.begin(), callee->Diagnostics.end());
    caller.RaiseCallConditions(conditions, changed);
  } else if (!callee->HasException()) {
    // A function whose statements emptied its area leaves its caller's row counter at 0.
    if (callee->DiagnosticsGeneration() != callee->CallAreaGeneration) {
      caller.RowCounter().AreaEmptied(false);
    }
    std::vector<TDebugRaisedCondition> conditions = callee->ArgumentConditions;
    for (TDebugRaisedCondition& returned : callee->ReturnConditions()) {
      conditions.push_back(std::move(returned));
    }
    caller.RaiseCallConditions(conditions, false);
  }
  caller.Session = callee->Session;
  TInterpretedDebugStatement* next = nullptr;
  try {
    if (callee->HasException()) {
      const TExceptionInfo& info = callee->ExceptionInfo;
      const unsigned number =
          info.ErrorCode.empty() ? 0u : static_cast<unsigned>(std::stoul(info.ErrorCode));
      throw EDebuggerServerRuntimeError(number, info.SQLState, info.Message);
    }
    PassValuesBack(*callee, caller, call);
    caller.AfterStatementExecuted(&call);
    next = caller.WarningHandler(&call);
    if (next == nullptr) next = call.StepAfterCall();
  } catch (const EDebuggerServerRuntimeError& error) {
    next = caller.HandleException(error, &call);
  }
  CallStack.Pop();
  if (!CallStack.PoppedItems.empty()) CallStack.PoppedItems.back()->RunningInstance = nullptr;
  // The callee: its tree is kept for the routine's next activation.
  KeepTreeOf(std::move(running_instances_.back()));
  running_instances_.pop_back();
  RunningInstance = &caller;
  CurrentProcedure =
      FindOpenProcedure(caller.RoutineName, caller.SchemaName, caller.RoutineObjectType());
  Assert(CurrentProcedure != nullptr, "Cannot find procedure in list of open routines.");
  CurrentStatement = next;
  if (next == nullptr) InstanceEnded();
  CountBreakpointHit();
}

bool TInterpretedDebugger::Run(TDebugRunTarget target) {
  TCommandGuard guard(*this);
  bool stopped = false;
  RunCommand([&] { stopped = RunLoop(target, target >= 0 ? CurrentProcedure : nullptr); });
  return stopped;
}

bool TInterpretedDebugger::RunToLine(TDebugProcedure* routine, int line) {
  TCommandGuard guard(*this);
  bool stopped = false;
  RunCommand([&] { stopped = RunLoop(line, routine); });
  return stopped;
}

bool TInterpretedDebugger::RunLoop(TDebugRunTarget target, TDebugProcedure* target_routine) {
  bool trace = HasOption(kTraceIntoCalls);
  for (const auto& open : OpenObjects) {
    if (open.get() != OuterProcedure && !open->Breakpoints.empty()) trace = true;
  }
  const int start_depth = CallStack.Count();
  TBreakPointInfo* breakpoint = nullptr;
  run_to_previous_line_ = -1;
  for (int steps = 0;; ++steps) {
    if (MustStop(target, target_routine, start_depth, steps, breakpoint)) {
      if (!IsFinished() && OnSuspend) OnSuspend(CurrentProcedure, RunningInstance);
      return true;
    }
    if (CurrentProcedure == target_routine && CurrentStatement != nullptr &&
        CurrentStatement->SourceInfo != nullptr) {
      run_to_previous_line_ = CurrentStatement->GetLine();
    }
    if (trace && CanTraceInto()) {
      DoTraceInto();
    } else {
      DoStepOver();
    }
    breakpoint = CurrentBreakpoint();
  }
}

bool TInterpretedDebugger::MustStop(TDebugRunTarget target, TDebugProcedure* target_routine,
                                    int start_depth, int steps, TBreakPointInfo* breakpoint) {
  if (IsFinished()) return true;
  if (BreakpointHit(breakpoint)) return true;
  if (PauseRequested) return true;
  if (StepLimit > 0 && steps_ >= StepLimit) return true;
  if (target == kRunStepOut) {
    // Back in the caller, on what follows the call; from the outermost routine, the end. By
    // depth, not by routine: a recursive call's return is not the end of the routine left.
    return CallStack.Count() < start_depth;
  }
  if (target >= 0) {
    // Run To Cursor moves on first, then stops on arriving at the line, or at the first
    // statement past it when the run steps over the line from before it (a line without a
    // statement of its own). An earlier line of a loop is reached on the next pass.
    if (steps == 0 || CurrentStatement == nullptr || CurrentProcedure != target_routine ||
        CurrentStatement->SourceInfo == nullptr) {
      return false;
    }
    const int line = CurrentStatement->GetLine();
    return line == target ||
           (run_to_previous_line_ >= 0 && run_to_previous_line_ < target && line > target);
  }
  return false;
}

bool TInterpretedDebugger::BreakpointHit(TBreakPointInfo* breakpoint) {
  if (breakpoint == nullptr || breakpoint->Disabled) return false;
  const bool reached = breakpoint->PassCount == 0 || breakpoint->HitCount >= breakpoint->PassCount;
  bool hit = reached;
  const std::string condition(TrimBlanks(breakpoint->Condition));
  if (!condition.empty()) {
    TDebugProcedure& instance = *RunningInstance;
    // The condition is the debugger's own question: the routine's diagnostics stay as they are.
    const TDebugProcedure::TKeptDiagnostics kept(instance);
    try {
      hit = instance.EvaluateCondition(condition).IsTrue && hit;
    } catch (const EDebuggerServerRuntimeError& error) {
      throw EDebuggerBreakpointConditionError("The breakpoint condition \"" + condition +
                                              "\" cannot be evaluated: " +
                                              EvaluationErrorText(error));
    }
  }
  if (reached) breakpoint->HitCount = 0;
  return hit;
}

void TInterpretedDebugger::KeepTreeOf(std::unique_ptr<TDebugProcedure> instance) {
  for (const auto& open : OpenObjects) {
    if (open.get() == instance->ActivationOf) {
      open->KeepActivationTree(std::move(instance));
      return;
    }
  }
}

void TInterpretedDebugger::FreeInstances() {
  for (const auto& instance : running_instances_) instance->CloseServerCursors();
  CallStack.Clear();
  for (auto& instance : running_instances_) KeepTreeOf(std::move(instance));
  running_instances_.clear();
  RunningInstance = nullptr;
  CurrentStatement = nullptr;
}

void TInterpretedDebugger::EndByInterrupt(const std::string& message) {
  while (running_instances_.size() > 1) {
    running_instances_.back()->CloseServerCursors();
    CallStack.Pop();
    KeepTreeOf(std::move(running_instances_.back()));
    running_instances_.pop_back();
  }
  for (auto& popped : CallStack.PoppedItems) popped->RunningInstance = nullptr;
  TDebugProcedure& outermost = *running_instances_.front();
  RunningInstance = &outermost;
  CurrentProcedure = OuterProcedure;
  CurrentStatement = nullptr;
  outermost.ExceptionInfo.ExceptionClass = "EDebuggerInterrupted";
  outermost.ExceptionInfo.SQLState = "70100";
  outermost.ExceptionInfo.ErrorCode = "1317";
  outermost.SetException("EDebuggerInterrupted", message, nullptr);
  RestoreSessionSettings();
  if (OnRoutineFinished) OnRoutineFinished(CurrentProcedure, RunningInstance);
}

void TInterpretedDebugger::AbortExecute() {
  InterruptCommandOfOtherThread();
  TCommandGuard guard(*this);
  if (OutermostInstance() != nullptr && Transaction != nullptr) {
    try {
      Transaction->Rollback();
    } catch (const std::exception& error) {
      FireMessage(*OuterProcedure, nullptr, "Error",
                  "The rollback failed: " + DebuggerErrorText(error));
    }
  }
  if (Executing && !broken_) {
    try {
      RestoreSessionSettings();
    } catch (const std::exception&) {
      // The connection may be gone; the execution ends all the same.
    }
  }
  FreeInstances();
  CurrentProcedure = OuterProcedure;
  Executing = false;
  broken_ = false;
  if (connection_ != nullptr) connection_.load()->SetExecutionActive(false);
}

void TInterpretedDebugger::StopDebugger() {
  InterruptCommandOfOtherThread();
  if (Executing) AbortExecute();
  TDebugger::StopDebugger();
}

}  // namespace quelmo
