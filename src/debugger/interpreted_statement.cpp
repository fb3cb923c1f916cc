/*
 * Moves execution through the statement tree one stop at a time. A single statement runs between
 * the root's BeginStatement and AfterStatementExecuted, then answers a handler or asks its parent
 * for the next stop. A statement list answers its next child and, once past its last, asks its own
 * parent in turn. The position lives in Current and CurrentIndex, which the list clears when it
 * runs out, so it can be entered again.
 */
#include "debugger/interpreted_statement.h"

#include "debugger/begin_end_block.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "foundation/assertion.h"

namespace quelmo {

TDebugStatement* TInterpretedDebugStatement::GetParent() const {
  return Parent;
}

// The search starts at the statement itself, so a block answers itself.
TDebugBeginEndBlock* TInterpretedDebugStatement::GetBlock() {
  for (TInterpretedDebugStatement* statement = this; statement != nullptr;
       statement = statement->Parent) {
    if (auto* block = dynamic_cast<TDebugBeginEndBlock*>(statement)) return block;
  }
  return nullptr;
}

TDebugProcedure& TInterpretedDebugStatement::Root() {
  if (TDebugProcedure* root = AsDebugProcedure()) return *root;
  Assert(Procedure != nullptr, "A statement outside a routine");
  return *Procedure;
}

void TInterpretedDebugStatement::RaiseWarning(unsigned error_code, const std::string& sql_state,
                                              const std::string& text) {
  Root().AddCondition({TDebugConditionLevel::Warning, error_code, sql_state, text});
}

TInterpretedDebugStatement* TInterpretedDebugStatement::ParentStep() {
  return Parent ? Parent->Step() : nullptr;
}

TInterpretedDebugStatement* TDebugSingleStatement::Step() {
  TDebugProcedure& root = Root();
  // A statement in a loop runs repeatedly; a handler found in an earlier pass must not linger.
  FoundHandler = nullptr;
  root.BeginStatement(this);
  try {
    Execute();
  } catch (const EDebuggerServerRuntimeError& error) {
    // This path skips AfterStatementExecuted and the warning check; other exception types pass
    // through to the caller.
    return root.HandleException(error, this);
  }
  root.AfterStatementExecuted(this);
  FoundHandler = root.WarningHandler(this);
  // The parent has not moved on yet, so a CONTINUE handler can still resume after this statement
  // through ParentStep.
  if (FoundHandler != nullptr) return FoundHandler;
  return ParentStep();
}

void TDebugMultiStatement::AddStatement(TInterpretedDebugStatement* statement) {
  Statements.push_back(statement);
}

void TDebugMultiStatement::Reset() {
  for (TInterpretedDebugStatement* statement : Statements) statement->Reset();
}

void TDebugCompoundStatement::Reset() {
  TDebugMultiStatement::Reset();
  Current = nullptr;
  CurrentIndex = 0;
}

TInterpretedDebugStatement* TDebugStatementBlock::Advance() {
  // CurrentIndex is 0 both before the start and at the first child; only Current tells them apart.
  // With a handler at 0 and statements at 1 and 2, successive calls answer 1, 2, then null.
  std::size_t index = Current == nullptr ? 0 : static_cast<std::size_t>(CurrentIndex) + 1;
  while (index < Statements.size() &&
         dynamic_cast<TDebugExceptionHandler*>(Statements[index]) != nullptr) {
    ++index;
  }
  if (index >= Statements.size()) {
    Current = nullptr;
    CurrentIndex = 0;
    return nullptr;
  }
  CurrentIndex = static_cast<std::int32_t>(index);
  Current = Statements[index];
  return Current;
}

TInterpretedDebugStatement* TDebugStatementBlock::Step() {
  const bool entering = Current == nullptr;
  TInterpretedDebugStatement* next = Advance();
  if (next == nullptr) return ParentStep();
  // On entry the first child runs at once; when a finished child hands over, the next one is only
  // answered as a stop.
  return entering ? next->Step() : next;
}

TInterpretedDebugStatement* TDebugStatementBlock::Enter() {
  Current = nullptr;
  TInterpretedDebugStatement* first = Advance();
  return first != nullptr ? first : ParentStep();
}

std::vector<TInterpretedDebugStatement*> FlattenStatements(TInterpretedDebugStatement* statement) {
  std::vector<TInterpretedDebugStatement*> flat;
  auto* multi = dynamic_cast<TDebugMultiStatement*>(statement);
  if (multi == nullptr || multi->Statements.empty()) {
    flat.push_back(statement);
    return flat;
  }
  // Children are stacked in reverse so the first is popped first: for A (holding a1, a2) and B the
  // result is A, a1, a2, B.
  std::vector<TInterpretedDebugStatement*> pending(multi->Statements.rbegin(),
                                                   multi->Statements.rend());
  while (!pending.empty()) {
    TInterpretedDebugStatement* next = pending.back();
    pending.pop_back();
    flat.push_back(next);
    if (auto* children = dynamic_cast<TDebugMultiStatement*>(next)) {
      pending.insert(pending.end(), children->Statements.rbegin(), children->Statements.rend());
    }
  }
  return flat;
}

}  // namespace quelmo
