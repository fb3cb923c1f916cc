// SET, RETURN, SIGNAL and RESIGNAL; the statements handed to the data-statement seam.
#include <algorithm>

#include "debugger/debug_procedure.h"
#include "debugger/flow_statements.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/parser/routine_parser.h"
#include "debugger/mysql/parser/row_variable_names.h"
#include "foundation/ascii_text.h"

namespace quelmo {

namespace {

struct TAssignment {
  std::size_t Target = 0;  // token index
  std::size_t First = 0;   // the target's first token (for the statement text)
  TParsedText Value;
};

}  // namespace

void TMySQLRoutineParser::ParseSet(TDebugMultiStatement& parent) {
  const std::size_t start = Index++;
  // Session and server settings are statements for the server, not assignments.
  const bool server_set = IsAt("GLOBAL") || IsAt("SESSION") || IsAt("LOCAL") || IsAt("PERSIST") ||
                          IsAt("NAMES") || IsAt("CHARACTER") || IsAt("CHARSET") ||
                          IsAt("TRANSACTION") || IsAt("STATEMENT") || IsAt("PASSWORD") ||
                          IsAt("ROLE") || IsAt("DEFAULT");
  std::vector<TAssignment> assignments;
  bool all_assignable = !server_set;
  while (all_assignable && !AtEndOfTokens() && !aborted_) {
    TAssignment assignment;
    assignment.First = assignment.Target = Index;
    const TToken& target = TokenAt(Index);
    const std::string& name = target.GetValue();
    if (name.starts_with("@@") ||
        (target.Kind() != TokenKind::Word && target.Kind() != TokenKind::Ident)) {
      all_assignable = false;
      break;
    }
    const std::string plain = ParserVariableName(name);
    if (!name.starts_with('@') && FindParserVariable(plain, parent) == nullptr) {
      all_assignable = false;  // a system variable
      break;
    }
    ++Index;
    if (!IsAt("=") && !IsAt(":=")) {
      AddExpected("= or :=", Index);
      SkipToStatementEnd();
      EndOfStatement();
      return;
    }
    ++Index;
    assignment.Value = ReadExpression(parent, {","});
    assignments.push_back(std::move(assignment));
    if (!IsAt(",")) break;
    ++Index;
  }
  if (!all_assignable) {
    Index = start;
    if (IsAt("NAMES", 1) || IsAt("CHARACTER", 1) || IsAt("CHARSET", 1)) {
      // The debugging connection keeps its character set: the values read back depend on it.
      AddParserMessage(
          TDebugMessageSeverity::Warning,
          "SET NAMES and SET CHARACTER SET are not sent to the server while debugging.", start);
      SkipToStatementEnd();
      EndOfStatement();
      return;
    }
    return ParseDataStatement(parent);
  }
  // One statement per assignment, run left to right.
  for (TAssignment& assignment : assignments) {
    const std::string text = "SET " + SourceBetween(assignment.First, assignment.Value.EndToken);
    auto& set = AddDebugStatement<TDebugAssignmentStatement>(
        parent,
        SourceInfoAt(assignment.Target == assignments.front().Target ? start : assignment.Target),
        assignment.Value.Text, text);
    RecordReferences(set, std::move(assignment.Value.References));
    const std::string& name = TokenAt(assignment.Target).GetValue();
    if (name.starts_with('@')) {
      set.UserVariable = name;
      continue;
    }
    const std::string plain = ParserVariableName(name);
    set.Variable = FindParserVariable(plain, parent);
    CheckRowVariableAssignment(*this, root_, *set.Variable, assignment.Target);
    set.Variable->AssignedNotRead = true;
    set.Variable->NotInitialized = false;
  }
  EndOfStatement();
}

void TMySQLRoutineParser::ParseReturn(TDebugMultiStatement& parent) {
  const std::size_t start = Index++;
  TParsedText value = ReadExpression(parent);
  auto& statement = AddDebugStatement<TDebugReturnStatement>(
      parent, SourceInfoAt(start), value.Text, SourceBetween(start, Index));
  RecordReferences(statement, std::move(value.References));
  EndOfStatement();
}

void TMySQLRoutineParser::ParseSignal(TDebugMultiStatement& parent) {
  const std::size_t start = Index++;
  const bool resignal = TokenAt(start).IsValue("RESIGNAL");
  const std::size_t condition_start = Index;
  if (IsAt("SQLSTATE")) {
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

void TMySQLRoutineParser::ParseDataStatement(TDebugMultiStatement& parent) {
  const std::size_t start = Index;
  if (data_forms_ != nullptr && data_forms_->ParseDataStatement(*this, parent)) {
    if (Index == start) SkipToStatementEnd();
  } else {
    Index = start;
    AddParserMessage(TDebugMessageSeverity::Error,
                     "\"" + TokenAt(start).GetUpperValue() + "\" is not supported yet.", start);
    SkipToStatementEnd();
  }
  EndOfStatement();
}

void TMySQLRoutineParser::RefuseMariaDBForm(const std::string& construct) {
  AddParserMessage(TDebugMessageSeverity::Error, construct + " is not supported by the debugger.",
                   Index);
}

}  // namespace quelmo
