/*
 * Turns statements that work on data or on the server (DML, SELECT, CALL, cursors, transactions,
 * dynamic SQL, diagnostics) into debug statements under a given parent. ParseDataStatement
 * measures the token range of the statement, picks a form by the first word and hands the range
 * on. The form parsers start at parser.Index and may stop early on a fault, since
 * ParseDataStatement sets Index to the end afterwards. Variable references hold positions within
 * the statement text, so code that cuts or joins text must shift them by the same amount.
 */
#include "debugger/mysql/parser/data_forms.h"

#include "debugger/begin_end_block.h"
#include "debugger/data_statements.h"
#include "debugger/debug_procedure.h"
#include "debugger/dml_command_statements.h"
#include "debugger/mysql/mysql_call_statement.h"
#include "debugger/mysql/mysql_dynamic_statement.h"
#include "debugger/mysql/mysql_expression_writer.h"
#include "debugger/mysql/mysql_get_diagnostics.h"
#include "debugger/mysql/mysql_server_statement.h"
#include "debugger/mysql/transaction_words.h"
#include "debugger/transaction_chain_statements.h"
#include "foundation/ascii_text.h"

namespace quelmo {

namespace {

// Statements the server runs as they stand where the debugger has nothing to interpret.
bool IsServerStatementWord(const TToken& token) {
  // Some of these words get here just in part, because ParseDataStatement tests other forms first:
  // WITH when it has no INTO outside brackets, ROLLBACK when it has TO, SHOW when it is not a
  // plain diagnostics form.
  return token.IsValueOneOf(
      {"PREPARE", "EXECUTE",   "DEALLOCATE", "DO",        "SHOW",   "DESCRIBE", "DESC",
       "EXPLAIN", "CREATE",    "ALTER",      "DROP",      "RENAME", "TRUNCATE", "ANALYZE",
       "CHECK",   "CHECKSUM",  "OPTIMIZE",   "REPAIR",    "FLUSH",  "KILL",     "GRANT",
       "REVOKE",  "SAVEPOINT", "RELEASE",    "WITH",      "VALUES", "SET",      "ROLLBACK",
       "HELP",    "BINLOG",    "INSTALL",    "UNINSTALL", "RESET"});
}

// DDL and the administration statements the server commits before (temporary tables aside).
bool CommitsImplicitly(TMySQLRoutineParser& parser, std::size_t start) {
  return CommitsImplicitly(parser.TokenAt(start), parser.TokenAt(start + 1),
                           parser.TokenAt(start + 3));
}

// The first token at depth 0 in [from, end) with the value; `end` when there is none.
std::size_t FindAtDepthZero(TMySQLRoutineParser& parser, std::size_t from, std::size_t end,
                            TTextList words) {
  // Brackets are counted so that subqueries are passed over: in "SELECT (SELECT a FROM t) FROM u"
  // a search for FROM gives the second one.
  int depth = 0;
  for (std::size_t i = from; i < end; ++i) {
    const TToken& token = parser.TokenAt(i);
    if (token.Kind() == TokenKind::Symbol) {
      if (token.IsValue("(")) ++depth;
      if (token.IsValue(")")) --depth;
      continue;
    }
    // Just Word tokens match, so a string or an Ident token with the same text is passed over.
    if (depth == 0 && token.Kind() == TokenKind::Word && token.IsValueOneOf(words)) return i;
  }
  return end;
}

// The first comma at depth 0 in [from, end); `end` when there is none.
std::size_t FindCommaAtDepthZero(TMySQLRoutineParser& parser, std::size_t from, std::size_t end) {
  // Commas inside brackets do not count: in "f(a, b), c" the result is the comma before c.
  int depth = 0;
  for (std::size_t i = from; i < end; ++i) {
    const TToken& token = parser.TokenAt(i);
    if (token.Kind() != TokenKind::Symbol) continue;
    if (token.IsValue("(")) ++depth;
    if (token.IsValue(")")) --depth;
    if (depth == 0 && token.IsValue(",")) return i;
  }
  return end;
}

// A statement sent as written: its text and the references the parser found in it.
template <class T>
T& AddSentStatement(TMySQLRoutineParser& parser, TDebugMultiStatement& parent, TParsedText text) {
  auto& statement =
      AddDebugStatement<T>(parent, parser.SourceInfoAt(text.FirstToken), text.Text, text.Text);
  // Comes last because it moves the text, which the creation above still reads.
  SetStatementText(parser, statement, std::move(text));
  return statement;
}

// The table an INSERT, REPLACE, UPDATE or DELETE writes (the first one of a multi-table form),
// as written; empty when there is none to name.
std::string WrittenTable(TMySQLRoutineParser& parser, std::size_t start, std::size_t end) {
  // The table normally follows the verb, after the modifiers and INTO that the loop further down
  // skips.
  std::size_t at = start + 1;
  if (parser.TokenAt(start).IsValue("DELETE")) {
    const std::size_t from = FindAtDepthZero(parser, start, end, {"FROM"});
    // "DELETE QUICK FROM t" keeps this position, because the token before FROM is a modifier, and
    // the result is t.
    at = from + 1;
    // DELETE t1 FROM t1 JOIN ...: the table before FROM.
    if (from > start + 1 && !parser.TokenAt(from - 1).IsValueOneOf({"LOW_PRIORITY", "QUICK",
                                                                    "IGNORE"})) {
      at = start + 1;
    }
  }
  while (at < end && parser.TokenAt(at).IsValueOneOf({"LOW_PRIORITY", "DELAYED", "HIGH_PRIORITY",
                                                       "QUICK", "IGNORE", "INTO"})) {
    ++at;
  }
  if (at >= end) return {};
  const TToken& name = parser.TokenAt(at);
  // Something other than a name, such as an opening bracket, gives an empty result.
  if (name.Kind() != TokenKind::Word && name.Kind() != TokenKind::Ident) return {};
  std::string table = name.GetValue();
  // schema . table written apart
  if (parser.TokenAt(at + 1).IsValue(".") && at + 2 < end) {
    // The three tokens db, "." and t give "db.t".
    table += "." + parser.TokenAt(at + 2).GetValue();
  }
  return table;
}

// SHOW WARNINGS, SHOW ERRORS or SHOW COUNT(*) WARNINGS/ERRORS, without a LIMIT.
bool IsShowDiagnostics(TMySQLRoutineParser& parser, std::size_t start, std::size_t end) {
  std::size_t kind = start + 1;
  if (parser.TokenAt(kind).IsValue("COUNT")) {
    if (!parser.TokenAt(kind + 1).IsValue("(") || !parser.TokenAt(kind + 2).IsValue("*") ||
        !parser.TokenAt(kind + 3).IsValue(")")) {
      return false;
    }
    // Steps over COUNT and its three bracket tokens. In "SHOW COUNT(*) WARNINGS" kind goes from
    // token 1 to token 5, which is WARNINGS.
    kind += 4;
  }
  // The word must be the last token of the statement. With a LIMIT behind it the test fails, and
  // the SHOW is sent to the server like any other.
  return kind + 1 == end && parser.TokenAt(kind).IsValueOneOf({"WARNINGS", "ERRORS"});
}

// Inside a routine the server runs INSERT DELAYED and REPLACE DELAYED as plain ones; sent on
// their own, a table that takes no delayed rows would refuse them.
void DropDelayed(TMySQLRoutineParser& parser, TParsedText& text) {
  // DELAYED is looked for right after the verb and must be a Word, so a quoted name with that
  // spelling stays. A token must follow it, because the cut runs up to where that token begins.
  const std::size_t word = text.FirstToken + 1;
  const TToken& delayed = parser.TokenAt(word);
  if (word + 1 >= text.EndToken || delayed.Kind() != TokenKind::Word ||
      !delayed.IsValue("DELAYED")) {
    return;
  }
  // Token positions count from the start of the source, so the position of the first token is
  // taken off to get offsets in the text. In "INSERT DELAYED INTO t" the cut runs from 7 to 15 and
  // leaves "INSERT INTO t".
  const auto base = static_cast<std::size_t>(parser.TokenAt(text.FirstToken).Position());
  const std::size_t begin = static_cast<std::size_t>(delayed.Position()) - base;
  const std::size_t end = static_cast<std::size_t>(parser.TokenAt(word + 1).Position()) - base;
  text.Text.erase(begin, end - begin);
  for (TVariableReference& reference : text.References) {
    // The references stand after the cut, so each moves back by its length, 8 in the example
    // above.
    reference.Begin -= end - begin;
    reference.End -= end - begin;
  }
}

bool IsNameToken(const TToken& token) {
  // User variables such as @x pass this test too; callers to whom it matters look for the "@"
  // themselves.
  return token.Kind() == TokenKind::Word || token.Kind() == TokenKind::Ident;
}

}  // namespace

// The references go to two places: a copy stays with the statement, and the originals are moved
// into the parser's record. The copy must come first. The text itself is not set here, despite the
// name.
void SetStatementText(TMySQLRoutineParser& parser, TDebugDMLStatement& statement,
                      TParsedText text) {
  statement.References = text.References;
  parser.RecordReferences(statement, std::move(text.References));
}

// Returns false with Index back at the first token when the statement is not one of these forms,
// so the caller can go on from there. True means that the statement was dealt with, which includes
// one reported as faulty and not added. Index then stands at the end of the statement, before its
// ";" is taken.
bool TMySQLDataStatementForms::ParseDataStatement(TMySQLRoutineParser& parser,
                                                  TDebugMultiStatement& parent) {
  const std::size_t start = parser.Index;
  // Run just to measure the range; Index goes back so that the form parsers start at the first
  // word.
  parser.SkipToStatementEnd();
  const std::size_t end = parser.Index;
  parser.Index = start;
  const TToken& first = parser.TokenAt(start);
  if (first.Kind() == TokenKind::Symbol) {
    // A bracketed SELECT.
    if (!first.IsValue("(")) return false;
    AddServerStatement(parser, parent, end, start, false);
  } else if (first.Kind() != TokenKind::Word) {
    return false;
  } else if (first.IsValue("SELECT") ||
             (first.IsValue("WITH") && FindAtDepthZero(parser, start, end, {"INTO"}) < end)) {
    // A WITH comes here when it has an INTO outside brackets; without one it is sent through the
    // server branch below.
    ParseSelect(parser, parent, end);
  } else if (first.IsValueOneOf({"INSERT", "UPDATE", "DELETE", "REPLACE"})) {
    TParsedText text = parser.ReadText(parent, start, end, start);
    TDebugDMLCommandStatement* command = nullptr;
    // Must run before the text is moved into a statement, as it changes both the text and the
    // references.
    DropDelayed(parser, text);
    if (first.IsValue("INSERT")) {
      command = &AddSentStatement<TDebugInsertDMLStatement>(parser, parent, std::move(text));
    } else if (first.IsValue("UPDATE")) {
      command = &AddSentStatement<TDebugUpdateDMLStatement>(parser, parent, std::move(text));
    } else if (first.IsValue("DELETE")) {
      command = &AddSentStatement<TDebugDeleteDMLStatement>(parser, parent, std::move(text));
    } else {
      command = &AddSentStatement<TDebugReplaceDMLStatement>(parser, parent, std::move(text));
    }
    // Read from the tokens, which still contain a DELAYED cut from the text; WrittenTable skips
    // that word itself.
    command->WrittenTable = WrittenTable(parser, start, end);
  } else if (first.IsValue("CALL")) {
    ParseCall(parser, parent, end);
  } else if (first.IsValueOneOf({"OPEN", "FETCH", "CLOSE"})) {
    ParseCursorStatement(parser, parent, end);
  } else if (first.IsValue("START")) {
    if (!parser.IsAt("TRANSACTION", 1)) {
      // START followed by another word is reported and adds no statement, yet it counts as dealt
      // with.
      parser.AddExpected("TRANSACTION", start + 1);
    } else {
      // ONLY may stand anywhere outside brackets, so it is also found in "START TRANSACTION WITH
      // CONSISTENT SNAPSHOT, READ ONLY".
      AddDebugStatement<TDebugTransStartStatement>(parent, parser.SourceInfoAt(start), "START",
                                                   parser.SourceBetween(start, end))
          .ReadOnly = FindAtDepthZero(parser, start, end, {"ONLY"}) < end;
    }
  } else if (first.IsValue("COMMIT") ||
             (first.IsValue("ROLLBACK") && FindAtDepthZero(parser, start, end, {"TO"}) == end)) {
    // "ROLLBACK TO" a savepoint does not end the transaction, so it is left to the server branch.
    AddTransactionEnd(parser, parent, end);
  } else if (first.IsValue("GET")) {
    ParseGetDiagnostics(parser, parent, end);
  } else if (first.IsValue("SHOW") && IsShowDiagnostics(parser, start, end)) {
    AddShowDiagnostics(parser, parent, end);
  } else if (first.IsValueOneOf({"PREPARE", "EXECUTE", "DEALLOCATE"}) ||
             (first.IsValue("DROP") && parser.IsAt("PREPARE", 1))) {
    // DROP PREPARE means the same as DEALLOCATE PREPARE and is kept away from the DDL handling
    // below.
    AddDynamicStatement(parser, parent, end);
  } else if (IsServerStatementWord(first)) {
    // Variables stand only in the expressions of these statements.
    std::size_t from = start;
    if (!first.IsValueOneOf(
                   {"DO", "WITH", "VALUES", "SET", "KILL", "EXPLAIN", "DESCRIBE", "DESC"})) {
      // In "CREATE TABLE a SELECT v" the lookup of variables starts at SELECT, so the table name a
      // is not taken for a variable. Without a SELECT the start is the end of the range and
      // nothing is looked up.
      from = FindAtDepthZero(parser, start, end, {"SELECT"});
    }
    AddServerStatement(parser, parent, end, std::min(from, end), CommitsImplicitly(parser, start));
  } else {
    return false;
  }
  // Passes over whatever a form parser left unread after a fault.
  parser.Index = end;
  return true;
}

void TMySQLDataStatementForms::AddTransactionEnd(TMySQLRoutineParser& parser,
                                                 TDebugMultiStatement& parent, std::size_t end) {
  const std::size_t start = parser.Index;
  const TSourceInfo* source = parser.SourceInfoAt(start);
  const std::string text = parser.SourceBetween(start, end);
  const std::size_t chain = FindAtDepthZero(parser, start, end, {"CHAIN"});
  // "COMMIT AND CHAIN" is chained; in "COMMIT AND NO CHAIN" the token before CHAIN is NO, so it is
  // not.
  const bool chained = chain < end && !parser.TokenAt(chain - 1).IsValue("NO");
  if (parser.TokenAt(start).IsValue("COMMIT")) {
    if (chained) {
      AddDebugStatement<TDebugTransCommitChainStatement>(parent, source, "COMMIT", text);
    } else {
      AddDebugStatement<TDebugTransCommitStatement>(parent, source, "COMMIT", text);
    }
  } else if (chained) {
    AddDebugStatement<TDebugTransRollbackChainStatement>(parent, source, "ROLLBACK", text);
  } else {
    AddDebugStatement<TDebugTransRollbackStatement>(parent, source, "ROLLBACK", text);
  }
}

// Handles the four forms with one set of positions: the name, the start of the text's expression
// and USING. A part that a form lacks gets a position at or past the end, and the tests below then
// leave it out.
void TMySQLDataStatementForms::AddDynamicStatement(TMySQLRoutineParser& parser,
                                                   TDebugMultiStatement& parent, std::size_t end) {
  using TForm = TMyDebugDynamicStatement::TForm;
  const std::size_t start = parser.Index;
  const std::size_t using_at = FindAtDepthZero(parser, start, end, {"USING"});
  // The starting values fit DEALLOCATE PREPARE and DROP PREPARE, which none of the branches below
  // changes.
  TForm form = TForm::Deallocate;
  std::size_t name = start + 2;  // DEALLOCATE PREPARE name, DROP PREPARE name
  std::size_t text = end;        // the text's expression, up to USING
  if (parser.TokenAt(start).IsValue("EXECUTE")) {
    form = parser.IsAt("IMMEDIATE", 1) ? TForm::Immediate : TForm::Execute;
    name = start + 1;
    if (form == TForm::Immediate) text = start + 2;
  } else if (parser.TokenAt(start).IsValue("PREPARE")) {
    form = TForm::Prepare;
    name = start + 1;
    // Without a FROM this is one past the end, which the std::min calls and the test on the text
    // below allow for.
    text = FindAtDepthZero(parser, start, end, {"FROM"}) + 1;
  }
  // Variables stand only in the text's expression and the USING values.
  const std::size_t from = std::min(text, using_at);
  auto& statement = AddSentStatement<TMyDebugDynamicStatement>(
      parser, parent, parser.ReadText(parent, start, end, std::min(from, end)));
  statement.Form = form;
  // EXECUTE IMMEDIATE runs its text directly, so there is no statement name to keep.
  if (form != TForm::Immediate && name < end) {
    statement.Name = UnquotedName(parser.TokenAt(name).GetValue());
  }
  if (text < std::min(using_at, end)) {
    statement.TextExpression = parser.SourceBetween(text, std::min(using_at, end));
  }
  // The USING values, split at the commas outside brackets.
  std::size_t value = using_at + 1;
  // With "EXECUTE s USING @a, @b" value starts at 3, the comma at 4 gives "@a", and the next
  // search runs to the end at 6 and gives "@b". Without USING value starts past the end and the
  // loop does not run.
  while (value < end) {
    const std::size_t comma = FindCommaAtDepthZero(parser, value, end);
    statement.Using.push_back(parser.SourceBetween(value, comma));
    value = comma + 1;
  }
}

// Relies on IsShowDiagnostics having accepted the range: the last token is then WARNINGS or
// ERRORS, and COUNT can stand just after SHOW.
void TMySQLDataStatementForms::AddShowDiagnostics(TMySQLRoutineParser& parser,
                                                  TDebugMultiStatement& parent, std::size_t end) {
  const std::size_t start = parser.Index;
  auto& statement = AddDebugStatement<TMyDebugShowDiagnosticsStatement>(
      parent, parser.SourceInfoAt(start), "SHOW", parser.SourceBetween(start, end));
  statement.CountOnly = parser.TokenAt(start + 1).IsValue("COUNT");
  statement.ErrorsOnly = parser.TokenAt(end - 1).IsValue("ERRORS");
}

// The whole statement is sent, but variables are looked for from the token "from" onwards; names
// before it stay plain text.
void TMySQLDataStatementForms::AddServerStatement(TMySQLRoutineParser& parser,
                                                  TDebugMultiStatement& parent, std::size_t end,
                                                  std::size_t from, bool commits) {
  const std::size_t start = parser.Index;
  auto& statement = AddSentStatement<TMyDebugServerStatement>(
      parser, parent, parser.ReadText(parent, start, end, from));
  statement.CommitsImplicitly = commits;
  statement.SetsSessionVariables = parser.TokenAt(start).IsValue("SET");
}

// Reads the comma-separated targets of SELECT INTO and FETCH and leaves Index after the last one.
// A name that is neither a known variable nor a user variable is left out, so the result can be
// shorter than the list in the source.
std::vector<std::string> TMySQLDataStatementForms::ReadTargets(TMySQLRoutineParser& parser,
                                                               TDebugMultiStatement& scope,
                                                               std::size_t end) {
  std::vector<std::string> targets;
  const std::size_t first = parser.Index;
  while (parser.Index < end && IsNameToken(parser.TokenAt(parser.Index))) {
    const std::string& name = parser.TokenAt(parser.Index).GetValue();
    if (TDebugVariable* variable = parser.FindTarget(parser.Index, scope)) {
      // Uses the spelling of the declaration, not the one written here.
      targets.push_back(variable->Name);
    } else if (name.starts_with('@')) {
      targets.push_back(name);
    }
    ++parser.Index;
    if (parser.Index >= end || !parser.IsAt(",")) break;
    ++parser.Index;
  }
  // Index has not moved, so there was no name at all.
  if (parser.Index == first) parser.AddExpected("variable name", parser.Index);
  return targets;
}

// Two kinds go to the server as they are: a SELECT without INTO, and one that writes to a file.
// For the others the INTO clause is cut out, its targets are kept as a list, and the text around
// it is joined again. IntoAt records where an INTO belongs in the joined text.
void TMySQLDataStatementForms::ParseSelect(TMySQLRoutineParser& parser,
                                           TDebugMultiStatement& parent, std::size_t end) {
  const std::size_t start = parser.Index;
  const TSourceInfo* source = parser.SourceInfoAt(start);
  const std::size_t into = FindAtDepthZero(parser, start, end, {"INTO"});
  if (into == end || parser.TokenAt(into + 1).IsValueOneOf({"OUTFILE", "DUMPFILE"})) {
    // Tests just the token after SELECT, so "SELECT t.*" gives no warning.
    if (parser.IsAt("*", 1)) {
      parser.AddParserMessage(TDebugMessageSeverity::Warning,
                              "Usage of \"SELECT *\" not recommended - column list in table or "
                              "view might change.",
                              start);
    }
    if (into == end) {
      parser.AddParserMessage(TDebugMessageSeverity::Warning,
                              "Usage of \"SELECT without INTO clause\" not recommended.", start);
    }
    AddServerStatement(parser, parent, end, start, false);
    return;
  }
  // The SELECT without its INTO clause; a FOR UPDATE or LOCK IN SHARE MODE after it stays.
  TParsedText before = parser.ReadText(parent, start, into, start);
  // ReadTargets starts after INTO and leaves Index on the first token behind the targets, where
  // the second part of the text begins.
  parser.Index = into + 1;
  std::vector<std::string> targets = ReadTargets(parser, parent, end);
  TParsedText after = parser.ReadText(parent, parser.Index, end, parser.Index);
  std::string text = before.Text;
  // The default is the end of the first part, which is right for "SELECT a INTO v FROM t", where
  // the FROM comes after INTO.
  std::size_t into_at = text.size();
  // INTO after FROM is a form the server deprecates with a warning where it reads the statement
  // (natively when the routine is created): it gets INTO after the select list, same in meaning.
  const std::size_t from = FindAtDepthZero(parser, start, into, {"FROM"});
  // With a set operator the first FROM belongs to just one of the SELECTs, so INTO keeps its
  // place.
  if (from < into &&
      FindAtDepthZero(parser, start, end, {"UNION", "INTERSECT", "EXCEPT"}) == end) {
    // The first part starts at the SELECT token, so the difference in positions is an offset in
    // the text. In "SELECT a FROM t INTO v" it is 9, just before FROM.
    into_at = static_cast<std::size_t>(parser.TokenAt(from).Position() -
                                       parser.TokenAt(start).Position());
  }
  if (!after.Text.empty()) {
    // The extra 1 is the space put between the parts: after a first part of 8 characters,
    // references from the second move by 9.
    const std::size_t shift = text.size() + 1;
    text += " " + after.Text;
    for (TVariableReference reference : after.References) {
      reference.Begin += shift;
      reference.End += shift;
      before.References.push_back(reference);
    }
  }
  auto& statement =
      AddDebugStatement<TDebugSelectIntoDMLStatement>(parent, source, text, std::move(targets));
  statement.Expression = text;
  statement.IntoAt = into_at;
  // Keeps the source with its INTO clause, which the joined text no longer has.
  statement.WrittenText = parser.SourceBetween(start, end);
  // By now "before" holds the references of both parts. Its own text is still the first part
  // alone, but SetStatementText uses just the references.
  SetStatementText(parser, statement, std::move(before));
}

// The brackets are optional, so "CALL p" gives a call without arguments. The statement is added at
// the very end, and a fault on the way leaves none.
void TMySQLDataStatementForms::ParseCall(TMySQLRoutineParser& parser, TDebugMultiStatement& parent,
                                         std::size_t end) {
  const std::size_t start = parser.Index++;
  if (!IsNameToken(parser.TokenAt(parser.Index)) || parser.Index >= end) {
    parser.AddExpected("Stored Procedure Name", parser.Index);
    return;
  }
  const std::string name = parser.TokenAt(parser.Index++).GetValue();
  std::vector<std::string> arguments;
  std::vector<TDebugVariable*> outputs;
  if (parser.IsAt("(")) {
    ++parser.Index;
    int depth = 0;
    std::size_t argument = parser.Index;
    for (; parser.Index < end; ++parser.Index) {
      const TToken& token = parser.TokenAt(parser.Index);
      // A closing bracket at depth 0 ends the list; one that belongs to a nested call lowers the
      // depth further down.
      const bool closes = token.IsValue(")") && depth == 0;
      if (token.Kind() == TokenKind::Symbol && (closes || (depth == 0 && token.IsValue(",")))) {
        // Nothing stands between the brackets of "p()", so no argument is added.
        if (parser.Index > argument) {
          TParsedText text = parser.ReadText(parent, argument, parser.Index, argument);
          // A variable alone may be an OUT or INOUT argument: the call may set it.
          if (parser.Index == argument + 1 && text.References.size() == 1) {
            // In "CALL p(a, b + 1)" a is a single token with one reference and becomes an output,
            // while b + 1 is an expression and does not. Marking a as initialized reflects that
            // the call may give it a value.
            text.References[0].Variable->NotInitialized = false;
            outputs.push_back(text.References[0].Variable);
          }
          arguments.push_back(text.Text);
        }
        argument = parser.Index + 1;
        if (closes) break;
        continue;
      }
      if (token.IsValue("(")) ++depth;
      if (token.IsValue(")")) --depth;
    }
    // The loop ran to the end of the statement without finding the closing bracket.
    if (parser.Index >= end) {
      parser.AddExpected("\")\"", parser.Index);
      return;
    }
    ++parser.Index;
  }
  if (parser.Index < end) {
    parser.AddExpected("parameters or ';'", parser.Index);
    return;
  }
  // The list of parameter kinds is passed empty, as nothing in the call itself tells which
  // parameters are OUT or INOUT.
  auto& call = AddDebugStatement<TDebugExecuteProcedureStatementWithMixedParams>(
      parent, parser.SourceInfoAt(start), name, std::move(arguments),
      std::vector<TDebugVariableKind>());
  call.Text = parser.SourceBetween(start, end);
  call.OutputParams = std::move(outputs);
}

// The cursor must be known in the scope of the parent; otherwise an error is added and no
// statement. FETCH needs INTO and its targets as well.
void TMySQLDataStatementForms::ParseCursorStatement(TMySQLRoutineParser& parser,
                                                    TDebugMultiStatement& parent, std::size_t end) {
  const std::size_t start = parser.Index++;
  const TToken& word = parser.TokenAt(start);
  if (word.IsValue("FETCH")) {
    // NEXT and FROM are optional, so "FETCH NEXT FROM c INTO v" and "FETCH c INTO v" are read
    // alike.
    if (parser.IsAt("NEXT")) ++parser.Index;
    if (parser.IsAt("FROM")) ++parser.Index;
  }
  const std::size_t name_index = parser.Index;
  if (name_index >= end || !IsNameToken(parser.TokenAt(name_index))) {
    parser.AddExpected("cursor_name", name_index);
    return;
  }
  const std::string name(UnquotedName(parser.TokenAt(name_index).GetValue()));
  if (parser.FindParserCursor(name, parent) == nullptr) {
    parser.AddParserMessage(TDebugMessageSeverity::Error, "Undeclared identifier: \"" + name + "\"",
                            name_index);
    return;
  }
  ++parser.Index;
  const TSourceInfo* source = parser.SourceInfoAt(start);
  const std::string text = parser.SourceBetween(start, end);
  if (word.IsValue("OPEN")) {
    AddDebugStatement<TDebugCursorOpenStatement>(parent, source, name, text);
  } else if (word.IsValue("CLOSE")) {
    AddDebugStatement<TDebugCursorCloseStatement>(parent, source, name, text);
  } else {
    if (!parser.IsAt("INTO")) {
      parser.AddExpected("INTO", parser.Index);
      return;
    }
    ++parser.Index;
    std::vector<std::string> targets = ReadTargets(parser, parent, end);
    auto& fetch =
        AddDebugStatement<TDebugCursorFetchStatement>(parent, source, name, std::move(targets));
    fetch.Text = text;
  }
  // The statement has already been added when leftover tokens are reported.
  if (parser.Index < end) parser.AddExpected("\";\"", parser.Index);
}

// Reads an optional CURRENT, then DIAGNOSTICS, then an optional CONDITION with its number, and
// last a list of "target = item" pairs. The statement is added before the list is read, so after a
// fault it stays with the items read up to there.
void TMySQLDataStatementForms::ParseGetDiagnostics(TMySQLRoutineParser& parser,
                                                   TDebugMultiStatement& parent, std::size_t end) {
  const std::size_t start = parser.Index++;
  if (parser.IsAt("CURRENT")) ++parser.Index;
  if (!parser.IsAt("DIAGNOSTICS")) {
    parser.AddParserMessage(TDebugMessageSeverity::Error,
                            "Unknown command \"" + parser.TokenAt(start).GetValue() + "\".", start);
    return;
  }
  ++parser.Index;
  auto& statement = AddDebugStatement<TMyDebugGetDiagnosticsStatement>(
      parent, parser.SourceInfoAt(start), "GET DIAGNOSTICS", parser.SourceBetween(start, end));
  if (parser.IsAt("CONDITION")) {
    ++parser.Index;
    const TToken& number = parser.TokenAt(parser.Index);
    if (number.Kind() == TokenKind::Int) {
      statement.ConditionNumber = std::stoi(number.GetValue());
    } else if (IsNameToken(number) && parser.Index < end) {
      // Reads the one token as an expression to learn whether it names a variable. A name that
      // gives no reference and has no "@" is undeclared.
      TParsedText text = parser.ReadText(parent, parser.Index, parser.Index + 1, parser.Index);
      if (!number.GetValue().starts_with('@') && text.References.empty()) {
        parser.AddParserMessage(
            TDebugMessageSeverity::Error,
            "Undeclared identifier: \"" + std::string(UnquotedName(number.GetValue())) + "\"",
            parser.Index);
      }
      statement.ConditionExpression = text.Text;
    } else {
      parser.AddExpected("number", parser.Index);
      return;
    }
    ++parser.Index;
  }
  while (parser.Index < end) {
    const std::size_t target = parser.Index;
    if (!IsNameToken(parser.TokenAt(target))) {
      parser.AddExpected("variable name", target);
      return;
    }
    TDebugVariable* variable = parser.FindTarget(target, parent);
    const std::string& written = parser.TokenAt(target).GetValue();
    // Ends the list without adding a message at this point.
    if (variable == nullptr && !written.starts_with('@')) return;
    parser.Index = target + 1;
    if (!parser.IsAt("=")) {
      parser.AddExpected("=", parser.Index);
      return;
    }
    ++parser.Index;
    if (parser.Index >= end || parser.TokenAt(parser.Index).Kind() != TokenKind::Word) {
      parser.AddExpected("condition_information_item_name", parser.Index);
      return;
    }
    // "GET DIAGNOSTICS @n = ROW_COUNT" adds the item ROW_COUNT with the target @n. For a declared
    // variable the target is the spelling of its declaration.
    statement.AddItem(parser.TokenAt(parser.Index).GetValue(),
                      variable != nullptr ? variable->Name : written);
    ++parser.Index;
    if (!parser.IsAt(",")) break;
    ++parser.Index;
  }
}

}  // namespace quelmo
