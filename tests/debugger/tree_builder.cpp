/*
 * Builds debugger statement trees through calls that mirror the routine's own syntax. One piece of
 * state steers it all: parent_, the statement that receives whatever is added next. Compound calls
 * add their statement, then run the caller's body with parent_ pointing at it, so nested calls
 * land inside, and parent_ goes back to the outer statement afterwards. Declarations go to the
 * enclosing BEGIN..END block instead, and must come before the SET or function call that looks
 * their variable up.
 */
#include "tree_builder.h"

#include "debugger/conditional_statements.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_routines.h"
#include "debugger/flow_statements.h"
#include "debugger/loop_statements.h"
#include "debugger/mysql/mysql_declared_type.h"
#include "foundation/ascii_text.h"

namespace quelmo::test {

// The previous parent is kept in a local, so nested calls unwind like a stack: a Loop inside a
// Block adds to the loop, then to the block again. An empty body adds nothing.
void TTreeBuilder::Inside(TDebugMultiStatement& parent, const TBody& body) {
  TDebugMultiStatement* outer = parent_;
  parent_ = &parent;
  if (body) body();
  parent_ = outer;
}

// Branches of IF and CASE go through here, so each is one list under its statement however much it
// holds. An empty body still gets its list.
void TTreeBuilder::List(const TBody& body) {
  Inside(AddDebugStatement<TDebugStatementBlock>(*parent_, nullptr, "BLOCK", "BLOCK"), body);
}

// The result is dereferenced unchecked, so the current parent must have a block before anything is
// declared.
TDebugBeginEndBlock& TTreeBuilder::InnermostBlock() {
  return *parent_->GetBlock();
}

TDebugVariable& TTreeBuilder::Declare(const std::string& name, const std::string& type,
                                      const std::string& default_text) {
  TDebugVariable& variable = InnermostBlock().AddVariable();
  // Only the datatype part of the variable is assigned here; its name and default are set
  // separately below.
  static_cast<TDebugDatatype&>(variable) = MySQLDeclaredType(type);
  variable.Name = name;
  variable.DefaultText = default_text;
  return variable;
}

void TTreeBuilder::Condition(const std::string& name, const std::string& value) {
  InnermostBlock().AddCondition(name, value);
}

TDebugExceptionHandler& TTreeBuilder::Handler(const std::string& action,
                                              std::initializer_list<std::string> conditions,
                                              const TBody& body) {
  auto& handler =
      AddDebugStatement<TDebugExceptionHandler>(*parent_, nullptr, "HANDLER", "HANDLER");
  handler.Action = ActionFromText(action);
  for (const std::string& condition : conditions) {
    // Keywords are matched in upper case, while names and SQLSTATE texts are stored as the caller
    // spelled them.
    const std::string upper = UpperAscii(condition);
    if (upper == "SQLEXCEPTION") {
      handler.ConditionFlags |= TDebugExceptionHandler::kSqlException;
    } else if (upper == "SQLWARNING") {
      handler.ConditionFlags |= TDebugExceptionHandler::kSqlWarning;
    } else if (upper == "NOT FOUND") {
      handler.ConditionFlags |= TDebugExceptionHandler::kNotFound;
    } else if (upper.starts_with("SQLSTATE")) {
      // Both forms are stored: SQLSTATE '23000' gives '23000' with its quotes, then 23000, since
      // size 7 minus 2 leaves the five characters between them. The quote is required: without
      // one, substr throws std::out_of_range.
      const std::string quoted = condition.substr(condition.find('\''));
      handler.SQLStates.push_back(quoted);
      handler.SQLStates.push_back(quoted.substr(1, quoted.size() - 2));
    } else if (condition.find_first_not_of("0123456789") == std::string::npos) {
      // Digits alone, such as 1062, count as an error code and stay text; what is left over after
      // this is taken for a condition name.
      handler.ErrorCodes.push_back(condition);
    } else {
      handler.ConditionNames.push_back(condition);
    }
  }
  Inside(handler, body);
  return handler;
}

TDebugAssignmentStatement& TTreeBuilder::Set(const std::string& name,
                                             const std::string& expression) {
  auto& set = AddDebugStatement<TDebugAssignmentStatement>(*parent_, nullptr, expression,
                                                           "SET " + name + " = " + expression);
  // A user variable needs no declaration, so it is kept by name and the block search is skipped.
  if (name.starts_with('@')) {
    set.UserVariable = name;
    return set;
  }
  // Walks outwards from the current parent, so the nearest declaration wins when an inner block
  // reuses an outer name. Statements that are not blocks are passed over.
  for (TInterpretedDebugStatement* around = parent_; around != nullptr; around = around->Parent) {
    if (auto* block = dynamic_cast<TDebugBeginEndBlock*>(around)) {
      // The qualified call runs this class's own FindVariable even if a derived block overrides
      // it.
      set.Variable = block->TDebugBeginEndBlock::FindVariable(name);
      if (set.Variable != nullptr) return set;
    }
  }
  throw EDebuggerInternalError("No variable " + name + " for SET");
}

TDebugDMLStatement& TTreeBuilder::Sql(const std::string& text) {
  return AddDebugStatement<TDebugDMLStatement>(*parent_, nullptr, "", text);
}

TDebugSelectIntoDMLStatement& TTreeBuilder::SelectInto(const std::string& select,
                                                       std::vector<std::string> targets) {
  return AddDebugStatement<TDebugSelectIntoDMLStatement>(*parent_, nullptr, select,
                                                         std::move(targets));
}

void TTreeBuilder::Call(const std::string& procedure, std::vector<std::string> arguments,
                        std::vector<TDebugVariableKind> modes) {
  AddDebugStatement<TDebugExecuteProcedureStatement>(*parent_, nullptr, procedure,
                                                     std::move(arguments), std::move(modes));
}

void TTreeBuilder::FunctionCall(const std::string& target, const std::string& function,
                                std::vector<std::string> arguments) {
  TDebugVariable* variable = nullptr;
  // Same outward search as in Set, but done before anything is added, so an unknown target throws
  // with the tree unchanged.
  for (TInterpretedDebugStatement* around = parent_; around != nullptr && variable == nullptr;
       around = around->Parent) {
    if (auto* block = dynamic_cast<TDebugBeginEndBlock*>(around)) {
      variable = block->TDebugBeginEndBlock::FindVariable(target);
    }
  }
  if (variable == nullptr) throw EDebuggerInternalError("No variable " + target);
  // Function f with arguments a and 1 gives f(a, 1). The text has to be built before the arguments
  // are moved into the statement.
  std::string value = function + "(";
  for (std::size_t i = 0; i < arguments.size(); ++i) value += (i ? ", " : "") + arguments[i];
  value += ")";
  AddDebugStatement<TDebugFunctionCallStatement>(*parent_, nullptr, variable, value, function,
                                                 std::move(arguments), true);
}

void TTreeBuilder::Cursor(const std::string& name, const std::string& select) {
  TCursorInfo& cursor = InnermostBlock().AddCursor();
  cursor.Name = name;
  cursor.SelectText = select;
}

void TTreeBuilder::Open(const std::string& cursor) {
  AddDebugStatement<TDebugCursorOpenStatement>(*parent_, nullptr, cursor, "OPEN " + cursor);
}

void TTreeBuilder::Fetch(const std::string& cursor, std::vector<std::string> targets) {
  AddDebugStatement<TDebugCursorFetchStatement>(*parent_, nullptr, cursor, std::move(targets));
}

void TTreeBuilder::GetDiagnostics(
    int condition_number,
    std::initializer_list<std::pair<std::string, std::string>> targets_items) {
  auto& statement =
      AddDebugStatement<TMyDebugGetDiagnosticsStatement>(*parent_, nullptr, "", "GET DIAGNOSTICS");
  statement.ConditionNumber = condition_number;
  // Callers write the target first, as in the SQL, but AddItem takes the item first, so the pair
  // is swapped.
  for (const auto& [target, item] : targets_items) statement.AddItem(item, target);
}

// The match is exact and case-sensitive; any text other than COMMIT or ROLLBACK becomes a start
// statement carrying that text.
void TTreeBuilder::Transaction(const std::string& statement) {
  if (statement == "COMMIT") {
    AddDebugStatement<TDebugTransCommitStatement>(*parent_, nullptr, "", statement);
  } else if (statement == "ROLLBACK") {
    AddDebugStatement<TDebugTransRollbackStatement>(*parent_, nullptr, "", statement);
  } else {
    AddDebugStatement<TDebugTransStartStatement>(*parent_, nullptr, "", statement);
  }
}

void TTreeBuilder::Close(const std::string& cursor) {
  AddDebugStatement<TDebugCursorCloseStatement>(*parent_, nullptr, cursor, "CLOSE " + cursor);
}

TDebugReturnStatement& TTreeBuilder::Return(const std::string& expression) {
  return AddDebugStatement<TDebugReturnStatement>(*parent_, nullptr, expression,
                                                  "RETURN " + expression);
}

void TTreeBuilder::Label(const std::string& name) {
  AddDebugStatement<TDebugLabelStatement>(*parent_, nullptr, name, name + ":");
}

void TTreeBuilder::Leave(const std::string& label) {
  AddDebugStatement<TDebugBreakStatement>(*parent_, nullptr, label, "LEAVE " + label);
}

void TTreeBuilder::Iterate(const std::string& label) {
  AddDebugStatement<TDebugContinueLoopStatement>(*parent_, nullptr, label, "ITERATE " + label);
}

TDebugRaiseExceptionStatement& TTreeBuilder::Signal(
    const std::string& condition,
    std::initializer_list<std::pair<std::string, std::string>> items) {
  auto& signal = AddDebugStatement<TDebugRaiseExceptionStatement>(*parent_, nullptr, condition,
                                                                  "SIGNAL " + condition);
  signal.Items.assign(items.begin(), items.end());
  return signal;
}

TMySQLDebugReraiseExceptionStatement& TTreeBuilder::Resignal(
    const std::string& condition,
    std::initializer_list<std::pair<std::string, std::string>> items) {
  auto& resignal = AddDebugStatement<TMySQLDebugReraiseExceptionStatement>(
      *parent_, nullptr, condition, "RESIGNAL " + condition);
  resignal.Items.assign(items.begin(), items.end());
  return resignal;
}

TDebugBeginEndBlock& TTreeBuilder::Block(const TBody& body) {
  auto& block =
      AddDebugStatement<TDebugBeginEndBlock>(*parent_, nullptr, "BEGIN..END BLOCK", "BEGIN");
  Inside(block, body);
  return block;
}

TDebugWhileDoStatement& TTreeBuilder::While(const std::string& condition, const TBody& body) {
  // The expression gets a leading question mark and the statement text does not: i < 3 becomes ?i
  // < 3 and WHILE i < 3.
  auto& loop = AddDebugStatement<TDebugWhileDoStatement>(*parent_, nullptr, "?" + condition,
                                                         "WHILE " + condition);
  Inside(loop, body);
  return loop;
}

TDebugRepeatUntilStatement& TTreeBuilder::Repeat(const TBody& body, const std::string& until) {
  // The UNTIL condition is stored when the statement is created, before the body runs, although it
  // is the last argument.
  auto& loop =
      AddDebugStatement<TDebugRepeatUntilStatement>(*parent_, nullptr, "?" + until, "REPEAT");
  Inside(loop, body);
  return loop;
}

TDebugLoopStatement& TTreeBuilder::Loop(const TBody& body) {
  auto& loop =
      AddDebugStatement<TDebugLoopStatement>(*parent_, nullptr, "LOOP...END LOOP BLOCK", "LOOP");
  Inside(loop, body);
  return loop;
}

TDebugIfThenStatement& TTreeBuilder::If(
    const std::string& condition, const TBody& then,
    std::initializer_list<std::pair<std::string, TBody>> else_ifs, const TBody& otherwise) {
  auto& statement = AddDebugStatement<TDebugIfThenStatement>(*parent_, nullptr, "?" + condition,
                                                             "IF " + condition);
  // Each list follows the condition it belongs to. With condition a, one ELSEIF b and an ELSE, the
  // conditions are ?a and ?b and three lists are added.
  Inside(statement, [&] { List(then); });
  for (const auto& [else_if, branch] : else_ifs) {
    statement.AddCondition("?" + else_if);
    Inside(statement, [&] { List(branch); });
  }
  // Cleared before the ELSE list is added, and also when there is no ELSE.
  statement.AddingElseIf = false;
  // An empty function means no ELSE at all; an ELSE without statements needs a body that does
  // nothing.
  if (otherwise) Inside(statement, [&] { List(otherwise); });
  return statement;
}

TDebugCaseStatement& TTreeBuilder::Case(const std::string& value,
                                        std::initializer_list<std::pair<std::string, TBody>> whens,
                                        const TBody& otherwise) {
  TDebugCaseStatement* statement = nullptr;
  if (value.empty()) {
    statement =
        &AddDebugStatement<TDebugSearchedCasestatement>(*parent_, nullptr, "SEARCHED_CASE", "CASE");
  } else {
    statement =
        &AddDebugStatement<TDebugSimpleCaseStatement>(*parent_, nullptr, value, "CASE " + value);
  }
  for (const auto& [when, branch] : whens) {
    // A searched WHEN is a condition and gets the same question mark as in If; a simple one is a
    // value and is passed as written. It is registered before its list is added.
    statement->AddWhen(value.empty() ? "?" + when : when);
    Inside(*statement, [&] { List(branch); });
  }
  if (otherwise) {
    // The mode has to change before List runs, since the list joins the statement at that moment.
    statement->AddingMode = TDebugCaseStatement::kAddingElse;
    Inside(*statement, [&] { List(otherwise); });
  }
  return *statement;
}

}  // namespace quelmo::test
