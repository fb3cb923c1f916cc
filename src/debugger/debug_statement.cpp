#include "debugger/debug_statement.h"

#include "debugger/debug_exceptions.h"
#include "debugger/debug_records.h"

namespace quelmo {

TDebugStatement::TDebugStatement(const TSourceInfo* source_info, std::string expression,
                                 std::string text)
    : Text(std::move(text)), Expression(std::move(expression)), SourceInfo(source_info) {}

TDebugStatement::~TDebugStatement() = default;

void TDebugStatement::Initialize() {
  if (AsDebugProcedure() != nullptr) return;
  for (TDebugStatement* parent = GetParent(); parent != nullptr; parent = parent->GetParent()) {
    if (TDebugProcedure* procedure = parent->AsDebugProcedure()) {
      Procedure = procedure;
      return;
    }
  }
  throw EDebuggerInternalError("No debug procedure found");
}

int TDebugStatement::GetLine() const {
  return SourceInfo ? SourceInfo->Line : 0;
}

int TDebugStatement::GetColumn() const {
  return SourceInfo ? SourceInfo->Column : 0;
}

}  // namespace quelmo
