/*
 * Holds the statements that call stored routines and finds the variables behind their arguments.
 * The base class keeps the argument texts and matches names against parameter lists or the
 * caller's variables. The function-call statement adds an assignment target, stored as the first
 * output parameter, and stepping over it has the root evaluate the whole value text and assign the
 * result there.
 */
#include "debugger/procedural_statements.h"

#include <utility>

#include "debugger/debug_procedure.h"
#include "debugger/debug_text.h"
#include "debugger/debug_variable.h"
#include "foundation/assertion.h"

namespace quelmo {

TDebugProceduralStatement::TDebugProceduralStatement(const TSourceInfo* source_info,
                                                     std::string routine, std::string text,
                                                     std::vector<std::string> input_expressions)
    : TDebugRowCountStatement(source_info, std::move(routine), std::move(text)),
      InputExpressions(std::move(input_expressions)) {}

// Null entries are skipped, so a list with unfilled places can be searched; no match gives null.
TDebugVariable* TDebugProceduralStatement::FindVariableInList(
    std::string_view name, const std::vector<TDebugVariable*>& list) {
  if (name.starts_with(':')) name.remove_prefix(1);
  for (TDebugVariable* variable : list) {
    if (variable != nullptr && DebugVariableNameMatches(variable->Name, name)) return variable;
  }
  return nullptr;
}

TDebugVariable* TDebugProceduralStatement::FindInputParam(std::string_view name) const {
  return FindVariableInList(name, InputParams);
}

// An argument such as a + 1 matches no variable name and so gives null; an index past the last
// argument throws from at().
TDebugVariable* TDebugProceduralStatement::ArgumentVariable(TDebugProcedure& caller,
                                                            std::size_t index) const {
  return caller.FindVariable(UnquoteIdentifier(InputExpressions.at(index)));
}

TDebugFunctionCallStatement::TDebugFunctionCallStatement(const TSourceInfo* source_info,
                                                         TDebugVariable* target, std::string value,
                                                         std::string function,
                                                         std::vector<std::string> arguments,
                                                         bool traceable)
    : TDebugProceduralStatement(source_info, std::move(function), std::move(value),
                                std::move(arguments)),
      Traceable(traceable) {
  // Stored unchecked, even when null; Execute asserts on it before use.
  OutputParams.push_back(target);
}

void TDebugFunctionCallStatement::Execute() {
  Assert(!OutputParams.empty() && OutputParams[0] != nullptr, "No variable for a function call");
  Root().AssignExpression(*OutputParams[0], Text);
}

}  // namespace quelmo
