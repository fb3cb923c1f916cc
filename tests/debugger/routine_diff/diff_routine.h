// A routine as the driver runs it, read from the MySQL schema model.
#pragma once

#include <string>
#include <vector>

#include "debugger/debug_variable.h"

namespace quelmo {
class TMySQLRoutine;
class TMySQLSchema;
}  // namespace quelmo

namespace quelmo::test {

struct TDiffParameter {
  std::string Name;
  TDebugVariableKind Kind = TDebugVariableKind::In;
  std::string TypeText;  // as the server declares it, character set and collation included
};

struct TDiffRoutine {
  std::string Schema;
  std::string Name;
  bool IsFunction = false;
  // Declared order; a function's result last, of kind FunctionResult.
  std::vector<TDiffParameter> Parameters;
  // As SHOW CREATE shows it, with what the server stored it under.
  std::string Body;
  std::string SqlMode;
  std::string CharacterSetClient;
  std::string CollationConnection;
  TMySQLRoutine* Object = nullptr;  // the schema model's routine; not owned
};

// The procedure or function of that exact name; raises std::runtime_error when the schema has
// none, or when its text cannot be read.
TDiffRoutine ReadDiffRoutine(TMySQLSchema& schema, const std::string& name, bool function);
// The names of the schema's procedures or functions, in the model's order.
std::vector<std::string> DiffRoutineNames(TMySQLSchema& schema, bool function);

}  // namespace quelmo::test
