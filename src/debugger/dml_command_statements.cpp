#include "debugger/dml_command_statements.h"

#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "debugger/debug_text.h"
#include "debugger/debug_trigger.h"

namespace quelmo {

namespace {

// The server refuses a write, by a trigger or a routine it calls, to the table whose statement
// fired the trigger (1442), before anything of it runs.
void RefuseWriteToTriggerTable(TDebugProcedure& root, const std::string& written) {
  std::string schema = root.SchemaName;
  std::string name = written;
  bool quoted = false;
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] == '`') quoted = !quoted;
    if (written[i] == '.' && !quoted) {
      schema = UnquoteIdentifier(written.substr(0, i));
      name = written.substr(i + 1);
      break;
    }
  }
  name = UnquoteIdentifier(name);
  for (TDebugProcedure* at = &root; at != nullptr; at = at->CallerProcedure) {
    const auto* trigger = dynamic_cast<const TDebugTrigger*>(at);
    if (trigger == nullptr) continue;
    if (trigger->TableName == name && at->SchemaName == schema) {
      throw EDebuggerServerRuntimeError(
          1442, "HY000",
          "Can't update table '" + name +
              "' in stored function/trigger because it is already used by statement which "
              "invoked this stored function/trigger");
    }
  }
}

}  // namespace

void TDebugDMLCommandStatement::Execute() {
  try {
    TDebugProcedure& root = Root();
    if (!WrittenTable.empty()) RefuseWriteToTriggerTable(root, WrittenTable);
    if (root.Session.ReadOnly && !root.IsTemporaryTable(WrittenTable)) {
      throw EDebuggerServerRuntimeError(1792, "25006",
                                        "Cannot execute statement in a READ ONLY transaction");
    }
    TDebugDMLStatement::Execute();
  } catch (const EDebuggerServerRuntimeError& error) {
    // The warnings the statement raised before its error come first, as the server lists them.
    Root().ShowStatementConditions(this);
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
