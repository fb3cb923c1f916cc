#include "debugger/loop_statements.h"

#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "debugger/flow_statements.h"

namespace quelmo {

TInterpretedDebugStatement* TDebugLoopingStatement::Step() {
  const bool at_head = Current == nullptr;
  const bool pass_done =
      !at_head && static_cast<std::size_t>(CurrentIndex) + 1 >= Statements.size();
  if (pass_done) ++IterationCount;
  // WHILE tests once at the head of every pass, REPEAT once after each pass.
  if ((at_head && PreTest) || (pass_done && !PreTest)) {
    TDebugProcedure& root = Root();
    root.BeginStatement(this);
    bool must_exit = false;
    try {
      must_exit = MustExitLoop();
    } catch (const EDebuggerServerRuntimeError& error) {
      // The loop is the raising statement: a CONTINUE handler resumes after it.
      root.DoMessage(this, "Error", DebuggerErrorText(error));
      return root.HandleException(error, this);
    }
    if (must_exit) return ExitLoop();
    // A warning of the condition is the loop's: its CONTINUE handler resumes after the loop.
    if (TDebugExceptionHandler* handler = root.WarningHandler(this)) return handler;
  }
  if (pass_done) {
    Root().DoMessage(this, "Loop", "Looping, count: " + std::to_string(IterationCount) + ".");
    Current = nullptr;
    CurrentIndex = 0;
    return this;  // the stop at the loop head before the next pass
  }
  if (Statements.empty()) return ParentStep();
  CurrentIndex = at_head ? 0 : CurrentIndex + 1;
  Current = Statements[CurrentIndex];
  Current->Reset();
  return Current;
}

TInterpretedDebugStatement* TDebugLoopingStatement::ExitLoop() {
  Root().DoMessage(this, "Loop", "Loop executed " + std::to_string(IterationCount) + " times.");
  Current = nullptr;
  CurrentIndex = 0;
  return ParentStep();
}

void TDebugLoopingStatement::Reset() {
  TDebugCompoundStatement::Reset();
  IterationCount = 0;
}

void TDebugLoopingStatement::NextIteration() {
  ++IterationCount;
  Current = nullptr;
  CurrentIndex = 0;
  Root().DoMessage(this, "Loop", "Looping, count: " + std::to_string(IterationCount) + ".");
}

bool TDebugWhileDoStatement::MustExitLoop() {
  return !Root().EvaluateCondition(Expression).IsTrue;
}

bool TDebugRepeatUntilStatement::MustExitLoop() {
  return Root().EvaluateCondition(Expression).IsTrue;
}

bool TDebugLoopStatement::HasExitStatement() {
  for (TInterpretedDebugStatement* statement : FlattenStatements(this)) {
    if (dynamic_cast<TDebugBreakStatement*>(statement) != nullptr ||
        dynamic_cast<TDebugReturnStatement*>(statement) != nullptr) {
      return true;
    }
  }
  return false;
}

}  // namespace quelmo
