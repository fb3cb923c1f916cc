// SET, RETURN, labels, LEAVE and ITERATE.
#pragma once

#include <string>

#include "debugger/interpreted_statement.h"

namespace quelmo {

struct TDebugVariable;

// SET target = Expression. The target is a routine variable, or a user variable (@name) that
// lives on the server.
class TDebugAssignmentStatement : public TDebugSingleStatement {
 public:
  using TDebugSingleStatement::TDebugSingleStatement;
  void Execute() override;

  TDebugVariable* Variable = nullptr;  // not owned; null for a user variable
  std::string UserVariable;            // "@name" when Variable is null
};

// RETURN Expression: stored into the function's result, then the routine ends.
class TDebugReturnStatement : public TDebugSingleStatement {
 public:
  using TDebugSingleStatement::TDebugSingleStatement;
  void Execute() override;
  TInterpretedDebugStatement* Step() override;
};

// A label (Expression) written before a loop or block; the parser makes it the sibling just
// before the statement it labels.
class TDebugLabelStatement : public TDebugSingleStatement {
 public:
  using TDebugSingleStatement::TDebugSingleStatement;
};

class TDebugLabelSearchStatement : public TDebugSingleStatement {
 public:
  using TDebugSingleStatement::TDebugSingleStatement;
  // The label of Expression on a statement around this one (the innermost of that name);
  // null when none.
  TDebugLabelStatement* FindLabel();

 protected:
  // The statement the label stands before.
  TInterpretedDebugStatement* Labelled(TDebugLabelStatement* label);
  // Leaves the BEGIN..END blocks from this statement out to `outermost` (included).
  void LeaveBlocksUpTo(TInterpretedDebugStatement* outermost);
};

// LEAVE label.
class TDebugBreakStatement : public TDebugLabelSearchStatement {
 public:
  using TDebugLabelSearchStatement::TDebugLabelSearchStatement;
  TInterpretedDebugStatement* Step() override;
};

// ITERATE label.
class TDebugContinueLoopStatement : public TDebugLabelSearchStatement {
 public:
  using TDebugLabelSearchStatement::TDebugLabelSearchStatement;
  TInterpretedDebugStatement* Step() override;
};

}  // namespace quelmo
