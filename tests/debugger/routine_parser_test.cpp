// The routine parser on small bodies: the tree it builds, its messages with their positions, the
// variable references it records, and any cut-off body parsing without a throw.
#include "debugger/mysql/parser/routine_parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "debugger/conditional_statements.h"
#include "debugger/data_statements.h"
#include "debugger/dml_command_statements.h"
#include "debugger/flow_statements.h"
#include "debugger/loop_statements.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_declared_type.h"
#include "debugger/mysql/mysql_expression_writer.h"
#include "debugger/mysql/mysql_get_diagnostics.h"
#include "debugger/mysql/mysql_server_statement.h"
#include "foundation/ascii_text.h"
#include "foundation/mysql_tokenizer.h"
#include "routine_fixture.h"

namespace quelmo::test {
namespace {

// A tree and the parse result that points into it. Parse.References is keyed by statements of Root
// and its entries point at Root's variables, so the two must live together. Root sits on the heap,
// which keeps those addresses valid when a TParsed is returned or move-assigned.
struct TParsed {
  std::unique_ptr<TDebugProcedureMySQL> Root = std::make_unique<TDebugProcedureMySQL>();
  TRoutineParse Parse;
};

// A root with parameters a INT, p INT, m VARCHAR(100), the body parsed under it.
TParsed ParseBody(const std::string& body, const std::string& sql_mode = "") {
  TParsed parsed;
  // The mode has to be in place before the parse, because it decides where a quoted string ends;
  // see QuotesReadUnderTheRoutinesSqlMode.
  parsed.Root->SqlMode = sql_mode;
  // The order is relied on further down: Variables.at(0) is taken to be a and at(1) to be p, and
  // the unused-parameter hints are expected for p before m.
  for (const char* name : {"a", "p", "m"}) {
    TDebugVariable& variable = parsed.Root->AddVariable();
    // Assigning through the base reference replaces just the datatype part of the variable; its
    // name and kind are filled in separately below.
    static_cast<TDebugDatatype&>(variable) =
        MySQLDeclaredType(std::string(name) == "m" ? "VARCHAR(100)" : "INT");
    variable.Name = name;
    // Any kind but Local keeps the parameters out of the dumps, since DumpVariables skips them. It
    // is also why the hints speak of an "Input parameter".
    variable.Kind = TDebugVariableKind::In;
  }
  parsed.Parse = FbDebug_ParseExecutionTree(*parsed.Root, body);
  return parsed;
}

// Turns a statement's class into the short tag used in the expected strings. The first cast that
// succeeds decides, so a class that derives from another one in this chain must be asked for
// before its base, or it would get the base's tag. A null pointer fails all the casts and ends as
// "?".
std::string Kind(TInterpretedDebugStatement* s) {
  if (auto* server = dynamic_cast<TMyDebugServerStatement*>(s)) {
    // The "!" marks a statement that commits implicitly: CREATE TABLE a AS SELECT a dumps as
    // SERVER!, CREATE TEMPORARY TABLE p as plain SERVER.
    return server->CommitsImplicitly ? "SERVER!" : "SERVER";
  }
  if (auto* command = dynamic_cast<TDebugDMLCommandStatement*>(s)) {
    // One class stands for several commands, so the tag is taken from the command itself: INSERT,
    // UPDATE, DELETE or REPLACE.
    return UpperAscii(command->GetCommandName());
  }
  if (dynamic_cast<TDebugSelectIntoDMLStatement*>(s)) return "INTO";
  if (dynamic_cast<TDebugExecuteProcedureStatement*>(s)) return "CALL";
  if (auto* call = dynamic_cast<TDebugFunctionCallStatement*>(s)) {
    // The star marks a call the debugger can step into. In the cases below f(p, (1)) and db.now()
    // get it, while the server's own NOW() does not.
    return call->Traceable ? "FCALL*" : "FCALL";
  }
  if (dynamic_cast<TDebugCursorOpenStatement*>(s)) return "OPEN";
  if (dynamic_cast<TDebugCursorFetchStatement*>(s)) return "FETCH";
  if (dynamic_cast<TDebugCursorCloseStatement*>(s)) return "CLOSE";
  if (dynamic_cast<TDebugTransStartStatement*>(s)) return "START";
  if (dynamic_cast<TDebugTransCommitStatement*>(s)) return "COMMIT";
  if (dynamic_cast<TDebugTransRollbackStatement*>(s)) return "ROLLBACK";
  if (dynamic_cast<TMyDebugGetDiagnosticsStatement*>(s)) return "DIAG";
  if (dynamic_cast<TDebugBeginEndBlock*>(s)) return "BLOCK";
  if (dynamic_cast<TDebugExceptionHandler*>(s)) return "HANDLER";
  // LIST is the tag of the statement list that holds one branch of an IF or CASE, as opposed to a
  // written BEGIN..END, which is BLOCK.
  if (dynamic_cast<TDebugStatementBlock*>(s)) return "LIST";
  if (dynamic_cast<TDebugIfThenStatement*>(s)) return "IF";
  if (dynamic_cast<TDebugSimpleCaseStatement*>(s)) return "CASE";
  if (dynamic_cast<TDebugSearchedCasestatement*>(s)) return "SCASE";
  if (dynamic_cast<TDebugWhileDoStatement*>(s)) return "WHILE";
  if (dynamic_cast<TDebugRepeatUntilStatement*>(s)) return "REPEAT";
  if (dynamic_cast<TDebugLoopStatement*>(s)) return "LOOP";
  if (dynamic_cast<TDebugAssignmentStatement*>(s)) return "SET";
  if (dynamic_cast<TDebugReturnStatement*>(s)) return "RETURN";
  if (dynamic_cast<TDebugLabelStatement*>(s)) return "LABEL";
  if (dynamic_cast<TDebugBreakStatement*>(s)) return "LEAVE";
  if (dynamic_cast<TDebugContinueLoopStatement*>(s)) return "ITERATE";
  if (dynamic_cast<TDebugRaiseExceptionStatement*>(s)) return "SIGNAL";
  if (dynamic_cast<TDebugReraiseExceptionStatement*>(s)) return "RESIGNAL";
  // A statement class that this chain does not know shows up as "?" in the dump, so a test with a
  // fixed expected tree fails visibly instead of passing over it.
  return "?";
}

// Writes a block's declarations as [name:type=default] and [name<select]. Variables come before
// cursors whatever their order in the source, so expected strings must follow that order too.
void DumpVariables(std::ostringstream& out, TDebugBeginEndBlock& block) {
  for (const auto& variable : block.Variables) {
    if (variable->Kind != TDebugVariableKind::Local) continue;
    out << "[" << variable->Name << ":" << variable->TypeText;
    // The "=" part appears just when there is a default text: DECLARE date DATE gives [date:DATE],
    // while DECLARE text, year TEXT DEFAULT m gives [text:TEXT=m][year:TEXT=m], one entry per name
    // with the shared default.
    if (!variable->DefaultText.empty()) out << "=" << variable->DefaultText;
    out << "]";
  }
  for (const auto& cursor : block.Cursors)
    out << "[" << cursor->Name << "<" << cursor->SelectText << "]";
}

// Writes the statements of one parent, separated by blanks, and recurses into those that hold
// others. A label is a sibling standing before the statement it names, not its parent, hence
// "LABEL(inner) BLOCK{LEAVE(inner)}".
void Dump(std::ostringstream& out, TDebugMultiStatement& parent) {
  bool first = true;
  for (TInterpretedDebugStatement* s : parent.Statements) {
    out << (first ? "" : " ") << Kind(s);
    first = false;
    // Pure containers are written without parentheses. Any other statement gets them even when its
    // expression is empty, as in RESIGNAL(;MESSAGE_TEXT='x').
    if (Kind(s) != "BLOCK" && Kind(s) != "LIST" && Kind(s) != "HANDLER")
      out << "(" << s->Expression;
    // The shared base class lets this one step serve both SIGNAL and RESIGNAL; the items follow
    // the expression in the order they are stored.
    if (auto* signal = dynamic_cast<TDebugBaseExceptionStatement*>(s)) {
      for (const auto& [item, value] : signal->Items) out << ";" << item << "=" << value;
    }
    // ELSEIF conditions are listed after the IF's own, while the branch bodies follow later as
    // children in the same order. IF a .. ELSEIF p .. ELSE therefore reads IF(?a;?p){LIST{..}
    // LIST{..} LIST{..}}, with one list more than conditions because of the ELSE. The "?" belongs
    // to the stored condition and is not added here.
    if (auto* when = dynamic_cast<TDebugIfThenStatement*>(s)) {
      for (const auto& [condition, branch] : when->ElseIfs) out << ";" << condition;
    }
    // Covers both CASE forms. A simple CASE shows its operand first, as in CASE(a;1); a searched
    // one shows the fixed text SEARCHED_CASE and then its conditions.
    if (auto* when = dynamic_cast<TDebugCaseStatement*>(s)) {
      for (const auto& [value, branch] : when->Whens) out << ";" << value;
    }
    if (Kind(s) != "BLOCK" && Kind(s) != "LIST" && Kind(s) != "HANDLER") out << ")";
    if (auto* block = dynamic_cast<TDebugBeginEndBlock*>(s)) DumpVariables(out, *block);
    // Braces are written for a non-empty body only, so an empty block is just BLOCK.
    if (auto* multi = dynamic_cast<TDebugMultiStatement*>(s); multi && !multi->Statements.empty()) {
      out << "{";
      Dump(out, *multi);
      out << "}";
    }
  }
}

// Starts with the root's own declarations and statements without naming the root, so the routine's
// outermost BEGIN..END does not appear as a BLOCK. A body of declarations alone gives nothing but
// the bracketed entries.
std::string Tree(TParsed& parsed) {
  std::ostringstream out;
  DumpVariables(out, *parsed.Root);
  Dump(out, *parsed.Root);
  return out.str();
}

// Messages as shown: 1-based line:column, then the text. Hints only when asked for.
std::string Messages(const TParsed& parsed, bool hints = false) {
  std::string text;
  for (const TParserMessage& message : parsed.Parse.Messages) {
    // Just hints are dropped. A warning such as the one on a SELECT without INTO stays in the text
    // even though ErrorCount does not count it.
    if (!hints && message.Severity == TDebugMessageSeverity::Hint) continue;
    if (!text.empty()) text += " | ";
    text += std::to_string(message.Source.Line + 1) + ":" +
            std::to_string(message.Source.Column + 1) + " " + message.Text;
  }
  return text;
}

// A routine body and the dump expected from it. The Tree field holds the output of Tree in one
// test and of DataDump in another, which are different notations.
struct TFormCase {
  const char* Body;
  const char* Tree;
};

TEST(RoutineParserTest, BuildsTheFormsTheServerAccepts) {
  const TFormCase cases[] = {
      // One statement without BEGIN..END.
      {"RETURN a + 1", "RETURN(a + 1)"},
      {"SET a = p * 2", "SET(p * 2)"},
      // End label after an inner END; labels longer than 16 characters.
      {"BEGIN inner: BEGIN LEAVE inner; END inner; END", "LABEL(inner) BLOCK{LEAVE(inner)}"},
      {"BEGIN a_label_of_23_characters: LOOP LEAVE a_label_of_23_characters; END LOOP; END",
       "LABEL(a_label_of_23_characters) LOOP(LOOP...END LOOP "
       "BLOCK){LEAVE(a_label_of_23_characters)}"},
      // A label where one statement stands: label and statement are the handler's body.
      {"BEGIN DECLARE CONTINUE HANDLER FOR SQLEXCEPTION h: BEGIN LEAVE h; END; SET a = 1; END",
       "HANDLER{LABEL(h) BLOCK{LEAVE(h)}} SET(1)"},
      // CASE branches are statement lists.
      {"BEGIN CASE a WHEN 1 THEN SET a = 2; SET p = 3; ELSE SET a = 0; END CASE; END",
       "CASE(a;1){LIST{SET(2) SET(3)} LIST{SET(0)}}"},
      {"BEGIN CASE WHEN a > CASE p WHEN 1 THEN 2 END THEN RETURN 1; END CASE; END",
       "SCASE(SEARCHED_CASE;?a > CASE p WHEN 1 THEN 2 END){LIST{RETURN(1)}}"},
      // Names that are type words; types as written; DEFAULT any expression.
      {"BEGIN DECLARE date DATE; DECLARE text, year TEXT DEFAULT m; END",
       "[date:DATE][text:TEXT=m][year:TEXT=m]"},
      {"BEGIN DECLARE e ENUM('x','y') CHARSET utf8 DEFAULT 'x'; DECLARE j JSON; "
       "DECLARE k INT DEFAULT LOWER(m) IN ('a', 'b'); END",
       "[e:ENUM('x','y') CHARSET utf8='x'][j:JSON][k:INT=LOWER(m) IN ('a', 'b')]"},
      // Texts keep the source: blanks, comments and line breaks as written.
      {"BEGIN SET a = NOW() + /* c */ COUNT(*) -- d\n + CAST(p AS CHAR); END",
       "SET(NOW() + /* c */ COUNT(*) -- d\n + CAST(p AS CHAR))"},
      // SET: one assignment each, left to right; a call is only a call when it is all.
      {"BEGIN SET a = f(p) + 1, p := 2; SET @u = 5, a = @u + 1; END",
       "SET(f(p) + 1) SET(2) SET(5) SET(@u + 1)"},
      // IF with ELSEIF and ELSE; loops with end labels.
      {"BEGIN IF a THEN SET a = 1; ELSEIF p THEN SET a = 2; ELSE SET a = 3; END IF; END",
       "IF(?a;?p){LIST{SET(1)} LIST{SET(2)} LIST{SET(3)}}"},
      {"BEGIN w: WHILE a < 3 DO SET a = a + 1; END WHILE w; REPEAT SET a = a - 1; UNTIL a = 0 "
       "END REPEAT; END",
       "LABEL(w) WHILE(?a < 3){SET(a + 1)} REPEAT(?a = 0){SET(a - 1)}"},
      {"BEGIN l: LOOP ITERATE l; END LOOP l; END",
       "LABEL(l) LOOP(LOOP...END LOOP BLOCK){ITERATE(l)}"},
      // SIGNAL and RESIGNAL with item values that are variables.
      {"BEGIN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = m, MYSQL_ERRNO = a; END",
       "SIGNAL(SQLSTATE '45000';MESSAGE_TEXT=m;MYSQL_ERRNO=a)"},
      {"BEGIN DECLARE c CONDITION FOR SQLSTATE VALUE '45000'; DECLARE EXIT HANDLER FOR c "
       "RESIGNAL SET MESSAGE_TEXT = 'x'; SIGNAL c; END",
       "HANDLER{RESIGNAL(;MESSAGE_TEXT='x')} SIGNAL(c)"},
      // A cursor's SELECT runs to the ";" at depth 0, its closing parenthesis kept.
      {"BEGIN DECLARE c CURSOR FOR SELECT 1 FROM t WHERE x NOT IN (SELECT y FROM u); END",
       "[c<SELECT 1 FROM t WHERE x NOT IN (SELECT y FROM u)]"},
  };
  for (const TFormCase& c : cases) {
    TParsed parsed = ParseBody(c.Body);
    // The whole dump is compared, so an extra, missing or misplaced statement fails the case.
    EXPECT_EQ(Tree(parsed), c.Tree) << c.Body;
    // Checked besides the tree, because the parser reports faults as messages and still leaves a
    // tree behind; a matching dump alone would not show that the form was accepted.
    EXPECT_EQ(parsed.Parse.ErrorCount(), 0) << c.Body << ": " << Messages(parsed);
  }
}

// A body and its full message text as Messages writes it without hints. Several messages would be
// joined by " | ", so any further error or warning makes a case fail.
struct TMessageCase {
  const char* Body;
  const char* Messages;
};

// A branch's block stands at its first token and reads as that token's source line, so a
// breakpoint on a branch's first line shows the line; its Expression stays "BLOCK".
TEST(RoutineParserTest, BranchBlocksReadAsTheLineOfTheirFirstToken) {
  // The line ends are mixed on purpose: \r\n must count as one line break and must not leave a \r
  // in the block's text, and the tab before SET p has to survive.
  TParsed parsed = ParseBody(
      "BEGIN\n"
      "  IF a THEN SET a = 1;\n"
      "  ELSEIF p THEN\r\n"
      "    SET a = 2;\r\n"
      "  ELSE SET a = 3; END IF;\n"
      "  CASE a WHEN 1 THEN\n"
      "\tSET p = 1; END CASE;\n"
      "END");
  std::vector<std::string> texts;
  for (TInterpretedDebugStatement* statement : parsed.Root->GetStatements()) {
    // GetStatements also yields nested statements, which is how the branch lists below the IF and
    // the CASE are reached from the root.
    if (Kind(statement) != "LIST") continue;
    EXPECT_EQ(statement->Expression, "BLOCK");
    texts.push_back(statement->Text);
  }
  // What counts is the line of the branch's first statement, not of its keyword: the ELSEIF branch
  // reads "    SET a = 2;" from the line after THEN, whereas the first branch shares its line with
  // the IF.
  EXPECT_EQ(texts,
            (std::vector<std::string>{"  IF a THEN SET a = 1;", "    SET a = 2;",
                                      "  ELSE SET a = 3; END IF;", "\tSET p = 1; END CASE;"}));
  // The line counts from zero, so 3 is the fourth line, "    SET a = 2;". Both the branch's list
  // and the SET inside it begin there, and the lookup must give the outer one, the list.
  TInterpretedDebugStatement* at_branch = parsed.Root->FindStatementAtLine(3);
  ASSERT_NE(at_branch, nullptr);
  EXPECT_EQ(Kind(at_branch), "LIST");
  EXPECT_EQ(at_branch->Text, "    SET a = 2;");
}

// A message points at the token that was found wrong, which for a missing word is the token
// standing in its place. Columns count characters, not bytes: in "BEGIN SET a = '😀'; LEAVE x; END"
// the emoji takes one column, which puts x at 26.
TEST(RoutineParserTest, ReportsFaultsAtTheirToken) {
  const TMessageCase cases[] = {
      {"", "1:1 Unexpected end of file (routine code)."},
      {"BEGIN SET a = 1;", "1:17 Unexpected end of file (routine code)."},
      {"BEGIN\n  SET a = 1;\r\n  LEAVE x;\rEND", "3:9 Undeclared identifier: \"x\""},
      {"BEGIN SELECT 1; END", "1:7 Usage of \"SELECT without INTO clause\" not recommended."},
      {"BEGIN LOCK TABLES t READ; END", "1:7 Unknown command \"LOCK\"."},
      {"BEGIN FETCH c INTO a; END", "1:13 Undeclared identifier: \"c\""},
      {"BEGIN DECLARE c CURSOR FOR SELECT 1; OPEN c; FETCH c INTO nope; END",
       "1:59 Undeclared identifier: \"nope\""},
      {"BEGIN SELECT 1 INTO nope; END", "1:21 Undeclared identifier: \"nope\""},
      {"BEGIN START WORK; END", "1:13 TRANSACTION expected but \"WORK\" found."},
      {"BEGIN CALL 1; END", "1:12 Stored Procedure Name expected but \"1\" found."},
      {"BEGIN IF a THEN SET a = 1; END; END", "1:31 IF expected but \";\" found."},
      {"BEGIN DECLARE ouch HANDLER FOR SQLEXCEPTION SET a = 1; END",
       "1:15 handler action (CONTINUE, EXIT or UNDO) expected but \"ouch\" found."},
      {"BEGIN x: BEGIN END y; END", "1:20 End label \"y\" does not match a begin label."},
      {"BEGIN LOOP SET a = 1; END LOOP; END",
       "1:7 Looping statement has no proper exit condition, this can result in an infinite "
       "loop."},
      {"BEGIN DECLARE v INT; DECLARE v INT; END",
       "1:30 Identifier redeclared: \"v\", name is already in use as a parameter or variable "
       "name."},
      // MariaDB-only forms.
      {"BEGIN FOR i IN 1..3 DO SET a = i; END FOR; SET a = 2; END",
       "1:7 A FOR loop is not supported by the debugger."},
      {"BEGIN DECLARE r ROW(x INT); END", "1:17 ROW is not supported by the debugger."},
      // The debugging connection keeps its character set: the values read back depend on it.
      {"BEGIN SET NAMES latin1; END", "1:11 SET NAMES is not supported by the debugger."},
      {"BEGIN SET CHARACTER SET latin1; END",
       "1:11 SET CHARACTER SET is not supported by the debugger."},
      {"BEGIN SET character_set_client = latin1; END",
       "1:11 SET character_set_client is not supported by the debugger."},
      {"BEGIN SET a = 1, @@session.collation_connection = latin1_swedish_ci; END",
       "1:18 SET @@session.collation_connection is not supported by the debugger."},
      // autocommit is the debugger's own: only a SET of it alone is taken.
      {"BEGIN SET autocommit = 0, @x = 1; END",
       "1:7 SET autocommit together with other settings is not supported by the debugger: set "
       "it in a statement of its own."},
      {"BEGIN NOT ATOMIC SET a = 1; END", "1:7 BEGIN NOT ATOMIC is not supported by the debugger."},
      {"BEGIN IF a THEN BEGIN NOT ATOMIC END; END IF; END",
       "1:23 BEGIN NOT ATOMIC is not supported by the debugger."},
      {"BEGIN DECLARE v TYPE OF a; END", "1:17 TYPE OF is not supported by the debugger."},
      {"BEGIN DECLARE c CURSOR (x INT) FOR SELECT x; END",
       "1:24 A cursor parameter is not supported by the debugger."},
      {"BEGIN NOT ATOMIC SET @a = 1; END",
       "1:7 BEGIN NOT ATOMIC is not supported by the debugger."},
      // An aggregate function: refused alone, before its loop is read.
      {"BEGIN DECLARE s INT DEFAULT 0; DECLARE CONTINUE HANDLER FOR NOT FOUND RETURN s; "
       "LOOP FETCH GROUP NEXT ROW; SET s = s + x; END LOOP; END",
       "1:86 An aggregate function is not supported by the debugger."},
      {"begin loop fetch group next row; end loop; end",
       "1:12 An aggregate function is not supported by the debugger."},
      {"BEGIN SET a = '😀'; LEAVE x; END", "1:26 Undeclared identifier: \"x\""},
      // A LEAVE or ITERATE without its label: the label is what is missing.
      {"BEGIN l: LOOP LEAVE; END LOOP; END", "1:20 label_name expected but \";\" found."},
      {"BEGIN l: LOOP ITERATE ; LEAVE l; END LOOP; END",
       "1:23 label_name expected but \";\" found."},
  };
  for (const TMessageCase& c : cases) {
    TParsed parsed = ParseBody(c.Body);
    EXPECT_EQ(Messages(parsed), c.Messages) << c.Body;
  }
}

// Parameters of a form the debugger cannot hold are refused before the body, as such variables
// are.
TEST(RoutineParser, RefusesRowParameters) {
  // The second spelling checks that neither lower case nor a blank before the parenthesis hides
  // the type.
  for (const char* type : {"ROW(a INT, b INT)", "row (a INT)", "TYPE OF t.a"}) {
    TDebugProcedureMySQL root;
    TDebugVariable& variable = root.AddVariable();
    // The type goes through the same function as the parameters in ParseBody, so the refusal is
    // tested on a datatype built as usual.
    static_cast<TDebugDatatype&>(variable) = MySQLDeclaredType(type);
    variable.Name = "r";
    variable.Kind = TDebugVariableKind::In;
    const TRoutineParse parse = FbDebug_ParseExecutionTree(root, "SELECT r.a");
    // Has to be an ASSERT: calling front() on an empty list in the next check would be undefined
    // behaviour.
    ASSERT_FALSE(parse.Messages.empty()) << type;
    // The expected wording follows from the first letter of the type: "TYPE OF t.a" starts with T
    // and expects "A TYPE OF parameter ...", the two row spellings expect "A ROW parameter ...".
    EXPECT_EQ(parse.Messages.front().Text,
              std::string(type[0] == 'T' ? "A TYPE OF" : "A ROW") +
                  " parameter is not supported by the debugger.")
        << type;
  }
}

// The text a statement keeps for the server with its references in brackets, then what it
// stores into or passes on.
std::string DataDump(TParsed& parsed) {
  std::string out;
  for (TInterpretedDebugStatement* s : parsed.Root->GetStatements()) {
    // GetStatements already lists the children of a container, so containers are skipped here and
    // the dump is flat.
    if (dynamic_cast<TDebugMultiStatement*>(s)) continue;
    // The reference offsets count from the start of one particular text, so the brackets must go
    // into that same text. For DML and function calls it is Text; for the rest, such as the SET in
    // SET(f([p]) + 1), it is Expression.
    const bool sent =
        dynamic_cast<TDebugDMLStatement*>(s) || dynamic_cast<TDebugFunctionCallStatement*>(s);
    std::string text = sent ? s->Text : s->Expression;
    // A statement that names no variable may have no entry, and at() would throw for it.
    if (parsed.Parse.References.contains(s)) {
      const auto& refs = parsed.Parse.References.at(s);
      // Goes from the last reference to the first, so that an insertion never shifts the offsets
      // still to be used. This relies on the references being stored in ascending order without
      // overlap.
      for (auto ref = refs.rbegin(); ref != refs.rend(); ++ref) {
        // The closing bracket goes in first for the same reason. In "f(p, (1))" the reference is 2
        // to 3: "]" at 3 gives "f(p], (1))", then "[" at 2 gives "f([p], (1))".
        text.insert(ref->End, "]");
        text.insert(ref->Begin, "[");
      }
    }
    // Arguments follow as written, each behind a "|". A function call first adds ":" and its name,
    // since its text is the whole call: f(p, (1)) ends as "f([p], (1)):f|p|(1)", and NOW() without
    // arguments as "NOW():NOW".
    if (auto* call = dynamic_cast<TDebugProceduralStatement*>(s)) {
      if (dynamic_cast<TDebugFunctionCallStatement*>(s)) text += ":" + call->Expression;
      for (const std::string& argument : call->InputExpressions) text += "|" + argument;
    }
    out += (out.empty() ? "" : " ") + Kind(s) + "(" + text;
    // These targets are kept as names, so user variables appear among them, as in FETCH(c->p,@u,).
    if (auto* outputs = dynamic_cast<IOutputParamsStatement*>(s)) {
      out += "->";
      for (const std::string& target : outputs->GetOutputParams()) out += target + ",";
    }
    // A CALL keeps pointers to routine variables instead of names. In CALL db.proc(a + 1, p, @u,
    // (SELECT m)) just p is listed after the arrow; @u and the expressions are seen among the
    // arguments alone. The arrow is written even with no outputs, as in CALL(q->).
    if (auto* call = dynamic_cast<TDebugExecuteProcedureStatement*>(s)) {
      out += "->";
      for (const TDebugVariable* output : call->OutputParams) out += output->Name + ",";
    }
    if (auto* diagnostics = dynamic_cast<TMyDebugGetDiagnosticsStatement*>(s)) {
      // A literal condition shows as its number, #2. A variable one keeps the number 0 and adds
      // its text, #0p, and the form without CONDITION is a bare #0.
      out += "#" + std::to_string(diagnostics->ConditionNumber) + diagnostics->ConditionExpression;
      for (const auto& [item, target] : diagnostics->Items) out += ";" + target + "=" + item;
    }
    out += ")";
  }
  return out;
}

TEST(RoutineParserTest, BuildsTheDataStatements) {
  const TFormCase cases[] = {
      // A name where the server reads an expression is the variable; SET-list targets, column
      // lists, tables and their aliases are not.
      {"BEGIN DECLARE s INT; UPDATE t2 SET s = s, t2.a = a WHERE p = s; END",
       "UPDATE(UPDATE t2 SET s = [s], t2.a = [a] WHERE [p] = [s])"},
      {"BEGIN INSERT INTO t (a, p) VALUES (a, p + 1) ON DUPLICATE KEY UPDATE a = p; "
       "INSERT t SET a = a; REPLACE INTO t SELECT a FROM u; END",
       "INSERT(INSERT INTO t (a, p) VALUES ([a], [p] + 1) ON DUPLICATE KEY UPDATE a = [p]) "
       "INSERT(INSERT t SET a = [a]) REPLACE(REPLACE INTO t SELECT [a] FROM u)"},
      {"BEGIN DELETE a FROM a JOIN p ON a.id = p.id WHERE p.m = m AND "
       "EXTRACT(YEAR FROM m) = SUBSTRING(m FROM a); END",
       "DELETE(DELETE a FROM a JOIN p ON a.id = p.id WHERE p.m = [m] AND "
       "EXTRACT(YEAR FROM [m]) = SUBSTRING([m] FROM [a]))"},
      {"BEGIN SELECT a p, 1 m, COUNT(*) a, 'x' p, -a m FROM t; END",
       "SERVER(SELECT [a] p, 1 m, COUNT(*) a, 'x' p, -[a] m FROM t)"},
      {"BEGIN SELECT a AS p, COUNT(*) FROM t p WHERE x IN (SELECT m FROM u) LIMIT a; END",
       "SERVER(SELECT [a] AS p, COUNT(*) FROM t p WHERE x IN (SELECT [m] FROM u) LIMIT [a])"},
      // SELECT INTO: the INTO list cut out; a locking clause after it kept; OUTFILE as written.
      {"BEGIN SELECT a + 1, m INTO p, @u FROM t WHERE x = a FOR UPDATE; "
       "SELECT a FROM t WHERE x = 1 INTO p LOCK IN SHARE MODE; "
       "SELECT a FROM t INTO OUTFILE '/tmp/x'; END",
       "INTO(SELECT [a] + 1, [m] FROM t WHERE x = [a] FOR UPDATE->p,@u,) "
       "INTO(SELECT [a] FROM t WHERE x = 1 LOCK IN SHARE MODE->p,) "
       "SERVER(SELECT [a] FROM t INTO OUTFILE '/tmp/x')"},
      // Cursors: FETCH NEXT FROM and FETCH FROM.
      {"BEGIN DECLARE c CURSOR FOR SELECT a; OPEN c; FETCH NEXT FROM c INTO p; "
       "FETCH FROM c INTO p, @u; FETCH c INTO m; CLOSE c; END",
       "OPEN(c) FETCH(c->p,) FETCH(c->p,@u,) FETCH(c->m,) CLOSE(c)"},
      // CALL: arguments as written; a variable alone may receive an OUT value.
      {"BEGIN CALL db.proc(a + 1, p, @u, (SELECT m)); CALL `x y`.`z`; CALL q(); CALL r; END",
       "CALL(db.proc|a + 1|p|@u|(SELECT m)->p,) CALL(`x y`.`z`->) CALL(q->) CALL(r->)"},
      // SET v = f(args): a call when it is the whole value; traceable unless the server's own.
      {"BEGIN SET a = f(p, (1)); SET a = NOW(); SET a = db.now(); SET a = f(p) + 1; END",
       "FCALL*(f([p], (1)):f|p|(1)) FCALL(NOW():NOW) FCALL*(db.now():db.now) SET(f([p]) + 1)"},
      // GET DIAGNOSTICS, CONDITION with a variable.
      {"BEGIN GET DIAGNOSTICS CONDITION p m = MESSAGE_TEXT, @e = MYSQL_ERRNO; "
       "GET CURRENT DIAGNOSTICS a = NUMBER; GET DIAGNOSTICS CONDITION 2 m = RETURNED_SQLSTATE; "
       "END",
       "DIAG(GET DIAGNOSTICS#0p;m=MESSAGE_TEXT;@e=MYSQL_ERRNO) DIAG(GET DIAGNOSTICS#0;a=NUMBER) "
       "DIAG(GET DIAGNOSTICS#2;m=RETURNED_SQLSTATE)"},
      // Transactions; ROLLBACK TO a savepoint goes to the server.
      {"BEGIN START TRANSACTION READ ONLY; COMMIT WORK AND NO CHAIN; ROLLBACK; SAVEPOINT s1; "
       "ROLLBACK WORK TO SAVEPOINT s1; RELEASE SAVEPOINT s1; END",
       "START(START) COMMIT(COMMIT) ROLLBACK(ROLLBACK) SERVER(SAVEPOINT s1) "
       "SERVER(ROLLBACK WORK TO SAVEPOINT s1) SERVER(RELEASE SAVEPOINT s1)"},
      // Statements the server runs as they stand; non-temporary DDL commits implicitly.
      {"BEGIN PREPARE st FROM m; EXECUTE st USING a, p; DEALLOCATE PREPARE st; "
       "EXECUTE IMMEDIATE m; DO SLEEP(a); SHOW TABLES; END",
       "SERVER(PREPARE st FROM [m]) SERVER(EXECUTE st USING [a], [p]) "
       "SERVER(DEALLOCATE PREPARE st) SERVER(EXECUTE IMMEDIATE [m]) SERVER(DO SLEEP([a])) "
       "SERVER(SHOW TABLES)"},
      {"BEGIN CREATE TABLE a AS SELECT a; CREATE TEMPORARY TABLE p (a INT); DROP TABLE a; "
       "DROP TEMPORARY TABLE p; TRUNCATE TABLE m; DROP PREPARE st; END",
       "SERVER!(CREATE TABLE a AS SELECT [a]) SERVER(CREATE TEMPORARY TABLE p (a INT)) "
       "SERVER!(DROP TABLE a) SERVER(DROP TEMPORARY TABLE p) SERVER!(TRUNCATE TABLE m) "
       "SERVER(DROP PREPARE st)"},
      {"BEGIN WITH x AS (SELECT a) SELECT * FROM x; (SELECT p); VALUES (m); "
       "SET @@session.sql_mode = m, SESSION a = a; END",
       "SERVER(WITH x AS (SELECT [a]) SELECT * FROM x) SERVER((SELECT [p])) SERVER(VALUES ([m])) "
       "SERVER(SET @@session.sql_mode = [m], SESSION a = [a])"},
  };
  for (const TFormCase& c : cases) {
    TParsed parsed = ParseBody(c.Body);
    // Here the expected string is in DataDump's notation, with brackets around the names read as
    // routine variables.
    EXPECT_EQ(DataDump(parsed), c.Tree) << c.Body;
    // Several of these bodies hold a SELECT without INTO, which draws a warning; counting errors
    // lets them pass where asking for no messages at all would not.
    EXPECT_EQ(parsed.Parse.ErrorCount(), 0) << c.Body << ": " << Messages(parsed);
  }
}

TEST(RoutineParserTest, HintsOnTheRoutinesOwnVariables) {
  // One variable for each outcome: unused is neither set nor read, never_set is read without a
  // value, set_only is set and not read. The loop counter i is both set and read and must draw no
  // hint, and neither must the parameter a, which is assigned.
  TParsed parsed = ParseBody(
      "BEGIN\n"
      "  DECLARE unused INT;\n"
      "  DECLARE never_set INT;\n"
      "  DECLARE set_only, i INT DEFAULT 0;\n"
      "  SET set_only = 1;\n"
      "  SET a = never_set;\n"
      "  WHILE i < 3 DO SET i = i + 1; END WHILE;\n"
      "END");
  // The parameters are not declared in the body, so their hints carry the position 1:1. The others
  // point at the declared name, which after "  DECLARE " is column 11.
  EXPECT_EQ(Messages(parsed, true),
            "1:1 Input parameter \"p\" is declared but never used. | "
            "1:1 Input parameter \"m\" is declared but never used. | "
            "2:11 Variable \"unused\" is declared but never used. | "
            "3:11 Variable \"never_set\" used but never initialized. | "
            "4:11 Value assigned to \"set_only\" never used.");
  // The user variables the body names, once each.
  TParsed users = ParseBody("BEGIN SET @x = 1; SET @X = @@sql_mode; SELECT @y INTO @x; END");
  // Names are compared without regard to case and the first spelling is kept, so @X adds nothing
  // to @x. The system variable @@sql_mode is not a user variable and is left out.
  EXPECT_EQ(users.Parse.UserVariables, (std::vector<std::string>{"@x", "@y"}));
}

TEST(RoutineParserTest, BrokenDataStatementsGiveErrorsNotThrows) {
  for (const char* body :
       {"BEGIN SELECT 1 INTO; END", "BEGIN SELECT 1 INTO , a; END", "BEGIN CALL p(a, (p; END",
        "BEGIN CALL p(a) x; END", "BEGIN GET DIAGNOSTICS CONDITION; END",
        "BEGIN GET DIAGNOSTICS a; END", "BEGIN GET DIAGNOSTICS a = ; END", "BEGIN GET x; END",
        "BEGIN DECLARE c CURSOR FOR SELECT 1; FETCH c INTO , ; END",
        "BEGIN DECLARE c CURSOR FOR SELECT 1; FETCH c a; END", "BEGIN OPEN ; END",
        "BEGIN CLOSE 1; END", "BEGIN START; END", "BEGIN SET a = f(; END", "SELECT a INTO"}) {
    // Declared outside the macro, which wraps its statement in a block of its own, so that the
    // error count can be read afterwards.
    TParsed parsed;
    EXPECT_NO_THROW(parsed = ParseBody(body)) << body;
    // Not throwing is half of the requirement; a broken statement that was silently accepted would
    // fail here.
    EXPECT_GT(parsed.Parse.ErrorCount(), 0) << body << ": " << Messages(parsed, true);
  }
}

TEST(RoutineParserTest, StopsAfterTwentySixErrors) {
  std::string body = "BEGIN ";
  // Each LEAVE names a label that does not exist and gives an error without stopping the parse.
  // The count has to stay above kErrorLimit for the abort to be reached.
  for (int i = 0; i < 40; ++i) body += "LEAVE x; ";
  body += "END";
  TParsed parsed = ParseBody(body);
  EXPECT_EQ(parsed.Parse.ErrorCount(), TMySQLRoutineParser::kErrorLimit);
  // The abort message must be the last one, which shows that nothing more is reported for the
  // statements after the limit.
  EXPECT_EQ(parsed.Parse.Messages.back().Text, "Too many errors - aborting.");
}

TEST(RoutineParserTest, RecordsReferencesByScopeAndFlags) {
  // The inner assignment puts the name s in all the places that must be told apart. The bare and
  // the back-quoted s are variable reads; @s, the call s(1), the column t.s and the alias after AS
  // are not.
  TParsed parsed = ParseBody(
      "BEGIN DECLARE s INT DEFAULT 1; DECLARE unused INT;\n"
      "  BEGIN DECLARE s INT DEFAULT 2; SET a = s + `s` + @s + s(1) + t.s + 1 AS s; END;\n"
      "  SET p = s; END");
  ASSERT_EQ(parsed.Parse.ErrorCount(), 0) << Messages(parsed);
  // Declarations are not statements, so the inner block is the root's first statement and SET p =
  // s its second.
  auto* inner = dynamic_cast<TDebugBeginEndBlock*>(parsed.Root->Statements.at(0));
  ASSERT_NE(inner, nullptr);
  TDebugVariable* inner_s = inner->Variables.at(0).get();
  TDebugVariable* outer_s = parsed.Root->FindVariable("s");
  const auto* set_a = inner->Statements.at(0);
  EXPECT_EQ(set_a->Expression, "s + `s` + @s + s(1) + t.s + 1 AS s");
  const auto& refs = parsed.Parse.References.at(set_a);
  ASSERT_EQ(refs.size(), 2u);
  // Offsets count into the statement's Expression, with End one past the last character: the first
  // s is 0 to 1.
  EXPECT_EQ(refs[0].Begin, 0u);
  EXPECT_EQ(refs[0].End, 1u);
  EXPECT_EQ(refs[0].Variable, inner_s);
  // The back-quoted name spans 4 to 7, its quotes included, so replacing that range would replace
  // the quotes as well.
  EXPECT_EQ(refs[1].Begin, 4u);
  EXPECT_EQ(refs[1].End, 7u);
  const auto& outer_refs = parsed.Parse.References.at(parsed.Root->Statements.at(1));
  ASSERT_EQ(outer_refs.size(), 1u);
  // After the inner block has ended, s must no longer resolve to the variable declared there.
  EXPECT_NE(outer_refs[0].Variable, inner_s);
  (void)outer_s;
  // An assignment sets AssignedNotRead, a read clears it; a variable without a default is not
  // initialized.
  EXPECT_TRUE(parsed.Root->Variables.at(0)->AssignedNotRead);  // a
  // p is assigned by the last statement and not read after it, so the flag is still set when the
  // parse ends.
  EXPECT_TRUE(parsed.Root->Variables.at(1)->AssignedNotRead);  // p
  // Locals are appended behind the parameters a, p and m, so the last entry is the one declared
  // last in the outer block.
  EXPECT_TRUE(parsed.Root->Variables.back()->NotInitialized);  // unused
}

TEST(RoutineParserTest, QuotesReadUnderTheRoutinesSqlMode) {
  // Under the default mode a backslash escapes the quote; without it the quote ends the string.
  TParsed escaped = ParseBody(R"(BEGIN SET m = 'a\'b'; SET m = "d""e"; END)");
  // The quoted texts come back exactly as written, escapes and doubled quotes included; the parser
  // finds their ends without rewriting them.
  EXPECT_EQ(Tree(escaped), R"(SET('a\'b') SET("d""e"))");
  TParsed plain =
      ParseBody(R"(BEGIN SET m = 'C:\'; SET m = "x"; END)", "NO_BACKSLASH_ESCAPES,ANSI_QUOTES");
  EXPECT_EQ(Tree(plain), R"(SET('C:\') SET("x"))");
  // No variable x is declared, yet an unknown name inside an expression is no error to the parser,
  // since it may be something the server resolves.
  EXPECT_EQ(plain.Parse.ErrorCount(), 0) << Messages(plain);
}

// Every token-boundary prefix of the fixture bodies parses to messages, never a throw.
TEST(RoutineParserTest, CutOffBodiesParseWithoutThrowing) {
  for (const std::string& name : FixtureNames()) {
    const TRoutineFixture fixture = LoadRoutineFixture(name);
    // Cuts off the routine's header. The search runs on an upper-case copy, while the text itself
    // keeps its case. A fixture without BEGIN makes find return npos and substr throw, which fails
    // the test.
    const std::string body =
        fixture.CreateText.substr(UpperAscii(fixture.CreateText).find("BEGIN"));
    // Uses the fixture's own mode, so that quoted strings, and with them the places to cut, are
    // split as that mode demands.
    auto tokenizer = CreateRoutineTokenizer(body, fixture.SqlMode);
    for (TToken token = tokenizer->GetNextToken(); token.Kind() != TokenKind::Eof;
         token = tokenizer->GetNextToken()) {
      // The prefix stops just before the token, so the first one is empty and the last lacks the
      // final token. The complete body is not among them.
      const std::string prefix = body.substr(0, static_cast<std::size_t>(token.Position()));
      // The result is dropped and no error count is checked, because some cuts may leave a body
      // that is valid by itself. The whole prefix is parsed anew for each token, so the time grows
      // with the square of a fixture's length.
      EXPECT_NO_THROW(ParseBody(prefix, fixture.SqlMode)) << name << " cut at " << token.Position();
    }
  }
}

}  // namespace
}  // namespace quelmo::test
