// WHILE, LOOP and REPEAT.
#pragma once

#include <cstdint>

#include "debugger/interpreted_statement.h"

namespace quelmo {

class TDebugLoopingStatement : public TDebugCompoundStatement {
 public:
  using TDebugCompoundStatement::TDebugCompoundStatement;

  TInterpretedDebugStatement* Step() override;
  void Reset() override;
  // Evaluates the loop's condition (WHILE and REPEAT send one SELECT).
  virtual bool MustExitLoop() = 0;
  // ITERATE: the next pass starts at the loop head.
  void NextIteration();

  bool PreTest = false;
  std::int32_t IterationCount = 0;

 private:
  TInterpretedDebugStatement* ExitLoop();
};

class TDebugWhileDoStatement : public TDebugLoopingStatement {
 public:
  template <class... Args>
  explicit TDebugWhileDoStatement(Args&&... args)
      : TDebugLoopingStatement(std::forward<Args>(args)...) {
    PreTest = true;
  }
  bool MustExitLoop() override;
};

class TDebugLoopStatement : public TDebugLoopingStatement {
 public:
  using TDebugLoopingStatement::TDebugLoopingStatement;
  bool MustExitLoop() override { return false; }
  // Whether a LEAVE or RETURN stands anywhere in the loop.
  bool HasExitStatement();
};

class TDebugRepeatUntilStatement : public TDebugLoopingStatement {
 public:
  using TDebugLoopingStatement::TDebugLoopingStatement;
  bool MustExitLoop() override;
};

}  // namespace quelmo
