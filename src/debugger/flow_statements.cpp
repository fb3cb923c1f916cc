/*
 * Carries out SET and RETURN and the jumps of LEAVE and ITERATE by walking the statement tree.
 * Step returns the statement to run next, or null when the routine has ended. The jumps first find
 * their label among the siblings of the statements around them, then leave the blocks in between,
 * and only then hand control to the target. A label that cannot be found raises an internal error
 * before any block is left.
 */
#include "debugger/flow_statements.h"

#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "debugger/debug_routines.h"
#include "debugger/loop_statements.h"
#include "foundation/ascii_text.h"
#include "foundation/assertion.h"

namespace quelmo {

namespace {

std::string LabelNotFound(const std::string& label) {
  return "Cannot find label \"" + label + "\".";
}

}  // namespace

void TDebugAssignmentStatement::Execute() {
  TDebugProcedure& root = Root();
  if (Variable == nullptr) {
    Assert(!UserVariable.empty(), "No variable for SET");
    // A statement of its own on the server, unlike a local's SET: its tables empty the area.
    root.BeginTableStatement(Expression);
    root.AssignUserVariable(UserVariable, Expression);
    root.SetSpecialVariable("ROW_COUNT", 0);
    return;
  }
  root.AssignExpression(*Variable, Expression);
}

void TDebugReturnStatement::Execute() {
  TDebugProcedure& root = Root();
  TDebugVariable* result = root.FindVariableByKind(TDebugVariableKind::FunctionResult);
  Assert(result != nullptr, "No return variable for RETURN?");
  root.AssignExpression(*result, Expression);
}

TInterpretedDebugStatement* TDebugReturnStatement::Step() {
  TDebugProcedure& root = Root();
  root.BeginStatement(this);
  // Set before the expression is evaluated, so it also holds when that fails. A server error then
  // goes to HandleException, which picks the next statement, and the blocks are not left here.
  root.ReturnReached = true;
  try {
    Execute();
  } catch (const EDebuggerServerRuntimeError& error) {
    return root.HandleException(error, this);
  }
  // A RETURN in a handler's body ends the function normally: the condition the handler took is
  // handled.
  root.ClearException();
  LeaveBlocksOf(this, &root);
  return nullptr;
}

TDebugLabelStatement* TDebugLabelSearchStatement::FindLabel() {
  for (TInterpretedDebugStatement* around = this; around->Parent != nullptr;
       around = around->Parent) {
    const auto& siblings = around->Parent->Statements;
    // Starts at 1 because a label is looked for at i - 1: with siblings [label, loop] and the loop
    // around this statement, i = 1 matches the loop and index 0 gives the label. A label of
    // another name lets the search go on outwards.
    for (std::size_t i = 1; i < siblings.size(); ++i) {
      if (siblings[i] != around) continue;
      auto* label = dynamic_cast<TDebugLabelStatement*>(siblings[i - 1]);
      if (label != nullptr && SameTextAscii(label->Expression, Expression)) return label;
    }
  }
  return nullptr;
}

TInterpretedDebugStatement* TDebugLabelSearchStatement::Labelled(TDebugLabelStatement* label) {
  const auto& siblings = label->Parent->Statements;
  // A label that is the last sibling labels nothing, so the loop ends before it and the error
  // below is raised.
  for (std::size_t i = 0; i + 1 < siblings.size(); ++i) {
    if (siblings[i] == label) return siblings[i + 1];
  }
  throw EDebuggerInternalError("Cannot find the statement after label \"" + Expression + "\".");
}

void TDebugLabelSearchStatement::LeaveBlocksUpTo(TInterpretedDebugStatement* outermost) {
  LeaveBlocksOf(this, outermost);
}

TInterpretedDebugStatement* TDebugBreakStatement::Step() {
  TDebugProcedure& root = Root();
  const std::string message =
      "Loop aborted to label \"" + Expression + "\", continuing execution after looping statement.";
  if (TDebugLabelStatement* label = FindLabel()) {
    TInterpretedDebugStatement* labelled = Labelled(label);
    LeaveBlocksUpTo(labelled);
    if (auto* loop = dynamic_cast<TDebugCompoundStatement*>(labelled)) {
      // Forgets the position inside the loop or block being left, so it no longer points at the
      // statement that was running.
      loop->Current = nullptr;
      loop->CurrentIndex = 0;
    }
    root.DoMessage(this, "Loop", message);
    return label->Parent->Step();
  }
  // The routine's own label is no sibling statement, so FindLabel cannot return it. An inner label
  // of the same name wins, being tried first.
  if (!root.RoutineLabel.empty() && SameTextAscii(root.RoutineLabel, Expression)) {
    LeaveBlocksUpTo(&root);
    root.DoMessage(this, "Loop", message);
    return nullptr;
  }
  throw EDebuggerInternalError(LabelNotFound(Expression));
}

TInterpretedDebugStatement* TDebugContinueLoopStatement::Step() {
  TDebugLabelStatement* label = FindLabel();
  if (label == nullptr) throw EDebuggerInternalError(LabelNotFound(Expression));
  // A label on a plain block is found too, but ITERATE accepts only a loop.
  auto* loop = dynamic_cast<TDebugLoopingStatement*>(Labelled(label));
  if (loop == nullptr) {
    throw EDebuggerInternalError("Statement after label \"" + Expression +
                                 "\" is not a looping statement.");
  }
  LeaveBlocksUpTo(loop);
  loop->NextIteration();
  // The loop itself becomes current, whereas LEAVE steps the label's parent to get past it.
  return loop;
}

}  // namespace quelmo
