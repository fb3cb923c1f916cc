#include "debugger/dml_command_statements.h"

#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"

namespace quelmo {

void TDebugDMLCommandStatement::Execute() {
  try {
    TDebugProcedure& root = Root();
    if (root.Session.ReadOnly && !root.IsTemporaryTable(WrittenTable)) {
      throw EDebuggerServerRuntimeError(1792, "25006",
                                        "Cannot execute statement in a READ ONLY transaction");
    }
    TDebugDMLStatement::Execute();
  } catch (const EDebuggerServerRuntimeError& error) {
    Root().DoMessage(this, "Error", DebuggerErrorText(error));
    throw;
  }
  // INSERT ... RETURNING hands back rows instead of a count.
  if (RowCount && *RowCount >= 0) {
    Root().DoMessage(
        this, GetCommandName(),
        std::to_string(*RowCount) + (*RowCount == 1 ? " row" : " rows") + " affected.");
  }
}

}  // namespace quelmo
