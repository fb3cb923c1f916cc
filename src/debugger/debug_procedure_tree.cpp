// The root's tree as a whole: building it, cloning the routine, lines and breakpoints, hints.
#include <algorithm>

#include "debugger/debug_exceptions.h"
#include "debugger/debug_messages.h"
#include "debugger/debug_procedure.h"
#include "debugger/debug_records.h"

namespace quelmo {

void TDebugProcedure::Prepare() {
  if (ExecutionTreeBuilt) return;
  if (TreeBuilder) {
    TreeBuilder(*this);
  } else {
    BuildTree();
  }
  ExecutionTreeBuilt = true;
}

void TDebugProcedure::BuildTree() {
  throw EDebuggerParserError("No routine parser for " + RoutineName);
}

std::unique_ptr<TDebugProcedure> TDebugProcedure::Clone(bool with_tree) const {
  std::unique_ptr<TDebugProcedure> clone = CreateInstance();
  clone->RoutineName = RoutineName;
  clone->SchemaName = SchemaName;
  clone->RoutineLabel = RoutineLabel;
  clone->CallText = CallText;
  clone->SqlMode = SqlMode;
  clone->CollationConnection = CollationConnection;
  clone->DatabaseCharacterSet = DatabaseCharacterSet;
  clone->DatabaseCollation = DatabaseCollation;
  clone->Connection = Connection;
  clone->Transaction = Transaction;
  clone->Schema = Schema;
  clone->SourceObject = SourceObject;
  clone->OnMessage = OnMessage;
  clone->OnOutputResults = OnOutputResults;
  clone->OnExecuteDML = OnExecuteDML;
  clone->SourceObject = SourceObject;
  clone->Schema = Schema;
  clone->Debugger = Debugger;
  clone->TreeBuilder = TreeBuilder;
  for (const auto& variable : Variables) {
    if (variable->Kind == TDebugVariableKind::Local) continue;  // the tree declares its own
    auto parameter = CloneDebugVariable(*variable);
    parameter->Value = parameter->InitialValue;  // the debugger passes the values in
    clone->Variables.push_back(std::move(parameter));
  }
  CloneHook(*clone);
  if (ExecutionTreeBuilt && with_tree) clone->Prepare();
  return clone;
}

std::vector<TInterpretedDebugStatement*> TDebugProcedure::GetStatements() {
  if (Statements.empty()) return {};
  return FlattenStatements(this);
}

TInterpretedDebugStatement* TDebugProcedure::FindStatementAtLine(int line) {
  for (TInterpretedDebugStatement* statement : GetStatements()) {
    if (statement->SourceInfo != nullptr && statement->GetLine() == line) return statement;
  }
  return nullptr;
}

TBreakPointInfo* TDebugProcedure::AddBreakpoint(int line) {
  TInterpretedDebugStatement* statement = FindStatementAtLine(line);
  if (statement == nullptr) return nullptr;
  auto breakpoint = std::make_unique<TBreakPointInfo>();
  breakpoint->Line = line;
  breakpoint->Statement = statement;
  Breakpoints.push_back(std::move(breakpoint));
  return Breakpoints.back().get();
}

void TDebugProcedure::RemoveBreakpoint(TBreakPointInfo* breakpoint) {
  std::erase_if(Breakpoints, [breakpoint](const auto& kept) { return kept.get() == breakpoint; });
}

TBreakPointInfo* TDebugProcedure::FindBreakpoint(int line) {
  for (const auto& breakpoint : Breakpoints) {
    if (breakpoint->Line == line) return breakpoint.get();
  }
  return nullptr;
}

bool TInterpretedDebugProcedure::HasHintOfSeverity(
    std::initializer_list<TDebugMessageSeverity> severities) const {
  for (const auto& [text, source_info] : Hints) {
    if (source_info == nullptr) continue;
    if (std::ranges::find(severities, source_info->MaxSeverity) != severities.end()) return true;
  }
  return false;
}

void TInterpretedDebugProcedure::AddHint(TDebugMessageSeverity severity, TSourceInfo* source_info,
                                         const std::string& text) {
  if (source_info != nullptr && source_info->MaxSeverity < severity) {
    source_info->MaxSeverity = severity;
  }
  Hints.emplace_back(text, source_info);
}

void TInterpretedDebugProcedure::CloneHook(TDebugProcedure& clone) const {
  if (auto* interpreted = dynamic_cast<TInterpretedDebugProcedure*>(&clone)) {
    interpreted->Prepared = Prepared;
  }
}

}  // namespace quelmo
