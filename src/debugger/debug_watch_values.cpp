/*
 * Evaluates expressions and changes variables in a routine's stack frame, and turns the outcome
 * into text. EvaluateForRoutine and EvaluateForCurrentFrame pick an instance and a frame and pass
 * them to a callback; WatchValueText, EvaluateInFrame and ModifyInFrame do the work on what they
 * are given. Instance and frame can be null, which yields a fixed text instead of an evaluation.
 * Engine errors become result text, while other exceptions reach the caller.
 */
#include "debugger/debug_watch_values.h"

#include "db/db_errors.h"
#include "debugger/call_stack.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "debugger/debug_routines.h"
#include "debugger/debug_text.h"
#include "debugger/debugger.h"
#include "debugger/interpreted_debugger.h"
#include "foundation/ascii_text.h"

namespace quelmo {
namespace {

// Bits 0 to 3, so 0x0F. FunctionResult is left out, and lookups with this mask do not ask for it.
constexpr TDebugVariableKinds kWatchedKinds =
    KindBit(TDebugVariableKind::Local) | KindBit(TDebugVariableKind::In) |
    KindBit(TDebugVariableKind::Out) | KindBit(TDebugVariableKind::InOut);

std::string InvalidExpression(std::string_view expression) {
  return "Invalid Expression: " + std::string(expression);
}

// An evaluation interrupted (Reset, Stop) fails as an expression the server refuses does; a lost
// server (a killed connection shares the interrupt's SQLSTATE) and the engine's own faults pass
// on.
template <typename Evaluation>
auto Interruptible(const TDebugProcedure& running, const Evaluation& evaluation) {
  try {
    return evaluation();
  } catch (const EDatabaseError& error) {
    const auto* debugger = dynamic_cast<const TInterpretedDebugger*>(running.Debugger);
    // The plain throw passes on the original exception, also when the routine runs under another
    // kind of debugger.
    if (debugger == nullptr || !debugger->IsCancelledStatement(error)) throw;
    // The number and SQLSTATE are carried over into the type that ModifyInFrame's first handler
    // catches.
    throw EDebuggerServerRuntimeError(static_cast<unsigned>(error.ErrorNumber()), error.SqlState(),
                                      "The evaluation was interrupted.");
  }
}

// The value of an expression in the instance, its diagnostics area kept.
TSqlValue Evaluated(TDebugProcedure& running, std::string_view expression,
                    const TDebugDatatype* type) {
  // Must be declared before the evaluation: its scope then spans the whole call and ends even when
  // that throws.
  const TDebugProcedure::TKeptDiagnostics kept(running);
  return Interruptible(running, [&] { return running.Evaluate(expression, type); });
}

}  // namespace

TCallStackItem* InnermostFrameOf(TDebugger& debugger, const TDebugProcedure* open_routine) {
  return open_routine == nullptr ? nullptr : debugger.CallStack.FindByProcedure(open_routine);
}

TDebugProcedure* RunningInstanceOf(const TCallStackItem* frame) {
  // A frame without an instance, or with one of another type, gives null as well.
  return frame == nullptr ? nullptr : dynamic_cast<TDebugProcedure*>(frame->RunningInstance);
}

void EvaluateForRoutine(TDebugger& debugger, const TDebugProcedure* open_routine,
                        const TEvaluation& evaluation) {
  // The caller's pointer is only compared with the open routines, not dereferenced, so a routine
  // that has been closed leads to the callback with two nulls.
  TDebugProcedure* open = nullptr;
  for (const auto& routine : debugger.OpenObjects)
    if (routine.get() == open_routine) open = routine.get();
  if (open == nullptr) {
    evaluation(nullptr, nullptr);
  } else if (debugger.RunUnderWay()) {
    // The routine may be open without being on the call stack; the callback then gets null for
    // both.
    TCallStackItem* frame = InnermostFrameOf(debugger, open);
    evaluation(RunningInstanceOf(frame), frame);
  } else {
    debugger.EvaluateOutsideRun(*open, [&](TDebugProcedure& evaluator, TCallStackItem& frame) {
      evaluation(&evaluator, &frame);
    });
  }
}

void EvaluateForCurrentFrame(TDebugger& debugger, const TEvaluation& evaluation) {
  // During a run the current frame counts, whichever routine it belongs to. Otherwise the outer
  // procedure is used, which must itself be among the open routines.
  if (debugger.RunUnderWay()) {
    TCallStackItem* frame = debugger.GetCurrentCallStackItem();
    evaluation(RunningInstanceOf(frame), frame);
  } else {
    EvaluateForRoutine(debugger, debugger.OuterProcedure, evaluation);
  }
}

std::string WatchValueText(TDebugProcedure* running, std::string_view expression) {
  expression = TrimBlanks(expression);
  if (running == nullptr) return kNoRunningInstance;
  try {
    const TSqlValue value = Evaluated(*running, expression, nullptr);
    if (value.IsNull()) return "<null>";
    std::string text = value.ToText();
    // An empty text is shown like NULL here.
    return text.empty() ? "<null>" : text;
  } catch (const EDebuggerError&) {
    return InvalidExpression(expression);
  }
}

TEvaluateResult EvaluateInFrame(TDebugProcedure* running, TCallStackItem* frame,
                                std::string_view expression) {
  expression = TrimBlanks(expression);
  TEvaluateResult result;
  if (running == nullptr || frame == nullptr) {
    result.Text = kNoRunningInstance;
    result.Failed = true;
    return result;
  }
  // A plain variable name is answered from the frame without evaluating anything, and only this
  // path sets IsVariable.
  if (const TDebugVariable* variable = frame->FindRuntimeVariable(expression, kWatchedKinds)) {
    result.Text = DebugVariableToDisplayText(*variable);
    result.IsVariable = true;
    return result;
  }
  try {
    // Wrapping the value in a temporary variable gives expressions the same display formatting as
    // variables.
    TDebugVariable shown;
    shown.Value = Evaluated(*running, expression, nullptr);
    result.Text = DebugVariableToDisplayText(shown);
  } catch (const EDebuggerError&) {
    result.Text = InvalidExpression(expression);
    result.Failed = true;
  }
  return result;
}

TEvaluateResult ModifyInFrame(TDebugProcedure* running, TCallStackItem* frame,
                              std::string_view name, std::string_view new_value) {
  name = TrimBlanks(name);
  new_value = TrimBlanks(new_value);
  TEvaluateResult result;
  // Failure is the starting assumption, so each early return reports it; only a completed store
  // clears it.
  result.Failed = true;
  TDebugVariable* variable = running == nullptr || frame == nullptr
                                 ? nullptr
                                 : frame->FindRuntimeVariable(name, kWatchedKinds);
  if (variable == nullptr) {
    result.Text = running == nullptr ? kNoRunningInstance : InvalidExpression(name);
    return result;
  }
  // The start frame holds what a run starts from: an OUT parameter starts NULL, as the
  // server's CALL starts it.
  if (frame->RunningInstance == nullptr && variable->Kind == TDebugVariableKind::Out) {
    result.Text = "\"" + variable->Name + "\" is an OUT parameter: a run starts it as NULL.";
    return result;
  }
  // Both handlers put this value back, so a store that is refused or interrupted halfway does not
  // leave a changed variable.
  const TSqlValue before = variable->Value;
  try {
    // Covers the evaluation and the store together, as both run inside this scope.
    const TDebugProcedure::TKeptDiagnostics kept(*running);
    // Evaluated as an expression, an unquoted 2024-05-06 would be a subtraction giving 2013, so it
    // is taken as text. With quotes it goes through Evaluate like other input.
    Interruptible(*running, [&] {
      // A date typed as is means that text; the store converts it as the server converts a
      // text.
      const TSqlValue value = IsDateTimeText(new_value) && !IsQuotedText(new_value)
                                  ? TSqlValue::FromText(std::string(new_value))
                                  : running->Evaluate(new_value, nullptr);
      AssignDebugVariable(*running, *variable, value, running->GetSqlMode());
    });
  } catch (const EDebuggerServerRuntimeError& error) {
    variable->Value = before;
    result.Text = EvaluationErrorText(error);
    return result;
  } catch (const EDebuggerError& error) {
    // Takes the engine errors that the more specific handler above did not match; the order of the
    // two matters.
    variable->Value = before;
    result.Text = error.what();
    return result;
  }
  result.Failed = false;
  result.IsVariable = true;
  // Shows the variable after the store, so a value converted to the declared type appears as
  // stored, not as typed.
  result.Text = DebugVariableToDisplayText(*variable);
  return result;
}

}  // namespace quelmo
