// BEGIN..END blocks with their declarations, and the handlers declared in them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/sql_value.h"
#include "debugger/debug_records.h"
#include "debugger/debug_variable.h"
#include "debugger/interpreted_statement.h"

namespace quelmo {

// A condition as a handler and GET DIAGNOSTICS see it: the server's (or the engine's stand-in
// with the server's number, SQLSTATE and text), with the SET items of a SIGNAL.
struct TDebugRaisedCondition {
  TDebugCondition Condition;
  std::vector<std::pair<std::string, TSqlValue>> Items;
  // Tells this raising of the condition from others of the same one in an area (0: none yet).
  std::uint64_t Serial = 0;
};

enum class TDebugHandlerAction : std::uint8_t { Continue = 0, Exit = 1, Undo = 2 };

// "CONTINUE", "EXIT", "UNDO" in any case; anything else raises.
TDebugHandlerAction ActionFromText(std::string_view text);

// What a declared condition stands for: an error number, or an SQLSTATE.
struct TDebugConditionValue {
  unsigned Number = 0;   // 0: an SQLSTATE
  std::string SqlState;  // unquoted
};
// "1062", "'23000'", "SQLSTATE '23000'", "SQLSTATE VALUE '23000'".
TDebugConditionValue ReadConditionValue(std::string_view text);

class TDebugBeginEndBlock : public TDebugStatementBlock {
 public:
  using TDebugStatementBlock::TDebugStatementBlock;

  TInterpretedDebugStatement* Step() override;
  void Reset() override;

  TDebugVariable* FindVariable(std::string_view name);
  // The function result (the only kind asked for).
  TDebugVariable* FindVariableByKind(TDebugVariableKind kind);
  TDebugVariable& AddVariable();
  TCursorInfo& AddCursor();
  TCursorInfo* FindCursor(std::string_view name);
  void AddHandler(TDebugExceptionHandler* handler);
  // DECLARE name CONDITION FOR value (the value as written).
  void AddCondition(std::string name, std::string value);
  // The declared condition of that name, in this block or the blocks around it.
  const std::string* FindDeclaredCondition(std::string_view name);

  // The handler of this block that suits the condition best (error number, then SQLSTATE,
  // then the class handlers); null when none matches.
  TDebugExceptionHandler* FindHandler(const TDebugCondition& condition);
  // The same for a warning or no-data condition raised by the statement.
  TDebugExceptionHandler* FindWarningHandler(const TDebugCondition& condition);

  // Leaving the block (its end, LEAVE, an EXIT handler): its cursors close.
  void Leave();

  std::vector<TDebugExceptionHandler*> Handlers;  // in declaration order; not owned
  std::vector<std::unique_ptr<TCursorInfo>> Cursors;
  TDebugVariableList Variables;
  std::vector<std::pair<std::string, std::string>> Conditions;

  // A condition raised by the statement was handled by a CONTINUE handler: where execution
  // goes on. A block that was being entered goes on with its next declaration.
  TInterpretedDebugStatement* ContinueAfterCondition() override;

 private:
  bool entering_ = false;
  std::size_t next_declaration_ = 0;
};

bool HasVariableOfKind(const TDebugBeginEndBlock& block, TDebugVariableKind kind);

// Numbers the frame slots of the routine's variables (root: the routine's outermost block).
void NumberFrameSlots(TDebugBeginEndBlock& root);

// Leaves the BEGIN..END blocks around the statement, out to `outermost` (included).
void LeaveBlocksOf(TInterpretedDebugStatement* statement, TInterpretedDebugStatement* outermost);

class TDebugReraiseExceptionStatement;

class TDebugExceptionHandler : public TDebugMultiStatement {
 public:
  enum : std::uint8_t { kAnyCondition = 1, kSqlWarning = 2, kNotFound = 4, kSqlException = 8 };

  using TDebugMultiStatement::TDebugMultiStatement;

  void Initialize() override;
  TInterpretedDebugStatement* Step() override;
  void Reset() override;

  // How well the handler suits the condition: 3 by error number, 2 by SQLSTATE, 1 by class,
  // 0 not at all. A named condition counts as what it was declared for.
  int MatchRank(const TDebugCondition& condition);
  bool Matches(std::string_view exception_name, std::string_view sql_state,
               std::string_view error_code);
  bool MatchesCurrentException();
  void CopyExceptionToResignals();
  // Chosen for the condition that the statement raised; the handler's step runs its body.
  void Activate(const TDebugRaisedCondition& condition, TInterpretedDebugStatement* raising);
  // The conditions in the area when the handler was chosen are the ones it handles: they leave
  // the area when its body ends, unless the body keeps them (a RESIGNAL with an SQLSTATE).
  void KeepHandledConditions() { handled_.clear(); }

  std::uint8_t ActivationKind = 0;  // 0 an error, 1 a warning or no-data condition
  TWarningInfo WarningInfo;
  std::vector<std::string> ErrorCodes;
  std::vector<std::string> SQLStates;
  std::vector<std::string> ConditionNames;
  bool Running = false;
  std::uint8_t ConditionFlags = 0;
  TDebugHandlerAction Action = TDebugHandlerAction::Continue;
  // The condition that activated the handler, what its body's GET DIAGNOSTICS and RESIGNAL see.
  TDebugRaisedCondition Activation;
  TInterpretedDebugStatement* RaisingStatement = nullptr;

 private:
  std::size_t body_index_ = 0;
  // The serials of the conditions the handler handles.
  std::vector<std::uint64_t> handled_;
};

}  // namespace quelmo
