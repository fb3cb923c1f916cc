// The data statements of a MySQL routine: SELECT [INTO], INSERT, UPDATE, DELETE, REPLACE, CALL,
// cursors, transactions, GET DIAGNOSTICS, and the statements passed to the server as they stand.
#pragma once

#include <cstddef>

#include "debugger/mysql/parser/routine_parser.h"

namespace quelmo {

class TDebugDMLStatement;

class TMySQLDataStatementForms : public IDataStatementForms {
 public:
  bool ParseDataStatement(TMySQLRoutineParser& parser, TDebugMultiStatement& parent) override;

 private:
  void ParseSelect(TMySQLRoutineParser& parser, TDebugMultiStatement& parent, std::size_t end);
  void ParseCall(TMySQLRoutineParser& parser, TDebugMultiStatement& parent, std::size_t end);
  void ParseCursorStatement(TMySQLRoutineParser& parser, TDebugMultiStatement& parent,
                            std::size_t end);
  void ParseGetDiagnostics(TMySQLRoutineParser& parser, TDebugMultiStatement& parent,
                           std::size_t end);
  // SHOW WARNINGS/ERRORS, answered from the routine's area.
  void AddShowDiagnostics(TMySQLRoutineParser& parser, TDebugMultiStatement& parent,
                          std::size_t end);
  // COMMIT or ROLLBACK, AND CHAIN or not.
  void AddTransactionEnd(TMySQLRoutineParser& parser, TDebugMultiStatement& parent,
                         std::size_t end);
  // EXECUTE IMMEDIATE, PREPARE, EXECUTE and DEALLOCATE PREPARE: read when they run.
  void AddDynamicStatement(TMySQLRoutineParser& parser, TDebugMultiStatement& parent,
                           std::size_t end);
  // Tokens [start, end) sent as they stand, references marked from `from` on.
  void AddServerStatement(TMySQLRoutineParser& parser, TDebugMultiStatement& parent,
                          std::size_t end, std::size_t from, bool commits);
  // Targets "a, @b, c" from the index up to the first token that is not one; the index ends
  // after the list.
  std::vector<std::string> ReadTargets(TMySQLRoutineParser& parser, TDebugMultiStatement& scope,
                                       std::size_t end);
};

// Gives a statement sent as written its text and the references the parser found in it.
void SetStatementText(TMySQLRoutineParser& parser, TDebugDMLStatement& statement, TParsedText text);

}  // namespace quelmo
