// Watches, the evaluate dialog and Modify: expressions evaluated in a paused run, in the running
// instance of a routine's frame, or outside a run by the open routine itself. They run on the
// thread that runs the debugger's commands, between two commands, and never change what the
// routine sees: its diagnostics area is kept as the routine left it, and a refused store leaves
// the variable as it was.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quelmo {

class TCallStackItem;
class TDebugProcedure;
class TDebugger;

inline constexpr const char* kNoRunningInstance = "No running instance.";

// The frame of the open routine's innermost call; null when the routine does not run.
TCallStackItem* InnermostFrameOf(TDebugger& debugger, const TDebugProcedure* open_routine);
// The running instance behind a frame; null for none or the start frame.
TDebugProcedure* RunningInstanceOf(const TCallStackItem* frame);

// What evaluates and where names are found for a routine's watches and added variables.
using TEvaluation = std::function<void(TDebugProcedure* evaluator, TCallStackItem* frame)>;
// In a run under way, the innermost running frame of the open routine (nulls without one);
// outside a run, the routine itself (TDebugger::EvaluateOutsideRun).
void EvaluateForRoutine(TDebugger& debugger, const TDebugProcedure* open_routine,
                        const TEvaluation& evaluation);
// The same for the evaluate dialog: the current frame of a run under way; outside a run the
// outer routine, its names those of the start frame.
void EvaluateForCurrentFrame(TDebugger& debugger, const TEvaluation& evaluation);

// A watch's value text: "<null>" for NULL or an empty value, else the value's text;
// "Invalid Expression: %s" when the evaluation fails; kNoRunningInstance without an instance.
std::string WatchValueText(TDebugProcedure* running, std::string_view expression);

struct TEvaluateResult {
  std::string Text;
  bool Failed = false;
  // The expression names a variable of the frame: Modify may store into it.
  bool IsVariable = false;
};
// The evaluate dialog's answer in the frame: a variable of the frame as the Variables panel
// shows it; else the expression's value by `evaluator`, a text in single quotes and NULL as
// "<null>". kNoRunningInstance without an evaluator.
TEvaluateResult EvaluateInFrame(TDebugProcedure* evaluator, TCallStackItem* frame,
                                std::string_view expression);

// Stores the value of `new_value` (evaluated by `evaluator`) into the frame's variable named
// `name` as a SET of the routine stores it (its sql_mode, its declared type). An unquoted date
// or time text is taken as that text. When the evaluation or the store fails the variable keeps
// its value and the server's error is the answer.
TEvaluateResult ModifyInFrame(TDebugProcedure* evaluator, TCallStackItem* frame,
                              std::string_view name, std::string_view new_value);

}  // namespace quelmo
