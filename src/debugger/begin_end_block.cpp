/*
 * Runs BEGIN..END blocks and their handlers one step at a time: Step returns the statement to run
 * next, or null when there is none. A block first evaluates the defaults of its locals, then hands
 * out its statements, and at its end closes its cursors and goes on with its parent. When a
 * condition is raised, FindHandler picks the best-ranked handler of a block. Activate must come
 * before that handler's Step, because it stores the condition and the raising statement. Once the
 * body ends, the handler either resumes after the raising statement or leaves the blocks out to
 * its own.
 */
#include "debugger/begin_end_block.h"

#include <algorithm>

#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "debugger/debug_routines.h"
#include "debugger/debug_text.h"
#include "debugger/signal_statements.h"
#include "foundation/ascii_text.h"
#include "foundation/assertion.h"

namespace quelmo {

namespace {

// Empty text has to be ruled out by itself, since find_first_not_of gives npos for it too.
bool IsDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Drops a leading keyword (any case) and the blanks after it.
std::string_view DropKeyword(std::string_view text, std::string_view keyword) {
  // The blank is required so that a longer word is not cut: "VALUES" does not lose its "VALUE".
  if (text.size() > keyword.size() && StartsWithAscii(text, keyword) &&
      IsBlankChar(text[keyword.size()])) {
    return TrimBlanks(text.substr(keyword.size()));
  }
  return text;
}

}  // namespace

TDebugHandlerAction ActionFromText(std::string_view text) {
  const std::string action = UpperAscii(TrimBlanks(text));
  if (action == "CONTINUE") return TDebugHandlerAction::Continue;
  if (action == "EXIT") return TDebugHandlerAction::Exit;
  if (action == "UNDO") return TDebugHandlerAction::Undo;
  throw EDebuggerError("Unhandled Action: \"" + std::string(text) + "\"");
}

TDebugConditionValue ReadConditionValue(std::string_view text) {
  // SQLSTATE has to go first, as VALUE can only follow it: "SQLSTATE VALUE '23000'" becomes "VALUE
  // '23000'", then "'23000'".
  std::string_view value = DropKeyword(DropKeyword(TrimBlanks(text), "SQLSTATE"), "VALUE");
  TDebugConditionValue result;
  // Nine digits at most, so the number fits an unsigned and stoul cannot go out of range. A quoted
  // '23000' is not all digits and so becomes an SQLSTATE.
  if (IsDigits(value) && value.size() < 10) {
    result.Number = static_cast<unsigned>(std::stoul(std::string(value)));
  } else {
    result.SqlState = DequoteText(value);
  }
  return result;
}

TInterpretedDebugStatement* TDebugBeginEndBlock::Step() {
  TDebugProcedure& root = Root();
  if (Current == nullptr) {
    // Entering: each local's DEFAULT in order, seeing the parameters and earlier variables. Its
    // conditions go to the handlers around the block; CONTINUE comes back for the next one.
    if (!entering_) {
      // The flag and the index outlive a return to a handler, so the Step that follows a CONTINUE
      // does not start again at the first declaration.
      entering_ = true;
      next_declaration_ = 0;
    }
    while (next_declaration_ < Variables.size()) {
      // The index moves on before the default is evaluated: a condition then resumes at the next
      // declaration, and FindVariable can tell which variable is being declared.
      TDebugVariable& variable = *Variables[next_declaration_++];
      if (variable.Kind != TDebugVariableKind::Local) continue;
      variable.Value = TSqlValue::Null();
      if (variable.DefaultText.empty()) continue;
      root.BeginStatement(this);
      try {
        root.AssignExpression(variable, variable.DefaultText);
      } catch (const EDebuggerServerRuntimeError& error) {
        return root.HandleException(error, this);
      }
      if (TDebugExceptionHandler* handler = root.WarningHandler(this)) return handler;
    }
    // From here on FindVariable sees the whole list again.
    entering_ = false;
  }
  TInterpretedDebugStatement* next = Advance();
  if (next != nullptr) return next;
  Leave();
  return ParentStep();
}

TInterpretedDebugStatement* TDebugBeginEndBlock::ContinueAfterCondition() {
  // A condition raised by a default resumes the declarations; otherwise the block as a whole is
  // what was interrupted, and its parent goes on.
  return entering_ ? Step() : ParentStep();
}

void TDebugBeginEndBlock::Leave() {
  entering_ = false;
  for (const auto& cursor : Cursors) {
    cursor->Close();
    cursor->Query.reset();
    cursor->Opened = false;
  }
  // A null Current makes the next Step enter the block afresh, so a block inside a loop evaluates
  // its defaults on every pass.
  Current = nullptr;
  CurrentIndex = 0;
}

void TDebugBeginEndBlock::Reset() {
  TDebugStatementBlock::Reset();
  entering_ = false;
  for (const auto& variable : Variables) {
    // Variables of other kinds keep their present value through a reset.
    if (variable->Kind == TDebugVariableKind::Local || variable->Kind == TDebugVariableKind::Out) {
      variable->Value = variable->InitialValue;
    }
  }
  for (const auto& cursor : Cursors) {
    cursor->Close();
    cursor->Opened = false;
  }
}

TDebugVariable* TDebugBeginEndBlock::FindVariable(std::string_view name) {
  // While a DECLARE's DEFAULT is evaluated, the variable it declares and those after it are not
  // yet in scope: `DECLARE x INT DEFAULT x + 1` reads an outer x.
  if (entering_ && next_declaration_ > 0) {
    // While Variables[2] gets its default, next_declaration_ is already 3, so the limit of 2
    // leaves entries 0 and 1 visible.
    return FindDebugVariable(name, Variables, next_declaration_ - 1);
  }
  return FindDebugVariable(name, Variables);
}

TDebugVariable* TDebugBeginEndBlock::FindVariableByKind(TDebugVariableKind kind) {
  Assert(kind == TDebugVariableKind::FunctionResult);
  for (const auto& variable : Variables) {
    if (variable->Kind == kind) return variable.get();
  }
  return nullptr;
}

bool HasVariableOfKind(const TDebugBeginEndBlock& block, TDebugVariableKind kind) {
  return std::any_of(block.Variables.begin(), block.Variables.end(),
                     [kind](const auto& variable) { return variable->Kind == kind; });
}

// Parameters take the first slots in order of Position, then the locals of all blocks follow in
// text order. Two parameters and locals declared at text positions 40 and 90 get slots 0, 1, 2 and
// 3.
void NumberFrameSlots(TDebugBeginEndBlock& root) {
  std::vector<TDebugVariable*> parameters;
  std::vector<TDebugVariable*> locals;
  auto collect = [&](TDebugBeginEndBlock& block) {
    for (const auto& variable : block.Variables) {
      // Variables skipped below keep -1, which means they have no slot.
      variable->Slot = -1;
      if (variable->IsRowVariable || variable->Name.starts_with('@')) continue;
      if (variable->Kind == TDebugVariableKind::FunctionResult) continue;
      (variable->Kind == TDebugVariableKind::Local ? locals : parameters).push_back(variable.get());
    }
  };
  collect(root);
  for (TInterpretedDebugStatement* statement : FlattenStatements(&root)) {
    if (auto* block = dynamic_cast<TDebugBeginEndBlock*>(statement)) collect(*block);
  }
  std::stable_sort(parameters.begin(), parameters.end(),
                   [](const TDebugVariable* a, const TDebugVariable* b) {
                     return a->Position < b->Position;
                   });
  // Siblings never share a slot: the server numbers declarations in text order.
  auto text_position = [](const TDebugVariable* variable) {
    // Locals without source information sort first, and the stable sort keeps them in the order
    // they were collected.
    return variable->DeclarationSourceInfo != nullptr ? variable->DeclarationSourceInfo->Position
                                                       : 0;
  };
  std::stable_sort(locals.begin(), locals.end(),
                   [&](const TDebugVariable* a, const TDebugVariable* b) {
                     return text_position(a) < text_position(b);
                   });
  std::int32_t slot = 0;
  for (TDebugVariable* variable : parameters) variable->Slot = slot++;
  for (TDebugVariable* variable : locals) variable->Slot = slot++;
}

// Goes from the inside outwards and starts at the parent, so a statement that is itself a block is
// not left here; the caller has to do that.
void LeaveBlocksOf(TInterpretedDebugStatement* statement, TInterpretedDebugStatement* outermost) {
  for (TInterpretedDebugStatement* around = statement->Parent; around != nullptr;
       around = around->Parent) {
    if (auto* block = dynamic_cast<TDebugBeginEndBlock*>(around)) block->Leave();
    if (around == outermost) return;
  }
}

TDebugVariable& TDebugBeginEndBlock::AddVariable() {
  Variables.push_back(NewDebugVariable());
  return *Variables.back();
}

TCursorInfo& TDebugBeginEndBlock::AddCursor() {
  Cursors.push_back(std::make_unique<TCursorInfo>());
  // The vector holds pointers, so the reference stays valid when more cursors are added.
  return *Cursors.back();
}

TCursorInfo* TDebugBeginEndBlock::FindCursor(std::string_view name) {
  const bool quoted = name.size() >= 2 && StartsAndEndsWith(name, '"');
  for (const auto& cursor : Cursors) {
    // A quoted name must match exactly, whether the cursor's name was stored with or without its
    // quotes; an unquoted one ignores ASCII case.
    if (quoted ? cursor->Name == name || "\"" + cursor->Name + "\"" == name
               : SameTextAscii(cursor->Name, name)) {
      return cursor.get();
    }
  }
  return nullptr;
}

void TDebugBeginEndBlock::AddHandler(TDebugExceptionHandler* handler) {
  Handlers.push_back(handler);
}

void TDebugBeginEndBlock::AddCondition(std::string name, std::string value) {
  Conditions.emplace_back(std::move(name), std::move(value));
}

const std::string* TDebugBeginEndBlock::FindDeclaredCondition(std::string_view name) {
  // The search goes outwards, so an inner declaration hides an outer one of the same name. The
  // pointer refers into Conditions and may dangle once another condition is added to that block.
  for (TDebugBeginEndBlock* block = this; block != nullptr;
       block = block->Parent ? block->Parent->GetBlock() : nullptr) {
    for (const auto& [declared, value] : block->Conditions) {
      if (SameTextAscii(declared, name)) return &value;
    }
  }
  return nullptr;
}

TDebugExceptionHandler* TDebugBeginEndBlock::FindHandler(const TDebugCondition& condition) {
  TDebugExceptionHandler* best = nullptr;
  int best_rank = 0;
  for (TDebugExceptionHandler* handler : Handlers) {
    const int rank = handler->MatchRank(condition);
    // Strictly greater, so the handler declared first wins a tie, and rank 0 is never chosen.
    if (rank > best_rank) {
      best = handler;
      best_rank = rank;
    }
  }
  return best;
}

TDebugExceptionHandler* TDebugBeginEndBlock::FindWarningHandler(const TDebugCondition& condition) {
  return FindHandler(condition);
}

void TDebugExceptionHandler::Initialize() {
  TDebugMultiStatement::Initialize();
  Action = TDebugHandlerAction::Continue;
  if (Parent == nullptr) return;
  // Registration follows the order in which handlers are initialized, and FindHandler settles ties
  // by that order.
  if (TDebugBeginEndBlock* block = Parent->GetBlock()) block->AddHandler(this);
}

void TDebugExceptionHandler::Reset() {
  TDebugMultiStatement::Reset();
  Running = false;
  ActivationKind = 0;
  body_index_ = 0;
}

int TDebugExceptionHandler::MatchRank(const TDebugCondition& condition) {
  for (const std::string& code : ErrorCodes) {
    if (ReadConditionValue(code).Number == condition.Number) return 3;
  }
  // A catch-all handler starts at 1 and does not return yet, because an SQLSTATE or a named
  // condition below can still raise its rank.
  int rank = (ConditionFlags & kAnyCondition) ? 1 : 0;
  for (const std::string& state : SQLStates) {
    if (SameTextAscii(DequoteText(state), condition.SqlState)) rank = 2;
  }
  TDebugBeginEndBlock* block = Parent ? Parent->GetBlock() : nullptr;
  for (const std::string& name : ConditionNames) {
    const std::string* declared = block ? block->FindDeclaredCondition(name) : nullptr;
    if (declared == nullptr) continue;
    const TDebugConditionValue value = ReadConditionValue(*declared);
    // With a name declared for 1062, error 1062 ranks 3 at once; with one declared for '23000',
    // that SQLSTATE ranks 2 and the search goes on for a number.
    if (value.Number != 0 && value.Number == condition.Number) return 3;
    if (value.Number == 0 && SameTextAscii(value.SqlState, condition.SqlState)) rank = 2;
  }
  if (rank > 0) return rank;
  // The class is the first two characters: "02000" gives "02", no data. An empty SQLSTATE gives an
  // empty class.
  const std::string_view state_class = std::string_view(condition.SqlState).substr(0, 2);
  const bool warning_class = state_class == "01";
  const bool not_found_class = state_class == "02";
  // Either the class or the level makes a warning, so a warning-level condition with "HY000"
  // counts too, but one of class "02" is left to NOT FOUND.
  if ((ConditionFlags & kSqlWarning) &&
      (warning_class || (condition.Level == TDebugConditionLevel::Warning && !not_found_class))) {
    return 1;
  }
  if ((ConditionFlags & kNotFound) && not_found_class) return 1;
  if ((ConditionFlags & kSqlException) && condition.Level == TDebugConditionLevel::Error &&
      state_class != "00" && !warning_class && !not_found_class) {
    return 1;
  }
  return 0;
}

// A name match decides at once. Otherwise the exception is ranked as an error-level condition,
// with number 0 if the code is not numeric.
bool TDebugExceptionHandler::Matches(std::string_view exception_name, std::string_view sql_state,
                                     std::string_view error_code) {
  for (const std::string& name : ConditionNames) {
    if (!exception_name.empty() && SameTextAscii(name, exception_name)) return true;
  }
  TDebugCondition condition;
  condition.Level = TDebugConditionLevel::Error;
  condition.SqlState = std::string(sql_state);
  condition.Number = ReadConditionValue(error_code).Number;
  return MatchRank(condition) > 0;
}

bool TDebugExceptionHandler::MatchesCurrentException() {
  const TExceptionInfo& info = Root().ExceptionInfo;
  if (info.ExceptionName.empty()) {
    throw EDebuggerInternalError("Cannot reach exception block if no exception happened.");
  }
  return Matches(info.ExceptionName, info.SQLState, info.ErrorCode);
}

// Gives the RESIGNAL statements in the body their own copy of the exception, at any depth that
// FlattenStatements reaches.
void TDebugExceptionHandler::CopyExceptionToResignals() {
  const TExceptionInfo& info = Root().ExceptionInfo;
  for (TInterpretedDebugStatement* statement : FlattenStatements(this)) {
    if (auto* resignal = dynamic_cast<TDebugReraiseExceptionStatement*>(statement)) {
      resignal->ExceptionName = info.ExceptionName;
      resignal->Message = info.Message;
      resignal->SQLState = info.SQLState;
      resignal->ErrorCode = info.ErrorCode;
    }
  }
}

void TDebugExceptionHandler::Activate(const TDebugRaisedCondition& condition,
                                      TInterpretedDebugStatement* raising) {
  Activation = condition;
  RaisingStatement = raising;
  handled_.clear();
  // Remembers serials rather than conditions, so that the same error raised again by the body is
  // not removed with the handled ones.
  for (const TDebugRaisedCondition& raised : Root().Diagnostics) handled_.push_back(raised.Serial);
  ActivationKind = condition.Condition.Level == TDebugConditionLevel::Error ? 0 : 1;
  WarningInfo = {condition.Condition.SqlState, std::to_string(condition.Condition.Number), raising};
}

// With a body of two statements, the first call returns statement 0, the second statement 1, and
// the third finishes the handler. An empty body finishes on the first call.
TInterpretedDebugStatement* TDebugExceptionHandler::Step() {
  if (!Running) {
    Running = true;
    body_index_ = 0;
    if (ActivationKind == 0) CopyExceptionToResignals();
    if (!Statements.empty()) return Statements.front();
  } else if (++body_index_ < Statements.size()) {
    return Statements[body_index_];
  }
  // The body has finished: the handler is ready for its next activation, the condition handled.
  TDebugProcedure& root = Root();
  // Kept in a local because the member is cleared before the handler decides where to go on.
  TInterpretedDebugStatement* raising = RaisingStatement;
  TDebugMultiStatement::Reset();
  Running = false;
  body_index_ = 0;
  RaisingStatement = nullptr;
  root.ClearException();
  // The conditions it handled leave the area with it; what its body raised stays.
  root.RemoveConditions(handled_);
  handled_.clear();
  if (Action == TDebugHandlerAction::Continue) {
    return raising ? raising->ContinueAfterCondition() : nullptr;
  }
  // EXIT and UNDO both take this path, out of the block that declares the handler.
  TDebugBeginEndBlock* block = Parent ? Parent->GetBlock() : nullptr;
  if (block == nullptr) return nullptr;
  // A block whose own default raised the condition is not among its parents, so LeaveBlocksOf
  // would miss it.
  if (auto* entered = dynamic_cast<TDebugBeginEndBlock*>(raising)) entered->Leave();
  if (raising != nullptr) LeaveBlocksOf(raising, block);
  // Needed when there is no raising statement, as LeaveBlocksOf has not run then.
  block->Leave();
  // A block that is the routine itself has no parent step to go on with, so null ends it.
  return block->AsDebugProcedure() ? nullptr : block->ParentStep();
}

}  // namespace quelmo
