// The MySQL routine parser: a routine body, as the server stored it, into a statement tree under
// the routine's root. Texts kept for the server are the source bytes as written; the references
// to the routine's variables inside them are recorded by byte range.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "debugger/debug_records.h"
#include "debugger/debug_routines.h"
#include "debugger/mysql/parser/variable_reads.h"
#include "foundation/token.h"

namespace quelmo {

class TDebugBeginEndBlock;
class TDebugFunctionCallStatement;
class TDebugMultiStatement;
class TDebugProcedureMySQL;
class TDebugStatement;
class TInterpretedDebugStatement;
class TMySQLRoutineParser;

struct TParserMessage {
  TDebugMessageSeverity Severity = TDebugMessageSeverity::Error;
  std::string Text;
  TSourceInfo Source;  // 0-based line and column, byte offset
};

// What a parse leaves besides the tree; it must outlive the tree (the statements point at its
// source records).
struct TRoutineParse {
  TSourceInfoList SourceInfos;  // one per token, then one for the end of the body
  std::vector<TParserMessage> Messages;
  // Per statement: the variable references in its Expression, by byte range.
  std::map<const TDebugStatement*, std::vector<TVariableReference>> References;
  // The user variables the body names ("@name" as first written; system variables not), for
  // the debugger's list of session variables.
  std::vector<std::string> UserVariables;
  int ErrorCount() const;
};

// The statements that read or write data (SELECT, DML, cursors, CALL, transactions, GET
// DIAGNOSTICS, statements passed to the server as they stand) are built by this seam.
class IDataStatementForms {
 public:
  virtual ~IDataStatementForms() = default;
  // The parser stands at the first token of a statement none of the control forms reads.
  // Answers whether a statement was built under the parent; it then stands after its last token
  // (on the ";"). Without one, the parser records that the statement is not supported yet.
  virtual bool ParseDataStatement(TMySQLRoutineParser& parser, TDebugMultiStatement& parent) = 0;
};

// A text kept for the server: the source from its first token's first byte to its last token's
// last byte, with the variable references inside it.
struct TParsedText {
  std::string Text;
  std::vector<TVariableReference> References;  // ranges into Text
  std::size_t FirstToken = 0;
  std::size_t EndToken = 0;  // one past the last token
};

class TMySQLRoutineParser {
 public:
  static constexpr int kErrorLimit = 26;

  TMySQLRoutineParser(TDebugProcedureMySQL& root, std::string_view body,
                      IDataStatementForms* data_forms);

  // Builds the tree under the root; never throws for any body text.
  TRoutineParse Parse();

  // Reading, for the seam.
  std::size_t Index = 0;
  bool AtEndOfTokens() const { return Index >= tokens_.size(); }
  const TToken& TokenAt(std::size_t index) const;
  // The token's value, or "end-of-file" past the last one.
  std::string TokenTextAt(std::size_t index) const;
  bool IsAt(std::string_view word, std::size_t ahead = 0) const;
  const TSourceInfo* SourceInfoAt(std::size_t index) const;
  // The 1-based line of the token, as shown.
  int SourceLineAt(std::size_t index) const;
  // The text of the token's source line, without its line break.
  std::string SourceLineTextAt(std::size_t index) const;
  std::string_view Body() const { return body_; }

  void AddParserMessage(TDebugMessageSeverity severity, const std::string& text, std::size_t index);
  // "<what> expected but "<found>" found." at the index.
  void AddExpected(const std::string& what, std::size_t index);
  bool Aborted() const { return aborted_; }

  // The text from the index up to a stop word, ";" or an unmatched ")" at depth 0 (parentheses
  // and CASE..END counted); references resolve from `scope` outwards.
  TParsedText ReadExpression(TDebugMultiStatement& scope, TTextList stop_words = {});
  // The text of the tokens [first, end) as written, its references marked from `from` on.
  TParsedText ReadText(TDebugMultiStatement& scope, std::size_t first, std::size_t end,
                       std::size_t from);
  // Records the variable references among the parsed text's tokens from `from` on: names where
  // the server reads an expression (not tables, column lists, SET-list targets, functions,
  // aliases or qualified names). Each counts a use and a read.
  void MarkReferences(TDebugMultiStatement& scope, TParsedText& parsed, std::size_t from);
  // Steps over the ";" that ends a statement (records it missing); past the last token is fine.
  void EndOfStatement();
  // Steps to the next ";" at depth 0 (it stays on it).
  void SkipToStatementEnd();
  // The source between two tokens (last excluded), as written.
  std::string SourceBetween(std::size_t first, std::size_t end) const;

