// The root's tree as a whole: building it, cloning the routine, lines and breakpoints, hints.
#include <algorithm>

#include "debugger/debug_exceptions.h"
#include "debugger/debug_messages.h"
#include "debugger/debug_procedure.h"
#include "debugger/debug_records.h"
#include "foundation/assertion.h"

namespace quelmo {

// Builds the tree once; later calls return at once. The flag is set after the builder returns, so
// a builder that throws leaves it false and the next call tries again.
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

// Copies the definition, connection and callbacks, and the variables that are not locals. The tree
// is not copied: with_tree makes the clone build its own, and only if this root has one.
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
  // Runs before Prepare, so what the hook copies is already in place when the clone's tree is
  // built.
  CloneHook(*clone);
  if (ExecutionTreeBuilt && with_tree) clone->Prepare();
  return clone;
}

// Gives a call its own root, with a tree reused from an ended call where possible. Each running
// activation needs a separate tree: a routine that has called itself twice holds three, and once
// they are handed to KeepActivationTree later calls can take them instead of parsing.
std::unique_ptr<TDebugProcedure> TDebugProcedure::NewActivation() {
  std::unique_ptr<TDebugProcedure> activation = Clone(false);
  activation->ActivationOf = this;
  if (!ExecutionTreeBuilt) return activation;
  // A builder in code makes the same tree each time; a parse is kept for the text it read.
  const std::string source = TreeBuilder ? std::string() : activation->GetSource();
  // Trees built from a different text are dropped here, so a changed routine is parsed again
  // rather than run from its old tree.
  std::erase_if(kept_trees_, [&source](const TKeptTree& kept) { return kept.Source != source; });
  activation->tree_source_ = source;
  if (kept_trees_.empty()) {
    activation->Prepare();
    ++activation_trees_parsed_;
    return activation;
  }
  // Taking the tree empties the kept root, so its entry is removed right after; no two activations
  // share a tree.
  activation->TakeTreeFrom(*kept_trees_.back().Root);
  kept_trees_.pop_back();
  return activation;
}

// Accepts an ended activation for reuse by NewActivation. One without a tree is simply destroyed
// on return.
void TDebugProcedure::KeepActivationTree(std::unique_ptr<TDebugProcedure> ended) {
  if (ended == nullptr || !ended->ExecutionTreeBuilt) return;
  // Reset now, so what the activation held (a cursor's rows, its query on the connection) goes
  // with it.
  ended->TDebugBeginEndBlock::Reset();
  for (const auto& statement : ended->statements_) statement->Reset();
  // Cursors belong to blocks, so the queries are released both on the root and on every block
  // found among its statements.
  auto drop_queries = [](TDebugBeginEndBlock& block) {
    for (const auto& cursor : block.Cursors) cursor->Query.reset();
  };
  drop_queries(*ended);
  for (const auto& statement : ended->statements_) {
    if (auto* block = dynamic_cast<TDebugBeginEndBlock*>(statement.get())) drop_queries(*block);
  }
  // The text is moved out first, while `ended` still points at the root that is about to be handed
  // over.
  std::string source = std::move(ended->tree_source_);
  kept_trees_.push_back({std::move(source), std::move(ended)});
}

// Replaces this root's definition and tree with those of `fresh`, which gives up its tree.
// Connection, callbacks and breakpoints are not touched.
void TDebugProcedure::TakeDefinitionFrom(TDebugProcedure& fresh) {
  Assert(fresh.ExecutionTreeBuilt, "A routine's definition taken from a root without a tree");
  RoutineName = fresh.RoutineName;
  SchemaName = fresh.SchemaName;
  RoutineLabel = fresh.RoutineLabel;
  SqlMode = fresh.SqlMode;
  CollationConnection = fresh.CollationConnection;
  DatabaseCharacterSet = fresh.DatabaseCharacterSet;
  DatabaseCollation = fresh.DatabaseCollation;
  // The kept trees were built for the previous definition and must not reach a new activation.
  kept_trees_.clear();
  uses_found_rows_.reset();
  // The parameters may differ: the fresh root's replace them with the tree.
  Variables.clear();
  // With Variables empty, the matching loop in TakeTreeFrom has nothing to compare, so all of the
  // fresh root's variables come over unchanged.
  TakeTreeFrom(fresh);
}

