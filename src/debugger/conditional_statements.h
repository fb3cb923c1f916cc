// IF with ELSEIF and ELSE; simple and searched CASE.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "debugger/interpreted_statement.h"

namespace quelmo {

class TDebugConditionalStatement : public TDebugMultiStatement {
 public:
  using TDebugMultiStatement::TDebugMultiStatement;
  void Reset() override;

  bool BranchTaken = false;

 protected:
  // The stop at the chosen branch; after no branch, the statement after this one.
  TInterpretedDebugStatement* TakeBranch(TInterpretedDebugStatement* branch,
                                         const std::string& message);
};

// IF Expression THEN ... [ELSEIF ...] [ELSE ...] END IF. Each branch is one statement (the
// parser wraps lists into a TDebugStatementBlock).
class TDebugIfThenStatement : public TDebugConditionalStatement {
 public:
  using TDebugConditionalStatement::TDebugConditionalStatement;

  void AddStatement(TInterpretedDebugStatement* statement) override;
  // An ELSEIF condition; the statements added next form its branch.
  void AddCondition(std::string condition);
  TInterpretedDebugStatement* Step() override;

  TInterpretedDebugStatement* ThenStatement = nullptr;
  TInterpretedDebugStatement* ElseStatement = nullptr;
  bool AddingElseIf = false;
  std::vector<std::pair<std::string, TInterpretedDebugStatement*>> ElseIfs;
};

class TDebugCaseStatement : public TDebugConditionalStatement {
 public:
  enum : std::uint8_t { kAddingWhen = 0, kAddingElse = 1 };
  using TDebugConditionalStatement::TDebugConditionalStatement;

  void AddStatement(TInterpretedDebugStatement* statement) override;
  // A WHEN value or condition; the statement added next is its branch.
  void AddWhen(std::string text);

  std::uint8_t AddingMode = kAddingWhen;
  std::vector<std::pair<std::string, TInterpretedDebugStatement*>> Whens;
  TInterpretedDebugStatement* ElseStatement = nullptr;

 protected:
  // The branch of the WHEN at the index, or ELSE; without ELSE the server's 1339.
  TInterpretedDebugStatement* Branch(int when_index);
};

// CASE Expression WHEN value ...
class TDebugSimpleCaseStatement : public TDebugCaseStatement {
 public:
  using TDebugCaseStatement::TDebugCaseStatement;
  TInterpretedDebugStatement* Step() override;
};

// CASE WHEN condition ...
class TDebugSearchedCasestatement : public TDebugCaseStatement {
 public:
  using TDebugCaseStatement::TDebugCaseStatement;
  TInterpretedDebugStatement* Step() override;
};

}  // namespace quelmo
