/*
 * Steps through IF and CASE statements. The first Step evaluates the conditions through the root
 * procedure, sets BranchTaken and returns the first stop of the chosen branch; a later Step finds
 * the flag set and leaves through ParentStep. An error goes to the root's HandleException, and a
 * warning's handler is looked up before the branch is entered. While the tree is built, conditions
 * and branches are paired by the order in which they are added.
 */
#include "debugger/conditional_statements.h"

#include <tuple>
#include <typeinfo>

#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "debugger/debug_routines.h"
#include "foundation/assertion.h"

namespace quelmo {

namespace {

constexpr unsigned kCaseNotFound = 1339;

// A condition as the routine writes it: without the mark the parser puts before conditions.
std::string AsWritten(const std::string& condition) {
  return condition.starts_with('?') ? condition.substr(1) : condition;
}

// The value is wrapped in a temporary variable so that it is formatted as variables are elsewhere.
std::string EvaluatedMessage(const std::string& text, const TSqlValue& value) {
  TDebugVariable shown;
  shown.Value = value;
  return "Value expression \"" + AsWritten(text) + "\" evaluated to value " +
         DebugVariableToDisplayText(shown) + ".";
}

}  // namespace

// Without clearing the flag, a second run of the statement, as in a loop, would go straight to
// ParentStep and evaluate nothing.
void TDebugConditionalStatement::Reset() {
  TDebugMultiStatement::Reset();
  BranchTaken = false;
}

TInterpretedDebugStatement* TDebugConditionalStatement::TakeBranch(
    TInterpretedDebugStatement* branch, const std::string& message) {
  TDebugProcedure& root = Root();
  if (branch != nullptr) {
    root.DoMessage(this, "Message", message);
    // A branch's statement list is no step of its own.
    if (typeid(*branch) == typeid(TDebugStatementBlock)) {
      return static_cast<TDebugStatementBlock*>(branch)->Enter();
    }
    return branch;
  }
  TInterpretedDebugStatement* next = ParentStep();
  root.DoMessage(this, "Message", "Leaving branching statement.");
  return next;
}

// For IF a THEN s1 ELSEIF b THEN s2 ELSE s3, s1 fills ThenStatement, AddCondition(b) directs s2
// into ElseIfs, and s3 fills ElseStatement. Nothing in this class clears AddingElseIf, so the
// caller must do so before adding s3, or the assertion fails.
void TDebugIfThenStatement::AddStatement(TInterpretedDebugStatement* statement) {
  TDebugMultiStatement::AddStatement(statement);
  if (AddingElseIf) {
    Assert(!ElseIfs.empty() && ElseIfs.back().second == nullptr);
    ElseIfs.back().second = statement;
  } else if (ThenStatement == nullptr) {
    ThenStatement = statement;
  } else if (ElseStatement == nullptr) {
    ElseStatement = statement;
  } else {
    throw EDebuggerInternalError("Cannot add a third statement to an IF...THEN[...ELSE] statement");
  }
}

void TDebugIfThenStatement::AddCondition(std::string condition) {
  ElseIfs.emplace_back(std::move(condition), nullptr);
  AddingElseIf = true;
}

TInterpretedDebugStatement* TDebugIfThenStatement::Step() {
  if (BranchTaken) return ParentStep();
  TDebugProcedure& root = Root();
  root.BeginStatement(this);
  // ELSE is the preset choice and stays when no condition is true. It is null for an IF without
  // ELSE, and TakeBranch then leaves the statement.
  TInterpretedDebugStatement* branch = ElseStatement;
  std::string message = "Branching to ELSE.";
  try {
    const TDebugTruth truth = root.EvaluateCondition(Expression);
    root.DoMessage(this, "Message", EvaluatedMessage(Expression, truth.Value));
    if (truth.IsTrue) {
      branch = ThenStatement;
      message = "Branching to IF.";
    } else {
      // The search stops at the first true condition, so later ELSEIF conditions are not evaluated
      // and cannot raise errors.
      for (const auto& [condition, statement] : ElseIfs) {
        if (root.EvaluateCondition(condition).IsTrue) {
          branch = statement;
          message = "Branching to ELSEIF (" + AsWritten(condition) + ").";
          break;
        }
      }
    }
  } catch (const EDebuggerServerRuntimeError& error) {
    root.DoMessage(this, "Error", DebuggerErrorText(error));
    return root.HandleException(error, this);
  }
  // The flag has to be set before the handler is returned: a Step after the handler then moves on
  // instead of evaluating the conditions again.
  BranchTaken = true;
  // A warning of a condition is the IF's: its CONTINUE handler resumes after the IF.
  if (TDebugExceptionHandler* handler = root.WarningHandler(this)) return handler;
  return TakeBranch(branch, message);
}

// AddWhen must come before its statement, and AddingMode must be kAddingElse before the ELSE
// branch is added, because a second statement for the same WHEN fails the assertion.
void TDebugCaseStatement::AddStatement(TInterpretedDebugStatement* statement) {
  TDebugMultiStatement::AddStatement(statement);
  if (AddingMode == kAddingWhen) {
    Assert(!Whens.empty() && Whens.back().second == nullptr);
    Whens.back().second = statement;
  } else if (AddingMode == kAddingElse) {
    ElseStatement = statement;
  }
}

void TDebugCaseStatement::AddWhen(std::string text) {
  Whens.emplace_back(std::move(text), nullptr);
}

// A negative index means that no WHEN matched.
TInterpretedDebugStatement* TDebugCaseStatement::Branch(int when_index) {
  if (when_index >= 0) {
    const auto& [text, statement] = Whens[static_cast<std::size_t>(when_index)];
    return TakeBranch(statement, "Branching to WHEN (" + AsWritten(text) + ").");
  }
  if (ElseStatement != nullptr) return TakeBranch(ElseStatement, "Branching to ELSE.");
  // No branch was entered, so the flag that Step has just set is taken back before error 1339 is
  // raised.
  BranchTaken = false;
  TDebugRaisedCondition missing;
  missing.Condition = {TDebugConditionLevel::Error, kCaseNotFound, "20000",
                       "Case not found for CASE statement"};
  return Root().RaiseCondition(missing, this, "SQLEXCEPTION");
}

TInterpretedDebugStatement* TDebugSimpleCaseStatement::Step() {
  if (BranchTaken) return ParentStep();
  TDebugProcedure& root = Root();
  root.BeginStatement(this);
  std::vector<std::string> values;
  values.reserve(Whens.size());
  // The WHEN values are handed over together, in source order, so the index that comes back can be
  // used directly on Whens.
  for (const auto& when : Whens) values.push_back(when.first);
  int index = -1;
  try {
    TSqlValue value;
    std::tie(value, index) = root.EvaluateSimpleCase(Expression, values);
    root.DoMessage(this, "Message", EvaluatedMessage(Expression, value));
  } catch (const EDebuggerServerRuntimeError& error) {
    root.DoMessage(this, "Error", DebuggerErrorText(error));
    return root.HandleException(error, this);
  }
  BranchTaken = true;
  if (TDebugExceptionHandler* handler = root.WarningHandler(this)) return handler;
  return Branch(index);
}

TInterpretedDebugStatement* TDebugSearchedCasestatement::Step() {
  if (BranchTaken) return ParentStep();
  TDebugProcedure& root = Root();
  root.BeginStatement(this);
  int found = -1;
  try {
    // With conditions that are false, true, true, found becomes 1 and the third is not evaluated.
    // If none is true it stays -1.
    for (std::size_t i = 0; i < Whens.size() && found < 0; ++i) {
      if (root.EvaluateCondition(Whens[i].first).IsTrue) found = static_cast<int>(i);
    }
  } catch (const EDebuggerServerRuntimeError& error) {
    root.DoMessage(this, "Error", DebuggerErrorText(error));
    return root.HandleException(error, this);
  }
  BranchTaken = true;
  if (TDebugExceptionHandler* handler = root.WarningHandler(this)) return handler;
  return Branch(found);
}

}  // namespace quelmo
