#include "debugger/mysql/parser/parser_registration.h"

#include <memory>

#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/parser/routine_parser.h"

namespace quelmo {

namespace {

// The parse's records move into the root, which the tree's statements point into; each message
// becomes a hint at its token's record.
void ParseMySQLRoutineTree(TDebugProcedureMySQL& root, const std::string& source) {
  TRoutineParse parse = FbDebug_ParseExecutionTree(root, source);
  root.SourceInfoList = std::move(parse.SourceInfos);
  for (const TParserMessage& message : parse.Messages) {
    TSourceInfo* at = nullptr;
    for (const auto& info : root.SourceInfoList) {
      if (info->Position == message.Source.Position) {
        at = info.get();
        break;
      }
    }
    // A message past the last token (an unfinished body) still needs a record to count.
    if (at == nullptr) {
      root.SourceInfoList.push_back(std::make_unique<TSourceInfo>(message.Source));
      at = root.SourceInfoList.back().get();
    }
    root.AddHint(message.Severity, at, message.Text);
  }
}

}  // namespace

void RegisterMySQLRoutineParser() {
  SetMySQLTreeParser(ParseMySQLRoutineTree);
}

void UnregisterMySQLRoutineParser() {
  SetMySQLTreeParser(nullptr);
}

}  // namespace quelmo