// Variables holds this root's parameters, and the kept list must start with the same ones, in
// order, before its locals. With 2 parameters here and 5 kept variables, entries 0 and 1 receive
// this call's contents and entries 2 to 4 come over as they are.
void TDebugProcedure::TakeTreeFrom(TDebugProcedure& kept) {
  Assert(kept.Variables.size() >= Variables.size(), "A kept tree of another routine");
  for (std::size_t i = 0; i < Variables.size(); ++i) {
    TDebugVariable& record = *kept.Variables[i];
    Assert(record.Kind == Variables[i]->Kind && record.Name == Variables[i]->Name,
           "A kept tree of another routine");
    // Contents are copied into the kept record instead of replacing it, because references in the
    // tree, such as a cursor's, point at that very object.
    CopyDebugVariable(*Variables[i], record);
  }
  Variables = std::move(kept.Variables);
  Statements = std::move(kept.Statements);
  Handlers = std::move(kept.Handlers);
  Cursors = std::move(kept.Cursors);
  Conditions = std::move(kept.Conditions);
  statements_ = std::move(kept.statements_);
  // Moving the vector leaves the statements at their addresses, so only links to the old root need
  // changing. A statement nested in a block keeps that block as its parent.
  for (const auto& statement : statements_) {
    statement->Procedure = this;
    if (statement->Parent == &kept) statement->Parent = this;
  }
  ParsedSource = std::move(kept.ParsedSource);
  uses_found_rows_ = kept.uses_found_rows_;
  ExecutionTreeBuilt = true;
}

std::vector<TInterpretedDebugStatement*> TDebugProcedure::GetStatements() {
  if (Statements.empty()) return {};
  return FlattenStatements(this);
}

// When several statements share a line, the first in GetStatements order is returned. Statements
// without a source position are passed over.
TInterpretedDebugStatement* TDebugProcedure::FindStatementAtLine(int line) {
  for (TInterpretedDebugStatement* statement : GetStatements()) {
    if (statement->SourceInfo != nullptr && statement->GetLine() == line) return statement;
  }
  return nullptr;
}

// Returns null if no statement is found at the line. The returned pointer survives later
// additions, as the vector holds owning pointers and not the records themselves.
TBreakPointInfo* TDebugProcedure::AddBreakpoint(int line) {
  TInterpretedDebugStatement* statement = FindStatementAtLine(line);
  if (statement == nullptr) return nullptr;
  auto breakpoint = std::make_unique<TBreakPointInfo>();
  breakpoint->Line = line;
  breakpoint->Statement = statement;
  Breakpoints.push_back(std::move(breakpoint));
  return Breakpoints.back().get();
}

// Destroys the breakpoint, so the caller's pointer is dead afterwards; a pointer not in the list
// removes nothing.
void TDebugProcedure::RemoveBreakpoint(TBreakPointInfo* breakpoint) {
  std::erase_if(Breakpoints, [breakpoint](const auto& kept) { return kept.get() == breakpoint; });
}

TBreakPointInfo* TDebugProcedure::FindBreakpoint(int line) {
  for (const auto& breakpoint : Breakpoints) {
    if (breakpoint->Line == line) return breakpoint.get();
  }
  return nullptr;
}

// Compares the highest severity recorded at each hint's position, not the hint's own: a mild hint
// on a token that also has an error counts as Error. Hints without a position are ignored.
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
  // Severity only rises: a Hint (0) added after a Warning (1) leaves the position at Warning.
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

// Hints point into SourceInfoList, so the two move together; otherwise the hints would outlive
// their positions when the kept root is destroyed.
void TInterpretedDebugProcedure::TakeTreeFrom(TDebugProcedure& kept) {
  TDebugProcedure::TakeTreeFrom(kept);
  if (auto* interpreted = dynamic_cast<TInterpretedDebugProcedure*>(&kept)) {
    Hints = std::move(interpreted->Hints);
    SourceInfoList = std::move(interpreted->SourceInfoList);
  }
}

}  // namespace quelmo
