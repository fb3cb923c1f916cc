#include "debugger/debug_watch_values.h"

#include "debugger/call_stack.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "debugger/debug_routines.h"
#include "debugger/debug_text.h"
#include "debugger/debugger.h"
#include "foundation/ascii_text.h"

namespace quelmo {
namespace {

constexpr TDebugVariableKinds kWatchedKinds =
    KindBit(TDebugVariableKind::Local) | KindBit(TDebugVariableKind::In) |
    KindBit(TDebugVariableKind::Out) | KindBit(TDebugVariableKind::InOut);

std::string InvalidExpression(std::string_view expression) {
  return "Invalid Expression: " + std::string(expression);
}

// The server's error with its number and SQLSTATE, as the debugger's other reports show it.
std::string ServerErrorText(const EDebuggerServerRuntimeError& error) {
  if (error.ErrorNumber() == 0) return error.what();
  return "Error " + std::to_string(error.ErrorNumber()) + " (" + error.SqlState() +
         "): " + error.ErrorText();
}

// The value of an expression in the instance, its diagnostics area kept.
TSqlValue Evaluated(TDebugProcedure& running, std::string_view expression,
                    const TDebugDatatype* type) {
  const TDebugProcedure::TKeptDiagnostics kept(running);
  return running.Evaluate(expression, type);
}

}  // namespace

TCallStackItem* InnermostFrameOf(TDebugger& debugger, const TDebugProcedure* open_routine) {
  return open_routine == nullptr ? nullptr : debugger.CallStack.FindByProcedure(open_routine);
}

TDebugProcedure* RunningInstanceOf(const TCallStackItem* frame) {
  return frame == nullptr ? nullptr : dynamic_cast<TDebugProcedure*>(frame->RunningInstance);
}

std::string WatchValueText(TDebugProcedure* running, std::string_view expression) {
  expression = TrimBlanks(expression);
  if (running == nullptr) return kNoRunningInstance;
  try {
    const TSqlValue value = Evaluated(*running, expression, nullptr);
    if (value.IsNull()) return "<null>";
    std::string text = value.ToText();
    return text.empty() ? "<null>" : text;
  } catch (const EDebuggerError&) {
    return InvalidExpression(expression);
  }
}

TEvaluateResult EvaluateInFrame(TCallStackItem* frame, std::string_view expression) {
  expression = TrimBlanks(expression);
  TEvaluateResult result;
  TDebugProcedure* running = RunningInstanceOf(frame);
  if (running == nullptr) {
    result.Text = kNoRunningInstance;
    result.Failed = true;
    return result;
  }
  if (const TDebugVariable* variable = frame->FindRuntimeVariable(expression, kWatchedKinds)) {
    result.Text = DebugVariableToDisplayText(*variable);
    result.IsVariable = true;
    return result;
  }
  try {
    TDebugVariable shown;
    shown.Value = Evaluated(*running, expression, nullptr);
    result.Text = DebugVariableToDisplayText(shown);
  } catch (const EDebuggerError&) {
    result.Text = InvalidExpression(expression);
    result.Failed = true;
  }
  return result;
}

TEvaluateResult ModifyInFrame(TCallStackItem* frame, std::string_view name,
                              std::string_view new_value) {
  name = TrimBlanks(name);
  new_value = TrimBlanks(new_value);
  TEvaluateResult result;
  result.Failed = true;
  TDebugProcedure* running = RunningInstanceOf(frame);
  TDebugVariable* variable =
      running == nullptr ? nullptr : frame->FindRuntimeVariable(name, kWatchedKinds);
  if (variable == nullptr) {
    result.Text = running == nullptr ? kNoRunningInstance : InvalidExpression(name);
    return result;
  }
  const TSqlValue before = variable->Value;
  try {
    const TDebugProcedure::TKeptDiagnostics kept(*running);
    // A date typed as is means that text; the store converts it as the server converts a text.
    const TSqlValue value = IsDateTimeText(new_value) && !IsQuotedText(new_value)
                                ? TSqlValue::FromText(std::string(new_value))
                                : running->Evaluate(new_value, nullptr);
    AssignDebugVariable(*running, *variable, value, running->GetSqlMode());
  } catch (const EDebuggerServerRuntimeError& error) {
    variable->Value = before;
    result.Text = ServerErrorText(error);
    return result;
  } catch (const EDebuggerError& error) {
    variable->Value = before;
    result.Text = error.what();
    return result;
  }
  result.Failed = false;
  result.IsVariable = true;
  result.Text = DebugVariableToDisplayText(*variable);
  return result;
}

}  // namespace quelmo
