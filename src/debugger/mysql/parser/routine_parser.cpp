/*
 * Reads a MySQL routine body into a token list, then builds the statement tree under the root by
 * moving one shared cursor, Index, forward through those tokens. The constructor prepares a source
 * record per token, and everything later refers to a place in the body by token index, which maps
 * to a record and to bytes of the body. Expression texts are cut from the body by token range, and
 * names in them are looked up block by block outwards from the statement. Problems are collected
 * as messages, not thrown, and too many errors abort the parse. Hints on variables come last,
 * because they rest on the uses, stores and reads counted along the way.
 */
#include "debugger/mysql/parser/routine_parser.h"

#include <algorithm>

#include "debugger/begin_end_block.h"
#include "debugger/debug_messages.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_debug_trigger.h"
#include "debugger/mysql/mysql_expression_writer.h"
#include "debugger/mysql/mysql_text_reading.h"
#include "debugger/mysql/parser/data_forms.h"
#include "debugger/mysql/parser/row_variable_names.h"
#include "foundation/ascii_text.h"
#include "foundation/code_points.h"

namespace quelmo {

namespace {

// A static token, so that TokenAt can hand out a reference that stays valid for any index past the
// end.
const TToken& EndToken() {
  static const TToken token("", 0, 0, 0, TokenKind::Eof);
  return token;
}

}  // namespace

// Hints and warnings are left out, so the "Too many errors" warning that ends an aborted parse
// does not add to the count.
int TRoutineParse::ErrorCount() const {
  return static_cast<int>(std::count_if(Messages.begin(), Messages.end(), [](const auto& m) {
    return m.Severity == TDebugMessageSeverity::Error;
  }));
}

// The tokens are read from body_, the parser's own copy, and tokens_ refers into the vector that
// token_list_ keeps alive. Members are initialized in the order of their declaration, so body_,
// token_list_ and tokens_ must stay declared in that order.
TMySQLRoutineParser::TMySQLRoutineParser(TDebugProcedureMySQL& root, std::string_view body,
                                         IDataStatementForms* data_forms)
    : root_(root),
      body_(body),
      data_forms_(data_forms),
      token_list_(ReadMySQLBodyTokens(body_, root.SqlMode)),
      tokens_(*token_list_) {
  // One instance serves every parser that is given no forms of its own; the class has no fields,
  // so nothing carries over between parses.
  static TMySQLDataStatementForms mysql_forms;
  if (data_forms_ == nullptr) data_forms_ = &mysql_forms;
  for (const TToken& token : tokens_) {
    const std::string& value = token.GetValue();
    // A lone "@" and names starting with "@@" are passed over. Names differing only in ASCII case
    // count as one: "@Total" followed by "@TOTAL" leaves just "@Total".
    if (value.size() > 1 && value[0] == '@' && value[1] != '@' &&
        std::none_of(result_.UserVariables.begin(), result_.UserVariables.end(),
                     [&](const std::string& known) { return SameTextAscii(known, value); })) {
      result_.UserVariables.push_back(value);
    }
    auto info = std::make_unique<TSourceInfo>();
    // Tokens count lines and columns from 1, the records from 0; Position is taken over unchanged.
    info->Line = token.Line() - 1;
    info->Column = token.Column() - 1;
    info->Position = token.Position();
    result_.SourceInfos.push_back(std::move(info));
  }
  // Past the last token: where the last token ends, or the start of an empty body.
  auto end = std::make_unique<TSourceInfo>();
  if (!tokens_.empty()) {
    *end = *result_.SourceInfos.back();
    // The column moves on by characters, not bytes, so a last token holding multi-byte characters
    // still gives the column an editor would show.
    end->Column += static_cast<std::int32_t>(CountCodePoints(tokens_.back().GetValue()));
    end->Position += tokens_.back().GetValueLength();
  }
  // The list now has tokens_.size() + 1 records and is never empty. Clamping an index to
  // tokens_.size() therefore always gives a valid record, which the look-ups and messages below
  // depend on.
  result_.SourceInfos.push_back(std::move(end));
}

const TToken& TMySQLRoutineParser::TokenAt(std::size_t index) const {
  return index < tokens_.size() ? tokens_[index] : EndToken();
}

std::string TMySQLRoutineParser::TokenTextAt(std::size_t index) const {
  return index < tokens_.size() ? tokens_[index].GetValue() : "end-of-file";
}

// Tokens of kind Quoted or Ident never match, whatever their text, so a name spelled like a
// keyword is not taken for one.
bool TMySQLRoutineParser::IsAt(std::string_view word, std::size_t ahead) const {
  const std::size_t index = Index + ahead;
  if (index >= tokens_.size()) return false;
  const TToken& token = tokens_[index];
  if (token.Kind() == TokenKind::Quoted || token.Kind() == TokenKind::Ident) return false;
  return token.IsValue(word);
}

const TSourceInfo* TMySQLRoutineParser::SourceInfoAt(std::size_t index) const {
  return result_.SourceInfos[std::min(index, tokens_.size())].get();
}

int TMySQLRoutineParser::SourceLineAt(std::size_t index) const {
  return SourceInfoAt(index)->Line + 1;
}

std::string TMySQLRoutineParser::SourceLineTextAt(std::size_t index) const {
  const std::size_t at = std::min<std::size_t>(SourceInfoAt(index)->Position, body_.size());
  // A position of 0 is handled apart because at - 1 would wrap around. In "a\nbc" with the token
  // at byte 2, the last break before it is at 1, so the line runs from 2 to 4 and gives "bc".
  const std::size_t before = at == 0 ? std::string::npos : body_.find_last_of("\r\n", at - 1);
  const std::size_t begin = before == std::string::npos ? 0 : before + 1;
  const std::size_t end = std::min(body_.find_first_of("\r\n", at), body_.size());
  return body_.substr(begin, end - begin);
}

void TMySQLRoutineParser::AddParserMessage(TDebugMessageSeverity severity, const std::string& text,
                                           std::size_t index) {
  if (aborted_) return;
  // Any message placed at the end, not only an "expected" one, silences later AddExpected calls
  // there.
  if (index >= tokens_.size()) end_reported_ = true;
  AddMessageAt(severity, text, *result_.SourceInfos[std::min(index, tokens_.size())]);
}

void TMySQLRoutineParser::AddMessageAt(TDebugMessageSeverity severity, const std::string& text,
                                       TSourceInfo& info) {
  info.MaxSeverity = std::max(info.MaxSeverity, severity);
  result_.Messages.push_back({severity, text, info});
  // Only errors count towards the limit. The 26th is still recorded, then the warning follows and
  // AddParserMessage drops whatever comes after.
  if (severity != TDebugMessageSeverity::Error || ++errors_ < kErrorLimit) return;
  result_.Messages.push_back({TDebugMessageSeverity::Warning, "Too many errors - aborting.", info});
  aborted_ = true;
}

void TMySQLRoutineParser::AddExpected(const std::string& what, std::size_t index) {
  // The end of the body is reported once.
  if (index >= tokens_.size() && end_reported_) return;
  AddParserMessage(TDebugMessageSeverity::Error,
                   what + " expected but \"" + TokenTextAt(index) + "\" found.", index);
}

// On a mismatch Index stays where it is, so the caller goes on from the unexpected token.
bool TMySQLRoutineParser::Expect(std::string_view word) {
  if (IsAt(word)) {
    ++Index;
    return true;
  }
  AddExpected(std::string(word), Index);
  return false;
}

std::string TMySQLRoutineParser::SourceBetween(std::size_t first, std::size_t end) const {
  if (first >= end || first >= tokens_.size()) return {};
  const TToken& last = tokens_[std::min(end, tokens_.size()) - 1];
  const std::size_t from = static_cast<std::size_t>(tokens_[first].Position());
  // The end is the last token's start plus its length, which keeps spacing and comments between
  // tokens: for "a + b" the last token starts at 4, so bytes 0 to 5 are returned.
  const std::size_t to = static_cast<std::size_t>(last.Position()) + last.GetValue().size();
  return body_.substr(from, to - from);
}

// Climbs the Parent links until it meets a block or a statement whose answer is already known,
// then stores the result for every statement passed on the way, null included. The stored answers
// hold only while those Parent links stay as they are.
TDebugBeginEndBlock* TMySQLRoutineParser::NearestBlock(TDebugMultiStatement* from) const {
  std::vector<const TDebugMultiStatement*> walked;
  TDebugBeginEndBlock* block = nullptr;
  for (TDebugMultiStatement* at = from; at != nullptr; at = at->Parent) {
    if ((block = dynamic_cast<TDebugBeginEndBlock*>(at)) != nullptr) break;
    const auto known = nearest_block_.find(at);
    if (known != nearest_block_.end()) {
      block = known->second;
      break;
    }
    walked.push_back(at);
  }
  for (const TDebugMultiStatement* at : walked) nearest_block_[at] = block;
  return block;
}

TDebugBeginEndBlock* TMySQLRoutineParser::FindEnclosingBlock(TDebugMultiStatement& from) const {
  return NearestBlock(&from);
}

TDebugVariable* TMySQLRoutineParser::FindParserVariable(std::string_view name,
                                                        TDebugMultiStatement& from) const {
  // The innermost block is asked first, so an inner declaration hides an outer one of the same
  // name. The walk ends when the outermost block has no parent, since NearestBlock answers null
  // for null.
  for (TDebugBeginEndBlock* block = NearestBlock(&from); block != nullptr;
       block = NearestBlock(block->Parent)) {
    if (TDebugVariable* found = block->TDebugBeginEndBlock::FindVariable(name)) {
      // A lookup is no use: the parser counts reads and stores itself.
      --found->UseCount;
      return found;
    }
  }
  // NEW.col of a column dropped since the trigger was made: the server fails the statement
  // that names it when it runs, not the trigger.
  if (auto* trigger = dynamic_cast<TDebugTriggerMySQL*>(&root_)) {
    return trigger->UnknownRowColumn(name);
  }
  return nullptr;
}

// Goes outwards like the variable look-up, but records no message when nothing is found; that is
// left to the caller.
TCursorInfo* TMySQLRoutineParser::FindParserCursor(std::string_view name,
                                                   TDebugMultiStatement& from) const {
  for (TDebugBeginEndBlock* block = NearestBlock(&from); block != nullptr;
       block = NearestBlock(block->Parent)) {
    if (TCursorInfo* found = block->FindCursor(name)) return found;
  }
  return nullptr;
}

// The shift is for a statement whose text has something in front of the parsed part: with a shift
// of 4, a reference at 0 to 1 is stored as 4 to 5. A statement without references gets no entry,
// so readers of the map must expect none.
void TMySQLRoutineParser::RecordReferences(const TDebugStatement& statement,
                                           std::vector<TVariableReference> refs,
                                           std::size_t shift) {
  for (TVariableReference& ref : refs) {
    ref.Begin += shift;
    ref.End += shift;
  }
  if (!refs.empty()) result_.References[&statement] = std::move(refs);
}

TParsedText TMySQLRoutineParser::ReadExpression(TDebugMultiStatement& scope, TTextList stop_words) {
  const std::size_t first = Index;
  int depth = 0;
  int case_depth = 0;
  for (; Index < tokens_.size(); ++Index) {
    const TToken& token = tokens_[Index];
    const bool plain = token.Kind() == TokenKind::Word || token.Kind() == TokenKind::Symbol;
    // Stop words count only outside parentheses and CASE. With THEN as the stop word, "CASE x WHEN
    // 1 THEN 2 END = 2 THEN" passes the first THEN at case depth 1, drops back to 0 at END and
    // stops on the second. Index is left on the stopping token for the caller to consume.
    if (depth == 0 && case_depth == 0 && plain) {
      if (token.IsValue(";") || token.IsValue(")")) break;
      if (std::any_of(stop_words.begin(), stop_words.end(),
                      [&](std::string_view word) { return token.IsValue(word); })) {
        break;
      }
    }
    if (token.IsValue("(")) ++depth;
    if (token.IsValue(")")) --depth;
    if (token.Kind() == TokenKind::Word && token.IsValue("CASE")) ++case_depth;
    if (token.Kind() == TokenKind::Word && token.IsValue("END") && case_depth > 0) --case_depth;
  }
  // Nothing was read, so the error is recorded and an empty range returned; Index does not move,
  // and callers must make their own progress.
  if (Index == first) {
    AddExpected("Expression", Index);
    TParsedText empty;
    empty.FirstToken = empty.EndToken = Index;
    return empty;
  }
  return ReadText(scope, first, Index, first);
}

TParsedText TMySQLRoutineParser::ReadText(TDebugMultiStatement& scope, std::size_t first,
                                          std::size_t end, std::size_t from) {
  TParsedText parsed;
  parsed.FirstToken = first;
  parsed.EndToken = std::min(end, tokens_.size());
  if (parsed.FirstToken >= parsed.EndToken) return parsed;
  parsed.Text = SourceBetween(parsed.FirstToken, parsed.EndToken);
  MarkReferences(scope, parsed, from);
  return parsed;
}

void TMySQLRoutineParser::SkipToStatementEnd() {
  int depth = 0;
  for (; Index < tokens_.size(); ++Index) {
    const TToken& token = tokens_[Index];
    if (token.Kind() != TokenKind::Symbol) continue;
    if (token.IsValue("(")) ++depth;
    // Held at 0 so that a stray ")" cannot push the depth below zero, where the next ";" would no
    // longer be seen as the end.
    if (token.IsValue(")")) depth = std::max(0, depth - 1);
    if (depth == 0 && token.IsValue(";")) return;
  }
}

void TMySQLRoutineParser::EndOfStatement() {
  if (AtEndOfTokens()) return;
  if (IsAt(";")) {
    ++Index;
    return;
  }
  // After a missing ";" the rest of the statement is skipped along with its ";", so parsing
  // resumes at the next statement instead of reporting an error for each leftover token.
  AddExpected("\";\"", Index);
  SkipToStatementEnd();
  if (!AtEndOfTokens()) ++Index;
}

// Moves result_ out on every path, so a parser object is good for one call.
TRoutineParse TMySQLRoutineParser::Parse() {
  if (tokens_.empty()) {
    AddParserMessage(TDebugMessageSeverity::Error, "Unexpected end of file (routine code).", 0);
    return std::move(result_);
  }
  RefuseParameterForms();
  // An aggregate function's body reads the rows of its group, which only the server can hand it;
  // every such body holds FETCH GROUP NEXT ROW (the server refuses one without it).
  for (; !AtEndOfTokens(); ++Index) {
    if (IsAt("FETCH") && IsAt("GROUP", 1) && IsAt("NEXT", 2) && IsAt("ROW", 3)) {
      RefuseMariaDBForm("An aggregate function");
      return std::move(result_);
    }
  }
  // The scan above ran Index past the last token; building the tree starts again from the first.
  Index = 0;
  if (IsAt("BEGIN")) {
    ParseBlock(root_);
  } else {
    // A labelled body, or one statement without BEGIN..END, as the server accepts.
    ParseStatement(root_);
  }
  if (!AtEndOfTokens() && IsAt(";")) ++Index;
  if (!AtEndOfTokens()) AddExpected("end-of-file", Index);
  // An aborted parse has incomplete counts, and hints drawn from them would mislead. AddMessageAt
  // does not check aborted_ itself, so the test has to be here.
  if (!aborted_) AddVariableHints();
  return std::move(result_);
}

void TMySQLRoutineParser::RefuseParameterForms() {
  for (const auto& variable : root_.Variables) {
    if (variable->Kind == TDebugVariableKind::Local || variable->IsRowVariable) continue;
    const std::string_view type = variable->TypeText;
    // The first word of the type decides: "ROW(a INT)" gives "ROW" and "TYPE OF t.c" gives "TYPE".
    // Parameters have no token in the body, so the message goes to its first one.
    const std::string_view word = type.substr(0, type.find_first_of(" (\t\n"));
    if (SameTextAscii(word, "ROW") || SameTextAscii(word, "TYPE")) {
      AddParserMessage(TDebugMessageSeverity::Error,
                       "A " + std::string(SameTextAscii(word, "ROW") ? "ROW" : "TYPE OF") +
                           " parameter is not supported by the debugger.",
                       0);
    }
  }
}

// The store counts as a use, so a variable that is only written gets the "value never used" hint
// rather than "declared never used".
void TMySQLRoutineParser::Assigned(TDebugVariable& variable) {
  ++variable.UseCount;
  variable.NotInitialized = false;
  variable.AssignedNotRead = true;
}

// Null has two meanings here, a name starting with "@" or an undeclared one, and only the second
// leaves a message.
TDebugVariable* TMySQLRoutineParser::FindTarget(std::size_t index, TDebugMultiStatement& scope) {
  const TToken& token = TokenAt(index);
  if (token.GetValue().starts_with('@')) return nullptr;
  const std::string name = ParserVariableName(token.GetValue());
  TDebugVariable* variable = FindParserVariable(name, scope);
  if (variable == nullptr) {
    AddParserMessage(TDebugMessageSeverity::Error, "Undeclared identifier: \"" + name + "\"",
                     index);
    return nullptr;
  }
  CheckRowVariableAssignment(*this, root_, *variable, index);
  Assigned(*variable);
  return variable;
}

// In a loop holding "SET y = x; SET x = 1", the store to x comes after its read in the text and
// would look unused, though the next pass reads it. Reads recorded since the given mark clear that
// flag.
void TMySQLRoutineParser::ClearAssignedInLoop(std::size_t reads_before) {
  reads_.ForEachReadSince(reads_before,
                          [](TDebugVariable& variable) { variable.AssignedNotRead = false; });
}

void TMySQLRoutineParser::AddVariableHints() {
  for (const auto& variable : root_.Variables) {
    std::string what;
    if (variable->Kind == TDebugVariableKind::Local) {
      what = "Variable";
    } else if (root_.IsTrigger()) {
      continue;  // the columns of NEW and OLD
    } else if (variable->Kind == TDebugVariableKind::In) {
      what = "Input parameter";
    } else if (variable->Kind == TDebugVariableKind::Out) {
      what = "Output parameter";
    } else {
      continue;
    }
    // The fallback when the declaration has no record among this parse's own; the list always
    // holds at least the end record.
    TSourceInfo* info = result_.SourceInfos.front().get();
    for (const auto& record : result_.SourceInfos) {
      if (record.get() == variable->DeclarationSourceInfo) info = record.get();
    }
    const std::string& name = variable->Name;
    // The tests run from strongest to weakest, so a variable gets one message at most. Parameters
    // can only get the first, since their values come from or go to the caller.
    if (variable->UseCount == 0) {
      AddMessageAt(TDebugMessageSeverity::Hint, MsgDeclaredNeverUsed(what, name), *info);
    } else if (variable->Kind == TDebugVariableKind::Local && variable->NotInitialized) {
      AddMessageAt(TDebugMessageSeverity::Warning, MsgNeverInitialized(name), *info);
    } else if (variable->Kind == TDebugVariableKind::Local && variable->AssignedNotRead) {
      AddMessageAt(TDebugMessageSeverity::Hint, MsgValueNeverUsed(name), *info);
    }
  }
}

TRoutineParse FbDebug_ParseExecutionTree(TDebugProcedureMySQL& root, std::string_view body,
                                         IDataStatementForms* data_forms) {
  TMySQLRoutineParser parser(root, body, data_forms);
  TRoutineParse parse = parser.Parse();
  // Slots are numbered once the whole tree stands, and also when the parse recorded errors.
  NumberFrameSlots(root);
  return parse;
}

}  // namespace quelmo
