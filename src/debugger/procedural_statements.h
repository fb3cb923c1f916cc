// The statements that call a stored routine, which the debugger may trace into: CALL, and a
// stored function's value assigned to a variable. Stepped over, the server runs the routine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "debugger/interpreted_statement.h"

namespace quelmo {

class TDebugProcedure;
class TDebugVariable;

// Expression is the routine's name as written (maybe schema-qualified).
class TDebugProceduralStatement : public TDebugRowCountStatement {
 public:
  TDebugProceduralStatement(const TSourceInfo* source_info, std::string routine, std::string text,
                            std::vector<std::string> input_expressions);

  // The first variable of the list answering to `name` (one leading ':' ignored).
  static TDebugVariable* FindVariableInList(std::string_view name,
                                            const std::vector<TDebugVariable*>& list);
  TDebugVariable* FindInputParam(std::string_view name) const;
  // The variable of the calling routine that argument `index` names as it stands (`x` too);
  // null when it is another expression.
  TDebugVariable* ArgumentVariable(TDebugProcedure& caller, std::size_t index) const;
  // Where execution goes on when a traced call has returned: after this statement.
  TInterpretedDebugStatement* StepAfterCall() { return ParentStep(); }

  std::vector<std::string> InputExpressions;  // one argument text per argument, as written
  std::vector<TDebugVariable*> InputParams;   // not owned; the parser leaves it empty
  std::vector<TDebugVariable*> OutputParams;  // not owned
};

// SET v = f(arguments): Text is the whole value as written, which Step Over evaluates and
// stores into the target (OutputParams[0]). Only a value that is one call of a stored function
// is traceable; its name is Expression, its argument texts InputExpressions.
class TDebugFunctionCallStatement : public TDebugProceduralStatement {
 public:
  TDebugFunctionCallStatement(const TSourceInfo* source_info, TDebugVariable* target,
                              std::string value, std::string function,
                              std::vector<std::string> arguments, bool traceable);
  void Execute() override;

  bool Traceable = false;
  // The whole SET as written (Text is the value it evaluates); empty when not known.
  std::string WrittenText;
};

}  // namespace quelmo
