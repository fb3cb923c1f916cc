// Statement trees built in code, as the routine parser would build them.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "debugger/begin_end_block.h"
#include "debugger/conditional_statements.h"
#include "debugger/data_statements.h"
#include "debugger/flow_statements.h"
#include "debugger/loop_statements.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_get_diagnostics.h"

namespace quelmo::test {

class TTreeBuilder {
 public:
  using TBody = std::function<void()>;

  explicit TTreeBuilder(TDebugProcedureMySQL& root) : root_(root), parent_(&root) {}

  TDebugProcedureMySQL& Root() { return root_; }

  // DECLARE name type [DEFAULT text] in the innermost block.
  TDebugVariable& Declare(const std::string& name, const std::string& type,
                          const std::string& default_text = "");
  void Condition(const std::string& name, const std::string& value);
  // DECLARE action HANDLER FOR conditions (numbers, "SQLSTATE 'xxxxx'", SQLEXCEPTION,
  // SQLWARNING, NOT FOUND, or declared names) body.
  TDebugExceptionHandler& Handler(const std::string& action,
                                  std::initializer_list<std::string> conditions, const TBody& body);

  TDebugAssignmentStatement& Set(const std::string& name, const std::string& expression);
  TDebugDMLStatement& Sql(const std::string& text);
  // SELECT ... INTO targets, the SELECT written without its INTO clause.
  TDebugSelectIntoDMLStatement& SelectInto(const std::string& select,
                                           std::vector<std::string> targets);
  // CALL procedure(arguments), the callee's parameter kinds given.
  void Call(const std::string& procedure, std::vector<std::string> arguments,
            std::vector<TDebugVariableKind> modes);
  // SET target = function(arguments), a call the debugger can trace into.
  void FunctionCall(const std::string& target, const std::string& function,
                    std::vector<std::string> arguments);
  // DECLARE name CURSOR FOR select in the innermost block.
  void Cursor(const std::string& name, const std::string& select);
  void Open(const std::string& cursor);
  void Fetch(const std::string& cursor, std::vector<std::string> targets);
  void Close(const std::string& cursor);
  // GET DIAGNOSTICS [CONDITION number] target = ITEM, ...
  void GetDiagnostics(int condition_number,
                      std::initializer_list<std::pair<std::string, std::string>> targets_items);
  // "START TRANSACTION", "COMMIT" or "ROLLBACK".
  void Transaction(const std::string& statement);
  TDebugReturnStatement& Return(const std::string& expression);
  void Label(const std::string& name);
  void Leave(const std::string& label);
  void Iterate(const std::string& label);
  TDebugRaiseExceptionStatement& Signal(
      const std::string& condition,
      std::initializer_list<std::pair<std::string, std::string>> items = {});
  TMySQLDebugReraiseExceptionStatement& Resignal(
      const std::string& condition = "",
      std::initializer_list<std::pair<std::string, std::string>> items = {});

  TDebugBeginEndBlock& Block(const TBody& body);
  TDebugWhileDoStatement& While(const std::string& condition, const TBody& body);
  TDebugRepeatUntilStatement& Repeat(const TBody& body, const std::string& until);
  TDebugLoopStatement& Loop(const TBody& body);
  // IF condition THEN then [ELSEIF c THEN b]... [ELSE otherwise] END IF
  TDebugIfThenStatement& If(const std::string& condition, const TBody& then,
                            std::initializer_list<std::pair<std::string, TBody>> else_ifs = {},
                            const TBody& otherwise = nullptr);
  // CASE [value] WHEN w THEN b ... [ELSE otherwise] END CASE; an empty value: searched CASE.
  TDebugCaseStatement& Case(const std::string& value,
                            std::initializer_list<std::pair<std::string, TBody>> whens,
                            const TBody& otherwise = nullptr);

 private:
  // Runs body with the statement as the parent of what it adds.
  void Inside(TDebugMultiStatement& parent, const TBody& body);
  // A statement list under the parent holding what body adds.
  void List(const TBody& body);
  TDebugBeginEndBlock& InnermostBlock();

  TDebugProcedureMySQL& root_;
  TDebugMultiStatement* parent_;
};

}  // namespace quelmo::test
