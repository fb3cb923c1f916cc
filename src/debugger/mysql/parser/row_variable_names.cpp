/*
 * Turns a reference's token text into a lookup name, and reports assignments to trigger rows that
 * the trigger's timing forbids.
 */
#include "debugger/mysql/parser/row_variable_names.h"

#include "debugger/mysql/mysql_debug_trigger.h"
#include "debugger/mysql/mysql_expression_writer.h"
#include "debugger/mysql/parser/routine_parser.h"
#include "foundation/ascii_text.h"

namespace quelmo {

std::string ParserVariableName(std::string_view token_text) {
  std::string dotted = DottedName(token_text);
  if (!dotted.empty()) return dotted;
  return std::string(UnquotedName(token_text));
}

void CheckRowVariableAssignment(TMySQLRoutineParser& parser, const TDebugProcedureMySQL& root,
                                const TDebugVariable& target, std::size_t index) {
  // The cast gives null when the root is no trigger, and then nothing is checked.
  const auto* trigger = dynamic_cast<const TDebugTriggerMySQL*>(&root);
  if (trigger == nullptr || !target.IsRowVariable) return;
  // OLD is refused whatever the timing, so it is tested first; SET NEW.a = 1 passes in a before
  // trigger and is an error in an after trigger.
  if (StartsWithAscii(target.Name, "OLD.")) {
    parser.AddParserMessage(TDebugMessageSeverity::Error,
                            "Updating of OLD row is not allowed in trigger", index);
  } else if (!trigger->IsBefore()) {
    parser.AddParserMessage(TDebugMessageSeverity::Error,
                            "Updating of NEW row is not allowed in after trigger", index);
  }
}

}  // namespace quelmo
