/*
 * Holds what each statement of the tree shares, namely its texts, its source position and the link
 * to its routine root, which Initialize finds through the parents.
 */
#include "debugger/debug_statement.h"

#include "debugger/debug_exceptions.h"
#include "debugger/debug_records.h"

namespace quelmo {

TDebugStatement::TDebugStatement(const TSourceInfo* source_info, std::string expression,
                                 std::string text)
    : Text(std::move(text)), Expression(std::move(expression)), SourceInfo(source_info) {}

TDebugStatement::~TDebugStatement() = default;

// Leaves Procedure null on a root. A statement must hang in its tree before this call, because a
// parent chain that ends without a root throws.
void TDebugStatement::Initialize() {
  if (AsDebugProcedure() != nullptr) return;
  for (TDebugStatement* parent = GetParent(); parent != nullptr; parent = parent->GetParent()) {
    // A parent added before knows its routine already: no walk up a deep nesting.
    TDebugProcedure* procedure = parent->AsDebugProcedure();
    if (procedure == nullptr) procedure = parent->Procedure;
    if (procedure != nullptr) {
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
