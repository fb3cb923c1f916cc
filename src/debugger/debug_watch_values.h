// Watches, the evaluate dialog and Modify: expressions evaluated in a paused run, in the running
// instance of a routine's frame. They run on the thread that runs the debugger's commands,
// between two commands, and never change what the routine sees: its diagnostics area is kept
// as the routine left it, and a refused store leaves the variable as it was.
#pragma once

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
// shows it; else the expression's value, a text in single quotes and NULL as "<null>".
TEvaluateResult EvaluateInFrame(TCallStackItem* frame, std::string_view expression);

// Stores the value of `new_value` into the frame's variable named `name` as a SET of the
// routine stores it (its sql_mode, its declared type). An unquoted date or time text is taken
// as that text. When the evaluation or the store fails the variable keeps its value and the
// server's error is the answer.
TEvaluateResult ModifyInFrame(TCallStackItem* frame, std::string_view name,
                              std::string_view new_value);

}  // namespace quelmo
