// SET, RETURN, SIGNAL and RESIGNAL; the statements handed to the data-statement seam.
#include <algorithm>

#include "debugger/debug_procedure.h"
#include "debugger/flow_statements.h"
#include "debugger/mysql/mysql_builtin_functions.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_server_statement.h"
#include "debugger/mysql/parser/data_forms.h"
#include "debugger/mysql/parser/routine_parser.h"
#include "debugger/mysql/parser/row_variable_names.h"
#include "debugger/mysql/transaction_words.h"
#include "debugger/procedural_statements.h"
#include "debugger/transaction_chain_statements.h"
#include "foundation/ascii_text.h"

namespace quelmo {

namespace {

// A session setting's name as SET writes it (@@name, @@session.name, `name`), upper-case and
// bare; a global one keeps its "GLOBAL." so it matches no session name.
std::string SessionSettingName(std::string_view target) {
  std::string name = UpperAscii(target);
  if (name.starts_with("@@")) {
    name.erase(0, 2);
    // The scope prefix can be matched only once the "@@" is gone. "@@session.autocommit" gives
    // "AUTOCOMMIT", while "@@global.autocommit" gives "GLOBAL.AUTOCOMMIT".
    for (std::string_view scope : {"SESSION.", "LOCAL."}) {
      if (name.starts_with(scope)) name.erase(0, scope.size());
    }
  }
  // Backquotes come off last, so that @@session.`autocommit` gives the bare name too.
  if (name.size() > 1 && name.front() == '`') name = name.substr(1, name.size() - 2);
  return name;
}

// The session's settings by which the connection reads and writes text: like SET NAMES, they
// would change what the debugger's own statements send and read back.
bool SetsConnectionCharacterSet(std::string_view target) {
  return ChangesClientCharacterSet(SessionSettingName(target));
}

// One item of a SET list, kept until the whole list is read, because how the items are handled
// depends on what else the list holds. Positions are token indexes; 0 can mean "none" for Scope
// since the SET word precedes any scope word.
struct TAssignment {
  std::size_t Target = 0;  // token index
  std::size_t First = 0;   // the item's first token (for the statement text)
  bool Setting = false;    // a system variable, set by the server
  std::size_t Scope = 0;   // a setting's GLOBAL, SESSION, ... token; 0 for none
  TParsedText Value;
};

}  // namespace

// Sorts a SET into one of three ways: refused, handed whole to the server, or split into one
// statement per item. The list is read in full first, since only then is it known whether it has
// local variables, settings or both.
void TMySQLRoutineParser::ParseSet(TDebugMultiStatement& parent) {
  const std::size_t start = Index++;
  if (IsAt("NAMES") || IsAt("CHARACTER") || IsAt("CHARSET")) {
    // The debugging connection keeps its character set: the values read back depend on it.
    RefuseMariaDBForm(IsAt("NAMES") ? "SET NAMES" : "SET CHARACTER SET");
    // Parsing goes on after a refusal, so the rest of the statement is skipped and the next one
    // starts cleanly.
    SkipToStatementEnd();
    EndOfStatement();
    return;
  }
  // Session and server settings are statements for the server, not assignments.
  const bool scoped = IsAt("GLOBAL") || IsAt("SESSION") || IsAt("LOCAL");
  if (IsAt("TRANSACTION") || (scoped && IsAt("TRANSACTION", 1)) || IsAt("STATEMENT") ||
      IsAt("PASSWORD") || IsAt("ROLE") || IsAt("DEFAULT")) {
    // ParseDataStatement expects to begin at the statement's first word, so the index goes back to
    // SET.
    Index = start;
    return ParseDataStatement(parent);
  }
  std::vector<TAssignment> assignments;
  bool locals = false;
  bool settings = false;
  std::size_t scope = 0;  // the last GLOBAL, SESSION, ...: it holds for the settings after it
  while (!AtEndOfTokens() && !aborted_) {
    TAssignment assignment;
    assignment.First = Index;
    if (IsAt("GLOBAL") || IsAt("SESSION") || IsAt("LOCAL") || IsAt("PERSIST") ||
        IsAt("PERSIST_ONLY")) {
      // The scope outlives its item: in SET GLOBAL a = 1, b = 2 the second item has no scope word
      // of its own but still records the GLOBAL token.
      scope = Index++;
      assignment.Setting = true;
    }
    assignment.Target = Index;
    assignment.Scope = scope;
    const TToken& target = TokenAt(Index);
    const std::string& name = target.GetValue();
    if (target.Kind() != TokenKind::Word && target.Kind() != TokenKind::Ident) {
      AddExpected("variable name", Index);
      SkipToStatementEnd();
      EndOfStatement();
      return;
    }
    // A plain name is a setting only if no variable of that name is visible here, so a local
    // variable hides a setting with the same name. A name with a single @ is a user variable and
    // counts among the locals.
    assignment.Setting = assignment.Setting || name.starts_with("@@") ||
                         (!name.starts_with('@') &&
                          FindParserVariable(ParserVariableName(name), parent) == nullptr);
    (assignment.Setting ? settings : locals) = true;
    // A setting under GLOBAL is let through because it does not change the current session's
    // character set. The loop carries on after a refusal, so later items are still checked.
    if (assignment.Setting && !(scope != 0 && TokenAt(scope).IsValue("GLOBAL")) &&
        SetsConnectionCharacterSet(name)) {
      RefuseMariaDBForm("SET " + name);
    }
    ++Index;
    if (!IsAt("=") && !IsAt(":=")) {
      AddExpected("= or :=", Index);
      SkipToStatementEnd();
      EndOfStatement();
      return;
    }
    ++Index;
    // Stops at the comma that starts the next item; the value's end token later bounds this item's
    // own text.
    assignment.Value = ReadExpression(parent, {","});
    assignments.push_back(std::move(assignment));
    if (!IsAt(",")) break;
    ++Index;
  }
  // autocommit is the engine's own: with anything else in the list it is refused.
  const bool autocommit = std::any_of(assignments.begin(), assignments.end(), [&](const auto& a) {
    return a.Setting && SetsAutocommitAt(a.Target);
  });
  // A list with autocommit comes this way even when it also has locals, so that ParseSetAutocommit
  // can refuse the mixture. When that finds no autocommit it returns false with the index back at
  // SET, ready for ParseDataStatement.
  if (!locals || autocommit) {
    // Settings alone: one statement for the server as written.
    Index = start;
    if (ParseSetAutocommit(parent)) return;
    return ParseDataStatement(parent);
  }
  // One statement per item, run left to right: a setting goes to the server as a SET of its own.
  for (TAssignment& assignment : assignments) {
    // The first item is placed at the SET word, each later one at its own first token.
    const TSourceInfo* source =
        SourceInfoAt(assignment.First == assignments.front().First ? start : assignment.First);
    if (assignment.Setting) {
      AddSettingStatement(parent, source, assignment.First, assignment.Scope,
                          assignment.Value);
      continue;
    }
    // Each item gets a text of its own: SET a = 1, b = 2 becomes "SET a = 1" and "SET b = 2".
    const std::string text = "SET " + SourceBetween(assignment.First, assignment.Value.EndToken);
    const std::string& name = TokenAt(assignment.Target).GetValue();
    TDebugVariable* target = FindTarget(assignment.Target, parent);
    TDebugSingleStatement* statement = nullptr;
    // A value that is nothing but one function call becomes a call statement, which keeps the
    // function's name and arguments apart. A target that is not a declared variable always takes
    // the plain assignment below.
    if (target != nullptr && IsOneCall(assignment.Value)) {
      TDebugFunctionCallStatement& call =
          AddFunctionCall(parent, source, *target, assignment.Value);
      call.WrittenText = text;
      statement = &call;
    } else {
      auto& set =
          AddDebugStatement<TDebugAssignmentStatement>(parent, source, assignment.Value.Text, text);
      set.Variable = target;
      // Without a declared variable the assignment is left with the name alone, as for a user
      // variable @x.
      if (target == nullptr) set.UserVariable = name;
      statement = &set;
    }
    // The references are moved out last, after the value's text and tokens have been used.
    // Settings do not get here; AddSettingStatement copies theirs with new positions.
    RecordReferences(*statement, std::move(assignment.Value.References));
  }
  EndOfStatement();
}

// The index must stand at the name itself, past any scope word. The assignment sign is required
// too, so the word alone does not count.
bool TMySQLRoutineParser::SetsAutocommitAt(std::size_t index) const {
  const TToken& next = TokenAt(index + 1);
  return SessionSettingName(TokenAt(index).GetValue()) == "AUTOCOMMIT" &&
         next.Kind() == TokenKind::Symbol && next.IsValueOneOf({"=", ":="});
}

// Must be called with the index at SET. Returns false with the index unchanged when the list does
// not set autocommit; otherwise it adds a statement or an error, uses up the whole statement and
// returns true.
bool TMySQLRoutineParser::ParseSetAutocommit(TDebugMultiStatement& parent) {
  const std::size_t start = Index;
  SkipToStatementEnd();
  const std::size_t end = Index;
  Index = start;
  // The assignments of the list: each starts the statement or follows a comma at depth 0.
  std::vector<std::size_t> targets;
  std::size_t first = start + 1;
  // GLOBAL is not stepped over here. In SET GLOBAL autocommit = 0 the target stays at the scope
  // word and does not match, so the statement goes to the server.
  if (IsAt("SESSION", 1) || IsAt("LOCAL", 1)) ++first;
  targets.push_back(first);
  int depth = 0;
  for (std::size_t i = first; i < end; ++i) {
    const TToken& token = TokenAt(i);
    if (token.Kind() != TokenKind::Symbol) continue;
    if (token.IsValue("(")) ++depth;
    if (token.IsValue(")")) --depth;
    // Commas inside parentheses separate arguments, not items: SET a = f(1, 2), autocommit = 0
    // gives two targets, not three.
    if (depth == 0 && token.IsValue(",")) {
      std::size_t next = i + 1;
      if (TokenAt(next).IsValueOneOf({"SESSION", "LOCAL", "GLOBAL"})) ++next;
      targets.push_back(next);
    }
  }
  const auto autocommit =
      std::find_if(targets.begin(), targets.end(), [&](std::size_t i) { return SetsAutocommitAt(i); });
  if (autocommit == targets.end()) return false;
  // Any second item is enough for the refusal, whichever of them sets autocommit.
  if (targets.size() > 1) {
    AddParserMessage(TDebugMessageSeverity::Error, kAutocommitWithOtherSettings, start);
  } else {
    // The value starts two tokens after the name, past the assignment sign, and runs to the end of
    // the statement.
    AddDebugStatement<TDebugSetAutocommitStatement>(parent, SourceInfoAt(start),
                                                    SourceBetween(*autocommit + 2, end),
                                                    SourceBetween(start, end));
  }
  Index = end;
  EndOfStatement();
  return true;
}

// Builds a SET for one item, so that a setting in a mixed list runs at its place in the order. In
// SET GLOBAL a = 1, b = v, with b a setting as well, the second item becomes "SET GLOBAL b = v".
void TMySQLRoutineParser::AddSettingStatement(TDebugMultiStatement& parent,
                                              const TSourceInfo* source, std::size_t first,
                                              std::size_t scope, TParsedText& value) {
  std::string prefix = "SET ";
  // An earlier item's scope holds for a plain name; @@name carries its own.
  if (scope != 0 && scope != first && !TokenAt(first).GetValue().starts_with("@@")) {
    prefix += TokenAt(scope).GetValue() + " ";
  }
  TParsedText text;
  text.FirstToken = first;
  text.EndToken = value.EndToken;
  text.Text = prefix + SourceBetween(first, value.EndToken);
  // References are positioned within the value's text and must move to their place in the longer
  // statement. In "SET b = v" the prefix takes 4 and "b = " another 4, so the reference to v moves
  // from 0..1 to 8..9.
  const std::size_t shift =
      prefix.size() + static_cast<std::size_t>(TokenAt(value.FirstToken).Position() -
                                               TokenAt(first).Position());
  for (TVariableReference reference : value.References) {
    reference.Begin += shift;
    reference.End += shift;
    text.References.push_back(reference);
  }
  auto& statement =
      AddDebugStatement<TMyDebugServerStatement>(parent, source, text.Text, text.Text);
  SetStatementText(*this, statement, std::move(text));
}

// True when the value is a name followed by one pair of parentheses that closes at its very end.
// The shortest such value, f(), has three tokens; EndToken is the index after the last one.
bool TMySQLRoutineParser::IsOneCall(const TParsedText& value) const {
  const std::size_t name = value.FirstToken;
  if (value.EndToken < name + 3 || !TokenAt(name + 1).IsValue("(")) return false;
  const TToken& token = TokenAt(name);
  if (token.Kind() != TokenKind::Word && token.Kind() != TokenKind::Ident) return false;
  if (token.GetValue().starts_with('@')) return false;
  int depth = 0;
  for (std::size_t i = name + 1; i < value.EndToken; ++i) {
    if (TokenAt(i).Kind() != TokenKind::Symbol) continue;
    if (TokenAt(i).IsValue("(")) ++depth;
    // The parenthesis that closes the first one decides: in f(1) + g(2) it is followed by more
    // tokens, so the value is not one call.
    if (TokenAt(i).IsValue(")") && --depth == 0) return i + 1 == value.EndToken;
  }
  return false;
}

// Relies on IsOneCall having accepted the value: the second token is then the opening parenthesis
// and the last one its match.
TDebugFunctionCallStatement& TMySQLRoutineParser::AddFunctionCall(TDebugMultiStatement& parent,
                                                                  const TSourceInfo* source,
                                                                  TDebugVariable& target,
                                                                  const TParsedText& value) {
  const std::size_t name = value.FirstToken;
  std::vector<std::string> arguments;
  std::size_t argument = name + 2;
  int depth = 0;
  // The bound leaves out the closing parenthesis. Only commas at depth 0 split, so f(g(1, 2), 3)
  // has two arguments, "g(1, 2)" and "3".
  for (std::size_t i = name + 2; i + 1 < value.EndToken; ++i) {
    const TToken& token = TokenAt(i);
    if (token.Kind() != TokenKind::Symbol) continue;
    if (token.IsValue("(")) ++depth;
    if (token.IsValue(")")) --depth;
    if (depth == 0 && token.IsValue(",")) {
      arguments.push_back(SourceBetween(argument, i));
      argument = i + 1;
    }
  }
  // Adds the argument after the last comma, or the only one. For f() the start already stands at
  // the closing parenthesis, so nothing is added.
  if (argument + 1 < value.EndToken)
    arguments.push_back(SourceBetween(argument, value.EndToken - 1));
  const std::string& function = TokenAt(name).GetValue();
  // A qualified name is always a stored function; a plain one unless the server has its own.
  const bool traceable =
      function.find('.') != std::string::npos || !IsBuiltInFunctionName(function);
  return AddDebugStatement<TDebugFunctionCallStatement>(parent, source, &target, value.Text,
                                                        function, std::move(arguments), traceable);
}

void TMySQLRoutineParser::ParseReturn(TDebugMultiStatement& parent) {
  const std::size_t start = Index++;
  // Leaves the index behind the expression, which is what bounds the statement's text below.
  TParsedText value = ReadExpression(parent);
  ++exits_;
  auto& statement = AddDebugStatement<TDebugReturnStatement>(
      parent, SourceInfoAt(start), value.Text, SourceBetween(start, Index));
  RecordReferences(statement, std::move(value.References));
  EndOfStatement();
}

// Both statements share one grammar: an optional condition, then an optional SET list of items.
// They differ in the statement built and in that RESIGNAL may leave the condition out.
void TMySQLRoutineParser::ParseSignal(TDebugMultiStatement& parent) {
  const std::size_t start = Index++;
  const bool resignal = TokenAt(start).IsValue("RESIGNAL");
  const std::size_t condition_start = Index;
  if (IsAt("SQLSTATE")) {
    // SQLSTATE VALUE '45000' takes three tokens, SQLSTATE '45000' two. Otherwise a condition is a
    // single name, and a bare RESIGNAL leaves it empty.
    Index += IsAt("VALUE", 1) ? 3 : 2;
  } else if (!AtEndOfTokens() && !IsAt(";") && !IsAt("SET")) {
    ++Index;
  }
  const std::string condition = SourceBetween(condition_start, Index);
  if (!resignal && condition.empty()) AddExpected("condition_name or SQLSTATE", Index);
  std::vector<std::pair<std::string, std::string>> items;
  std::string message_expression;
  if (IsAt("SET")) {
    do {
      // Steps over SET in the first round and over the comma in each later one.
      ++Index;
      const std::string item = UpperAscii(TokenAt(Index).GetValue());
      ++Index;
      if (!Expect("=")) break;
      TParsedText value = ReadExpression(parent, {","});
      items.emplace_back(item, value.Text);
    } while (IsAt(",") && !aborted_);
  }
  const std::string text = SourceBetween(start, Index);
  TDebugBaseExceptionStatement* statement = nullptr;
  if (resignal) {
    statement = &AddDebugStatement<TMySQLDebugReraiseExceptionStatement>(
        parent, SourceInfoAt(start), condition, text);
  } else {
    statement = &AddDebugStatement<TDebugRaiseExceptionStatement>(parent, SourceInfoAt(start),
                                                                  condition, text);
  }
  statement->Items = std::move(items);
  EndOfStatement();
}

// Callers must leave the index at the statement's first word, since the error message quotes it
// and a failed attempt returns to it.
void TMySQLRoutineParser::ParseDataStatement(TDebugMultiStatement& parent) {
  const std::size_t start = Index;
  if (data_forms_ != nullptr && data_forms_->ParseDataStatement(*this, parent)) {
    // When the handler accepts the statement without moving the index, the skip is made here so
    // that the parser still gets ahead.
    if (Index == start) SkipToStatementEnd();
  } else {
    // A failed attempt may have moved the index, so it is put back before the rest is skipped.
    Index = start;
    AddParserMessage(TDebugMessageSeverity::Error,
                     "Unknown command \"" + TokenAt(start).GetValue() + "\".", start);
    SkipToStatementEnd();
  }
  EndOfStatement();
}

// Only adds the error, at the current token; it does not move the index, so the caller decides
// whether to skip the statement or read on.
void TMySQLRoutineParser::RefuseMariaDBForm(const std::string& construct) {
  AddParserMessage(TDebugMessageSeverity::Error, construct + " is not supported by the debugger.",
                   Index);
}

}  // namespace quelmo
