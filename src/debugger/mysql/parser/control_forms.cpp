// The statement dispatch and the control-flow forms: labels, blocks, IF, CASE, loops, LEAVE and
// ITERATE.
#include <algorithm>

#include "debugger/conditional_statements.h"
#include "debugger/debug_procedure.h"
#include "debugger/flow_statements.h"
#include "debugger/loop_statements.h"
#include "debugger/mysql/mysql_expression_writer.h"
#include "debugger/mysql/parser/routine_parser.h"
#include "foundation/ascii_text.h"

namespace quelmo {

// Picks the parser by the first word and adds the result under the parent. Whatever no branch
// claims goes to ParseDataStatement. On an abort or at the end of the tokens it does nothing, so
// callers may call it without testing first.
void TMySQLRoutineParser::ParseStatement(TDebugMultiStatement& parent) {
  if (aborted_ || AtEndOfTokens()) return;
  if (IsAt(";")) {
    // The server refuses empty statements; one here follows a fault already reported.
    ++Index;
  } else if (IsLabelAt(Index)) {
    // Tested before the keywords, so a word followed by ":" is read as a label even where the word
    // also starts a statement.
    ParseLabel(parent);
  } else if (IsAt("BEGIN")) {
    auto& block = AddDebugStatement<TDebugBeginEndBlock>(parent, SourceInfoAt(Index),
                                                         "BEGIN..END BLOCK", "BEGIN");
    ParseBlock(block);
    // ParseBlock stops after END and its label, so the ";" is taken here; the loop parsers take
    // their own.
    EndOfStatement();
  } else if (IsAt("IF")) {
    ParseIf(parent);
  } else if (IsAt("CASE")) {
    ParseCase(parent);
  } else if (IsAt("WHILE")) {
    ParseWhile(parent);
  } else if (IsAt("REPEAT")) {
    ParseRepeat(parent);
  } else if (IsAt("LOOP")) {
    ParseLoop(parent);
  } else if (IsAt("LEAVE") || IsAt("ITERATE")) {
    ParseLeaveOrIterate(parent);
  } else if (IsAt("SET")) {
    ParseSet(parent);
  } else if (IsAt("RETURN")) {
    ParseReturn(parent);
  } else if (IsAt("SIGNAL") || IsAt("RESIGNAL")) {
    ParseSignal(parent);
  } else if (IsAt("FOR")) {
    RefuseMariaDBForm("A FOR loop");
    // Over the loop to its END FOR, nested FOR loops included.
    int depth = 0;
    // A FOR counts as a nested loop when it stands right after a ";", which leaves out the one in
    // "FOR UPDATE". With one loop nested, depth goes to 1, the inner END FOR brings it back to 0,
    // and the outer END FOR breaks out.
    for (++Index; !AtEndOfTokens(); ++Index) {
      if (IsAt("END") && IsAt("FOR", 1)) {
        if (depth-- == 0) break;
      } else if (IsAt("FOR") && Index > 0 && TokenAt(Index - 1).IsValue(";")) {
        ++depth;
      }
    }
    SkipToStatementEnd();
    EndOfStatement();
  } else if (IsAt("DECLARE")) {
    // ParseBlock reads the leading declarations itself, so a DECLARE that arrives here stands
    // after a statement or outside the head of a block.
    AddParserMessage(TDebugMessageSeverity::Error, "\"DECLARE\" not allowed after a statement.",
                     Index);
    SkipToStatementEnd();
    EndOfStatement();
  } else {
    ParseDataStatement(parent);
  }
}

// Stops on the stop word without taking it, and the caller then expects it. Stop words are tested
// between statements, so the END of a nested block or loop is taken by that construct's own parser
// and does not end this list.
void TMySQLRoutineParser::ParseStatementList(TDebugMultiStatement& parent, TTextList stop_words) {
  while (!AtEndOfTokens() && !aborted_) {
    if (std::any_of(stop_words.begin(), stop_words.end(),
                    [&](std::string_view word) { return IsAt(word); })) {
      return;
    }
    const std::size_t before = Index;
    ParseStatement(parent);
    if (Index == before) ++Index;  // never stand still on junk
  }
  // The tokens ran out before a stop word, so the construct around this list is not closed.
  if (AtEndOfTokens() && !aborted_) {
    AddParserMessage(TDebugMessageSeverity::Error, "Unexpected end of file (routine code).", Index);
  }
}

// Gives each THEN, WHEN or ELSE part a block of its own. The block is added even when the list is
// empty, so the branches stay in step with the conditions added before them.
void TMySQLRoutineParser::ParseBranch(TDebugMultiStatement& parent, TTextList stop_words) {
  auto& branch = AddDebugStatement<TDebugStatementBlock>(parent, SourceInfoAt(Index), "BLOCK",
                                                         SourceLineTextAt(Index));
  ParseStatementList(branch, stop_words);
}

bool TMySQLRoutineParser::IsLabelAt(std::size_t index) const {
  const TToken& name = TokenAt(index);
  // The "@" test keeps user variables from being read as labels.
  return (name.Kind() == TokenKind::Word || name.Kind() == TokenKind::Ident) &&
         !name.GetValue().starts_with('@') && TokenAt(index + 1).Kind() == TokenKind::Symbol &&
         TokenAt(index + 1).IsValue(":");
}

std::string TMySQLRoutineParser::TakeLabel() {
  // Returns the label and empties the field in one step. A block or loop must call this before it
  // parses its body, or a nested construct would take the label instead.
  return std::exchange(pending_label_, std::string());
}

// Adds the label as a statement, followed by the labelled statement under the same parent. The
// name counts as open while that statement is parsed, which is what lets LEAVE and ITERATE inside
// it find the label.
void TMySQLRoutineParser::ParseLabel(TDebugMultiStatement& parent) {
  const std::size_t name_index = Index;
  const std::string name(UnquotedName(TokenAt(Index).GetValue()));
  AddDebugStatement<TDebugLabelStatement>(parent, SourceInfoAt(name_index), name, name + ":");
  Index += 2;
  if (!(IsAt("BEGIN") || IsAt("LOOP") || IsAt("WHILE") || IsAt("REPEAT") || IsAt("FOR"))) {
    // Index is already past the colon here, so the next round of the statement list reads what
    // follows as an unlabelled statement.
    AddExpected("Looping statement or BEGIN...END", Index);
    return;
  }
  pending_label_ = name;
  const std::string key = LowerAscii(name);
  // A count rather than a flag: if an inner label repeats an outer one, closing the inner brings
  // the count from 2 to 1 and the outer stays open. The key is in lower case, as it is in
  // ParseLeaveOrIterate.
  ++open_labels_[key];
  ParseStatement(parent);
  if (--open_labels_[key] == 0) open_labels_.erase(key);
  // A FOR loop is skipped without taking the label, so a leftover would otherwise pass to the next
  // block or loop.
  pending_label_.clear();
}

// The end label is optional. One that differs from the begin label, or follows a construct without
// a label, is reported but still stepped over, so that the caller's EndOfStatement starts after
// it.
void TMySQLRoutineParser::ParseEndLabel(const std::string& label) {
  const TToken& token = TokenAt(Index);
  if (AtEndOfTokens() || IsAt(";")) return;
  if (token.Kind() != TokenKind::Word && token.Kind() != TokenKind::Ident) return;
  const std::string name = UnquotedName(token.GetValue());
  if (label.empty() || !SameTextAscii(label, name)) {
    AddParserMessage(TDebugMessageSeverity::Error,
                     "End label \"" + std::string(name) + "\" does not match a begin label.",
                     Index);
  }
  ++Index;
}

// The condition is read before the statement is added, because the statement is created with its
// text.
void TMySQLRoutineParser::ParseIf(TDebugMultiStatement& parent) {
  const std::size_t start = Index++;
  TParsedText condition = ReadExpression(parent, {"THEN"});
  auto& statement = AddDebugStatement<TDebugIfThenStatement>(
      parent, SourceInfoAt(start), "?" + condition.Text, SourceBetween(start, Index));
  // The 1 goes with the "?" placed before the condition, which moves positions in the text by one
  // character. A simple CASE has no such prefix and passes no number.
  RecordReferences(statement, std::move(condition.References), 1);
  if (!Expect("THEN")) return SkipToStatementEnd();
  ParseBranch(statement, {"ELSEIF", "ELSE", "END"});
  while (IsAt("ELSEIF") && !aborted_) {
    ++Index;
    TParsedText other = ReadExpression(statement, {"THEN"});
    // The condition is added before its branch, the same order as for the first THEN.
    statement.AddCondition("?" + other.Text);
    if (!Expect("THEN")) return SkipToStatementEnd();
    ParseBranch(statement, {"ELSEIF", "ELSE", "END"});
  }
  // Must be cleared before the ELSE branch is parsed, as ParseBranch adds its block to the
  // statement at once.
  statement.AddingElseIf = false;
  if (IsAt("ELSE") && !aborted_) {
    ++Index;
    ParseBranch(statement, {"END"});
  }
  if (aborted_ || !Expect("END") || !Expect("IF")) return;
  EndOfStatement();
}

// WHEN directly after CASE makes it a searched CASE, with a condition in each WHEN. Otherwise a
// value is read up to the first WHEN, and each WHEN holds a value to compare with it.
void TMySQLRoutineParser::ParseCase(TDebugMultiStatement& parent) {
  const std::size_t start = Index++;
  TDebugCaseStatement* statement = nullptr;
  const bool searched = IsAt("WHEN");
  if (searched) {
    statement = &AddDebugStatement<TDebugSearchedCasestatement>(parent, SourceInfoAt(start),
                                                                "SEARCHED_CASE", "CASE");
  } else {
    TParsedText value = ReadExpression(parent, {"WHEN"});
    statement = &AddDebugStatement<TDebugSimpleCaseStatement>(
        parent, SourceInfoAt(start), value.Text, SourceBetween(start, Index));
    RecordReferences(*statement, std::move(value.References));
  }
  if (!IsAt("WHEN")) AddExpected("WHEN", Index);
  while (IsAt("WHEN") && !aborted_) {
    ++Index;
    TParsedText when = ReadExpression(*statement, {"THEN"});
    // Just the conditions of a searched CASE get the "?"; "CASE x WHEN 1" adds plain "1".
    statement->AddWhen(searched ? "?" + when.Text : when.Text);
    if (!Expect("THEN")) return SkipToStatementEnd();
    // A branch is a statement list, as for IF.
    ParseBranch(*statement, {"WHEN", "ELSE", "END"});
  }
  if (IsAt("ELSE") && !aborted_) {
    ++Index;
    // Set before ParseBranch, which adds the ELSE block while it runs.
    statement->AddingMode = TDebugCaseStatement::kAddingElse;
    ParseBranch(*statement, {"END"});
  }
  if (aborted_ || !Expect("END") || !Expect("CASE")) return;
  EndOfStatement();
}

void TMySQLRoutineParser::ParseWhile(TDebugMultiStatement& parent) {
  const std::string label = TakeLabel();
  // The mark is taken before the condition is read, so that ClearAssignedInLoop covers the
  // condition as well as the body.
  const std::size_t reads = reads_.Count();
  const std::size_t start = Index++;
  TParsedText condition = ReadExpression(parent, {"DO"});
  auto& loop = AddDebugStatement<TDebugWhileDoStatement>(
      parent, SourceInfoAt(start), "?" + condition.Text, SourceBetween(start, Index));
  RecordReferences(loop, std::move(condition.References), 1);
  if (!Expect("DO")) return SkipToStatementEnd();
  ParseStatementList(loop, {"END"});
  // A pass can read what an earlier pass assigned further down, so this has to wait until the
  // whole body is parsed.
  ClearAssignedInLoop(reads);
  if (aborted_ || !Expect("END") || !Expect("WHILE")) return;
  ParseEndLabel(label);
  EndOfStatement();
}

// The condition stands at the end, so the statement is added with an empty expression, which is
// filled in after UNTIL.
void TMySQLRoutineParser::ParseRepeat(TDebugMultiStatement& parent) {
  const std::string label = TakeLabel();
  const std::size_t reads = reads_.Count();
  const std::size_t start = Index++;
  auto& loop =
      AddDebugStatement<TDebugRepeatUntilStatement>(parent, SourceInfoAt(start), "", "REPEAT");
  ParseStatementList(loop, {"UNTIL"});
  if (aborted_ || !Expect("UNTIL")) return;
  TParsedText condition = ReadExpression(loop, {"END"});
  loop.Expression = "?" + condition.Text;
  RecordReferences(loop, std::move(condition.References), 1);
  // Runs after the UNTIL condition is read, since its reads belong to the loop too.
  ClearAssignedInLoop(reads);
  if (!Expect("END") || !Expect("REPEAT")) return;
  ParseEndLabel(label);
  EndOfStatement();
}

void TMySQLRoutineParser::ParseLoop(TDebugMultiStatement& parent) {
  const std::string label = TakeLabel();
  const std::size_t reads = reads_.Count();
  const std::size_t start = Index++;
  // The count is compared again after the body. ITERATE does not raise it, so a loop with ITERATE
  // alone still gets the warning.
  const std::size_t exits = exits_;
  auto& loop = AddDebugStatement<TDebugLoopStatement>(parent, SourceInfoAt(start),
                                                      "LOOP...END LOOP BLOCK", "LOOP");
  ParseStatementList(loop, {"END"});
  ClearAssignedInLoop(reads);
  if (aborted_ || !Expect("END") || !Expect("LOOP")) return;
  // A LEAVE or RETURN anywhere inside: counted as they are added, not looked for in the body.
  if (exits_ == exits) {
    AddParserMessage(TDebugMessageSeverity::Warning,
                     "Looping statement has no proper exit condition, this can result in an "
                     "infinite loop.",
                     start);
  }
  ParseEndLabel(label);
  EndOfStatement();
}

// An unknown label is reported, but the statement is still added with the label as written. LEAVE
// raises the exit count in that case as well, which spares the enclosing LOOP a second message
// about a missing exit.
void TMySQLRoutineParser::ParseLeaveOrIterate(TDebugMultiStatement& parent) {
  const std::size_t start = Index++;
  const TokenKind kind = TokenAt(Index).Kind();
  if (AtEndOfTokens() || (kind != TokenKind::Word && kind != TokenKind::Ident)) {
    // "LEAVE;" names no label: no statement, and the statement ends at its ";". A loop it
    // stands in still has its exit written.
    AddExpected("label_name", Index);
    if (TokenAt(start).IsValue("LEAVE")) ++exits_;
    SkipToStatementEnd();
    if (!AtEndOfTokens()) ++Index;
    return;
  }
  const std::string label(UnquotedName(TokenAt(Index).GetValue()));
  const bool known = open_labels_.contains(LowerAscii(label));
  if (!known) {
    AddParserMessage(TDebugMessageSeverity::Error,
                     "Undeclared identifier: \"" + TokenTextAt(Index) + "\"", Index);
  }
  const std::string text = SourceBetween(start, Index + 1);
  if (TokenAt(start).IsValue("LEAVE")) {
    ++exits_;
    AddDebugStatement<TDebugBreakStatement>(parent, SourceInfoAt(start), label, text);
  } else {
    AddDebugStatement<TDebugContinueLoopStatement>(parent, SourceInfoAt(start), label, text);
  }
  if (!AtEndOfTokens()) ++Index;
  EndOfStatement();
}

}  // namespace quelmo
