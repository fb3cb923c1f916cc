// BEGIN..END blocks and their declarations.
#include "debugger/begin_end_block.h"
#include "debugger/debug_procedure.h"
#include "debugger/mysql/mysql_declared_type.h"
#include "debugger/mysql/mysql_expression_writer.h"
#include "debugger/mysql/parser/routine_parser.h"
#include "foundation/ascii_text.h"

namespace quelmo {

// The label is taken before anything nested is parsed, so an inner block without a label cannot
// pick it up. Declarations come first, then statements up to END. The closing ";" is left for the
// caller: ParseStatement calls EndOfStatement after this returns.
void TMySQLRoutineParser::ParseBlock(TDebugBeginEndBlock& block) {
  const std::string label = TakeLabel();
  if (!Expect("BEGIN")) return;
  if (IsAt("NOT") && IsAt("ATOMIC", 1)) {
    RefuseMariaDBForm("BEGIN NOT ATOMIC");
    // Steps over NOT ATOMIC so that the rest is still parsed as an ordinary block.
    Index += 2;
  }
  while (IsAt("DECLARE") && !aborted_) ParseDeclaration(block);
  ParseStatementList(block, {"END"});
  if (aborted_) return;
  if (!Expect("END")) return;
  ParseEndLabel(label);
}

// The kind of declaration shows two tokens after DECLARE: in "DECLARE c CURSOR" that is CURSOR. In
// a list such as "DECLARE a, b INT" it is the comma, so the list falls through to the variable
// form.
void TMySQLRoutineParser::ParseDeclaration(TDebugBeginEndBlock& block) {
  if (IsAt("HANDLER", 2)) {
    ParseHandlerDeclaration(block);
  } else if (IsAt("CONDITION", 2)) {
    ParseConditionDeclaration(block);
  } else if (IsAt("CURSOR", 2)) {
    ParseCursorDeclaration(block);
  } else {
    ParseVariableDeclaration(block);
  }
}

// One DECLARE can name several variables that share a type and a default. The names are collected
// as token indexes first, and the variables are added once type and default are known: "DECLARE a,
// b INT DEFAULT 0" adds a and b, both INT with default "0".
void TMySQLRoutineParser::ParseVariableDeclaration(TDebugBeginEndBlock& block) {
  ++Index;  // DECLARE
  // Names may be type words themselves (DECLARE date DATE): each is one token before "," or
  // the type.
  std::vector<std::size_t> names;
  while (!AtEndOfTokens()) {
    if (TokenAt(Index).Kind() != TokenKind::Word && TokenAt(Index).Kind() != TokenKind::Ident) {
      AddExpected("variable name", Index);
      SkipToStatementEnd();
      EndOfStatement();
      return;
    }
    names.push_back(Index++);
    // The first token after a name that is not a comma ends the list, and the type starts there.
    if (!IsAt(",")) break;
    ++Index;
  }
  const std::size_t type_start = Index;
  if (IsAt("ROW") || IsAt("TYPE") || (IsAt("%ROWTYPE") || IsAt("%TYPE"))) {
    RefuseMariaDBForm(IsAt("ROW") ? "ROW" : "TYPE OF");
    SkipToStatementEnd();
    EndOfStatement();
    return;
  }
  while (!AtEndOfTokens() && !IsAt("DEFAULT") && !IsAt(";")) ++Index;
  // Everything up to DEFAULT or ";" is the type, so "DECIMAL(10, 2) UNSIGNED" stays in one piece.
  const std::string type_text = SourceBetween(type_start, Index);
  if (type_text.empty()) {
    AddExpected("datatype", Index);
    SkipToStatementEnd();
    EndOfStatement();
    return;
  }
  // JSON is LONGTEXT on MariaDB.
  TDebugDatatype type =
      MySQLDeclaredType(TokenAt(type_start).IsValue("JSON") ? "LONGTEXT" : type_text);
  // Puts back the type as written, since for JSON the lookup ran on LONGTEXT.
  type.TypeText = type_text;
  // An unknown type is reported, but the variables are still added below, so later uses of their
  // names have something to refer to.
  if (type.DataType == TXNR_Datatype::Unknown) {
    AddExpected("datatype", type_start);
  }
  std::string default_text;
  if (IsAt("DEFAULT")) {
    ++Index;
    // Read before any of the new variables joins the block.
    default_text = ReadExpression(block).Text;
  }
  for (const std::size_t name_index : names) {
    const std::string name(TokenAt(name_index).GetValue());
    const std::string plain = UnquotedName(name);
    // A redeclared name gives a warning and is added all the same.
    if (FindParserVariable(plain, block) != nullptr) {
      AddParserMessage(TDebugMessageSeverity::Warning,
                       "Identifier redeclared: \"" + std::string(plain) +
                           "\", name is already in use as a parameter or variable name.",
                       name_index);
    }
    TDebugVariable& variable = block.AddVariable();
    // Assigns just the datatype part of the variable; name, default and position are set for each
    // name below.
    static_cast<TDebugDatatype&>(variable) = type;
    variable.Name = std::string(plain);
    variable.DefaultText = default_text;
    variable.DeclarationSourceInfo = SourceInfoAt(name_index);
    // DEFAULT NULL counts as not initialized, the same as no default; DEFAULT 0 counts as
    // initialized.
    variable.NotInitialized = default_text.empty() || SameTextAscii(default_text, "NULL");
  }
  EndOfStatement();
}

// The name is kept as the token's value, the form in which ParseHandlerDeclaration stores the
// condition names of a handler. Names are compared without regard to ASCII case, and just against
// this block's own conditions, so an inner block may reuse an outer name.
void TMySQLRoutineParser::ParseConditionDeclaration(TDebugBeginEndBlock& block) {
  const std::size_t name_index = ++Index;
  const std::string name(TokenAt(name_index).GetValue());
  for (const auto& [declared, value] : block.Conditions) {
    if (SameTextAscii(declared, name)) {
      AddParserMessage(
          TDebugMessageSeverity::Error,
          "Identifier redeclared: \"" + name + "\", name is already in use as a condition name.",
          name_index);
    }
  }
  Index += 2;  // name CONDITION
  if (!Expect("FOR")) {
    SkipToStatementEnd();
    EndOfStatement();
    return;
  }
  const std::size_t value_start = Index;
  // The value is taken as source text up to the end of the statement, whether it is an error
  // number or an SQLSTATE form; its content is not checked here.
  SkipToStatementEnd();
  const std::string value = SourceBetween(value_start, Index);
  if (value.empty()) {
    AddExpected("error_code or sqlstate_value", value_start);
  } else {
    block.AddCondition(name, value);
  }
  EndOfStatement();
}

// The cursor is added to the block last, after its SELECT has been read with the block as scope. A
// form that is refused or lacks FOR is skipped to its end and adds no cursor.
void TMySQLRoutineParser::ParseCursorDeclaration(TDebugBeginEndBlock& block) {
  const std::size_t name_index = ++Index;
  Index += 2;  // name CURSOR
  if (IsAt("(")) {
    RefuseMariaDBForm("A cursor parameter");
    SkipToStatementEnd();
    EndOfStatement();
    return;
  }
  if (!Expect("FOR")) {
    SkipToStatementEnd();
    EndOfStatement();
    return;
  }
  const std::string name = UnquotedName(TokenAt(name_index).GetValue());
  if (block.FindCursor(name) != nullptr) {
    AddParserMessage(TDebugMessageSeverity::Warning,
                     "Identifier redeclared: \"" + std::string(name) +
                         "\", name is already in use as a cursor name.",
                     name_index);
  }
  TParsedText select = ReadExpression(block);
  TCursorInfo& cursor = block.AddCursor();
  cursor.Name = std::string(name);
  cursor.SelectText = select.Text;
  cursor.References = std::move(select.References);
  EndOfStatement();
}

// A handler is added to the block as a statement of its own, and its body becomes its child. There
// is no EndOfStatement here, because ParseStatement takes the ";" along with the body.
void TMySQLRoutineParser::ParseHandlerDeclaration(TDebugBeginEndBlock& block) {
  const std::size_t declare_index = Index++;
  const std::string action = UpperAscii(TokenAt(Index).GetValue());
  const bool known_action = action == "CONTINUE" || action == "EXIT" || action == "UNDO";
  if (!known_action) AddExpected("handler action (CONTINUE, EXIT or UNDO)", Index);
  if (action == "UNDO") {
    AddParserMessage(TDebugMessageSeverity::Warning, "UNDO is not supported by MySQL.",
                     declare_index);
  }
  Index += 2;  // action HANDLER
  auto& handler = AddDebugStatement<TDebugExceptionHandler>(block, SourceInfoAt(declare_index),
                                                            "EXCEPTION HANDLER", "");
  // After an unknown action the handler keeps the action it was created with, and parsing goes on.
  if (known_action) handler.Action = ActionFromText(action);
  if (Expect("FOR")) {
    while (!AtEndOfTokens() && !aborted_) {
      const TToken& token = TokenAt(Index);
      // The condition keywords are tested before the general name branch, which would otherwise
      // store SQLEXCEPTION as the name of a declared condition.
      if (IsAt("SQLEXCEPTION")) {
        handler.ConditionFlags |= TDebugExceptionHandler::kSqlException;
        ++Index;
      } else if (IsAt("SQLWARNING")) {
        handler.ConditionFlags |= TDebugExceptionHandler::kSqlWarning;
        ++Index;
      } else if (IsAt("NOT") && IsAt("FOUND", 1)) {
        handler.ConditionFlags |= TDebugExceptionHandler::kNotFound;
        Index += 2;
      } else if (IsAt("SQLSTATE")) {
        ++Index;
        if (IsAt("VALUE")) ++Index;
        const std::string quoted = TokenAt(Index).GetValue();
        // The length test also keeps the substr below from running with a negative length.
        if (TokenAt(Index).Kind() != TokenKind::Quoted || quoted.size() < 2) {
          AddExpected("sqlstate_value", Index);
          break;
        }
        // Stored with and without its quotes, '23000' and 23000, so that a comparison with either
        // form finds it.
        handler.SQLStates.push_back(quoted);
        handler.SQLStates.push_back(quoted.substr(1, quoted.size() - 2));
        ++Index;
      } else if (token.Kind() == TokenKind::Int) {
        handler.ErrorCodes.push_back(token.GetValue());
        ++Index;
      } else if (token.Kind() == TokenKind::Word || token.Kind() == TokenKind::Ident) {
        handler.ConditionNames.push_back(token.GetValue());
        ++Index;
      } else {
        AddExpected("condition", Index);
        break;
      }
      if (!IsAt(",")) break;
      ++Index;
    }
  }
  // The text runs from DECLARE to the end of the condition list, for example "DECLARE EXIT HANDLER
  // FOR NOT FOUND"; the body is not part of it.
  handler.Text = SourceBetween(declare_index, Index);
  // The body is one statement (a label and its statement count as one).
  if (!aborted_ && !AtEndOfTokens() && !IsAt(";"))
    ParseStatement(handler);
  else
    AddExpected("statement", Index);
}

}  // namespace quelmo
