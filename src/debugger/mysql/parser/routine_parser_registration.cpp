/*
 * Parses a routine body into the root's tree, passes the parser's messages on as hints, and can
 * install that as the default tree builder.
 */
#include "debugger/mysql/parser/routine_parser_registration.h"

#include <memory>

#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_debugger.h"
#include "debugger/mysql/parser/routine_parser.h"

namespace quelmo {

void BuildRoutineTreeByParser(TDebugProcedureMySQL& root, const std::string& body,
                              IDataStatementForms* data_forms) {
  auto parse = std::make_shared<TRoutineParse>(FbDebug_ParseExecutionTree(root, body, data_forms));
  for (const TParserMessage& message : parse->Messages) {
    TSourceInfo* at = nullptr;
    for (const auto& info : parse->SourceInfos) {
      if (info->Position == message.Source.Position) {
        at = info.get();
        break;
      }
    }
    // Messages at one position share a record. The records are held by unique_ptr, so growing the
    // vector leaves pointers given to earlier hints valid.
    if (at == nullptr) {
      parse->SourceInfos.push_back(std::make_unique<TSourceInfo>(message.Source));
      at = parse->SourceInfos.back().get();
    }
    root.AddHint(message.Severity, at, message.Text);
  }
  root.ParsedSource = std::move(parse);
}

void UseRoutineParserInMySQLDebuggers(IDataStatementForms* data_forms) {
  // The builder captures the raw pointer, so a non-null data_forms must outlive its last use by a
  // debugger.
  TMySQLDebugger::SetDefaultTreeBuilder(
      [data_forms](TDebugProcedureMySQL& root, const std::string& body) {
        BuildRoutineTreeByParser(root, body, data_forms);
      });
}

}  // namespace quelmo