  TDebugBeginEndBlock* FindEnclosingBlock(TDebugMultiStatement& from) const;
  TDebugVariable* FindParserVariable(std::string_view name, TDebugMultiStatement& from) const;
  TCursorInfo* FindParserCursor(std::string_view name, TDebugMultiStatement& from) const;
  void RecordReferences(const TDebugStatement& statement, std::vector<TVariableReference> refs,
                        std::size_t shift = 0);
  // The variable a statement stores into, named by the token at the index (an "@name" user
  // variable answers null and is fine); an unknown name is recorded as undeclared. A found
  // variable counts a use and is assigned (initialized, its value not read yet).
  TDebugVariable* FindTarget(std::size_t index, TDebugMultiStatement& scope);
  static void Assigned(TDebugVariable& variable);

 private:
  void ParseBlock(TDebugBeginEndBlock& block);
  void ParseDeclaration(TDebugBeginEndBlock& block);
  void ParseVariableDeclaration(TDebugBeginEndBlock& block);
  void ParseConditionDeclaration(TDebugBeginEndBlock& block);
  void ParseCursorDeclaration(TDebugBeginEndBlock& block);
  void ParseHandlerDeclaration(TDebugBeginEndBlock& block);

  void ParseStatement(TDebugMultiStatement& parent);
  // Statements until a stop word (at the index) or the end of the tokens.
  void ParseStatementList(TDebugMultiStatement& parent, TTextList stop_words);
  // A branch of IF or CASE: a statement list of its own.
  void ParseBranch(TDebugMultiStatement& parent, TTextList stop_words);
  void ParseLabel(TDebugMultiStatement& parent);
  void ParseIf(TDebugMultiStatement& parent);
  void ParseCase(TDebugMultiStatement& parent);
  void ParseWhile(TDebugMultiStatement& parent);
  void ParseRepeat(TDebugMultiStatement& parent);
  void ParseLoop(TDebugMultiStatement& parent);
  void ParseLeaveOrIterate(TDebugMultiStatement& parent);
  void ParseSet(TDebugMultiStatement& parent);
  // A SET of autocommit, which the engine keeps itself (at the index: SET); false for any other.
  bool ParseSetAutocommit(TDebugMultiStatement& parent);
  // The token at the index names autocommit and an "=" follows.
  bool SetsAutocommitAt(std::size_t index) const;
  // A system variable's item in a SET list that also assigns the routine's variables: "SET
  // [scope] item" of its own for the server, with the value's references.
  void AddSettingStatement(TDebugMultiStatement& parent, const TSourceInfo* source,
                           std::size_t first, std::size_t scope, TParsedText& value);
  // The value is one call, name(arguments), and nothing else.
  bool IsOneCall(const TParsedText& value) const;
  TDebugFunctionCallStatement& AddFunctionCall(TDebugMultiStatement& parent,
                                               const TSourceInfo* source, TDebugVariable& target,
                                               const TParsedText& value);
  void ParseReturn(TDebugMultiStatement& parent);
  void ParseSignal(TDebugMultiStatement& parent);
  void ParseDataStatement(TDebugMultiStatement& parent);
  void RefuseMariaDBForm(const std::string& construct);
  // Parameters of a form the debugger cannot hold (ROW, TYPE OF) are refused before the body.
  void RefuseParameterForms();
  void AddMessageAt(TDebugMessageSeverity severity, const std::string& text, TSourceInfo& info);
  // The hints on the routine's own variables (its parameters and outermost block).
  void AddVariableHints();
  // A loop reads again what its body assigns: every variable read inside counts as read after
  // every assignment inside.
  void ClearAssignedInLoop(std::size_t reads_before);

  // Expects the word at the index and steps over it.
  bool Expect(std::string_view word);
  // After END [IF|LOOP|...]: an end label must repeat the label of the statement.
  void ParseEndLabel(const std::string& label);
  // The label written before the statement being parsed (consumed by it).
  std::string TakeLabel();
  bool IsLabelAt(std::size_t index) const;

  TDebugProcedureMySQL& root_;
  std::string body_;
  IDataStatementForms* data_forms_;
  // Read once for every activation of the routine: the tree is built again, not the tokens.
  std::shared_ptr<const std::vector<TToken>> token_list_;
  const std::vector<TToken>& tokens_;
  TRoutineParse result_;
  // The nearest BEGIN...END at or above a statement; kept as found, so a look-up from deep
  // inside many loops does not walk them all again.
  TDebugBeginEndBlock* NearestBlock(TDebugMultiStatement* from) const;

  std::unordered_map<std::string, int> open_labels_;  // by lower-case name: how many are open
  std::string pending_label_;
  TVariableReads reads_;
  std::size_t exits_ = 0;  // LEAVE and RETURN statements added so far
  mutable std::unordered_map<const TDebugMultiStatement*, TDebugBeginEndBlock*> nearest_block_;
  int errors_ = 0;
  bool aborted_ = false;
  bool end_reported_ = false;
};

// Parses the body under the root (which holds the parameters); the root's sql_mode decides how
// quotes and backslashes read.
TRoutineParse FbDebug_ParseExecutionTree(TDebugProcedureMySQL& root, std::string_view body,
                                         IDataStatementForms* data_forms = nullptr);

}  // namespace quelmo
