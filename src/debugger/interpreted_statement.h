// The executable statement tree: every statement steps itself and answers where the debugger
// stops next; a statement that has finished hands over to its parent's step.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "debugger/debug_statement.h"

namespace quelmo {

class TDebugBeginEndBlock;
class TDebugMultiStatement;
class TDebugExceptionHandler;

class TInterpretedDebugStatement : public TDebugStatement {
 public:
  using TDebugStatement::TDebugStatement;

  TDebugStatement* GetParent() const override;
  // Runs the statement (or its next piece) and answers the statement to stop at next; null:
  // the routine has ended (with the root's exception pending when one is).
  virtual TInterpretedDebugStatement* Step() = 0;

  // The routine root for the root itself, else the innermost BEGIN..END block around.
  TDebugBeginEndBlock* GetBlock();
  // The root, asserted to be there.
  TDebugProcedure& Root();
  // A warning or no-data condition of the running statement: it joins the root's diagnostics,
  // and the statement's step chooses a handler for it when it has run.
  void RaiseWarning(unsigned error_code, const std::string& sql_state, const std::string& text);

  TDebugMultiStatement* Parent = nullptr;  // null for a routine root
  TDebugExceptionHandler* FoundHandler = nullptr;

  // The parent moves on after this statement; null without a parent.
  TInterpretedDebugStatement* ParentStep();
  // Where a CONTINUE handler resumes after a condition this statement raised: after it.
  virtual TInterpretedDebugStatement* ContinueAfterCondition() { return ParentStep(); }
};

// A statement without children.
class TDebugSingleStatement : public TInterpretedDebugStatement {
 public:
  using TInterpretedDebugStatement::TInterpretedDebugStatement;
  TInterpretedDebugStatement* Step() override;
};

// A statement that sets ROW_COUNT(): the root keeps its count, -1 included (a SELECT's).
class TDebugRowCountStatement : public TDebugSingleStatement {
 public:
  using TDebugSingleStatement::TDebugSingleStatement;
  void Reset() override { RowCount.reset(); }
  std::optional<std::int64_t> RowCount;  // empty: the statement left ROW_COUNT() alone
};

class TDebugMultiStatement : public TInterpretedDebugStatement {
 public:
  using TInterpretedDebugStatement::TInterpretedDebugStatement;
  virtual void AddStatement(TInterpretedDebugStatement* statement);
  void Reset() override;
  std::vector<TInterpretedDebugStatement*> Statements;  // not owned: the root owns the tree
};

class TDebugCompoundStatement : public TDebugMultiStatement {
 public:
  using TDebugMultiStatement::TDebugMultiStatement;
  void Reset() override;
  TInterpretedDebugStatement* Current = nullptr;
  std::int32_t CurrentIndex = 0;
};

// A plain statement list (the branches of IF and CASE): transparent, the stop at it is the stop
// at its first statement.
class TDebugStatementBlock : public TDebugCompoundStatement {
 public:
  using TDebugCompoundStatement::TDebugCompoundStatement;
  TInterpretedDebugStatement* Step() override;
  // Enters the block as a branch taken: its first statement is current, not yet run (a CALL
  // there can be traced). Past an empty block, what follows it.
  TInterpretedDebugStatement* Enter();

 protected:
  // The next child after Current that is not a handler declaration; null past the last.
  TInterpretedDebugStatement* Advance();
};

// Every statement below one, in pre-order; the statement itself when it has no children.
std::vector<TInterpretedDebugStatement*> FlattenStatements(TInterpretedDebugStatement* statement);

}  // namespace quelmo
