// EXECUTE IMMEDIATE, PREPARE, EXECUTE and DEALLOCATE PREPARE in a routine: the text a statement
// runs is read at run time, before anything is sent, so that a transaction statement in it acts
// as the same statement written in the routine does, and nothing in it ends the debugging
// transaction or changes the connection's character set behind the debugger's back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "debugger/mysql/mysql_server_statement.h"

namespace quelmo {

struct TStatementReading;

class TMyDebugDynamicStatement : public TMyDebugServerStatement {
 public:
  enum class TForm : std::uint8_t { Immediate, Prepare, Execute, Deallocate };

  using TMyDebugServerStatement::TMyDebugServerStatement;
  ~TMyDebugDynamicStatement() override;
  void Execute() override;

  TForm Form = TForm::Immediate;
  // The prepared statement's name (PREPARE, EXECUTE, DEALLOCATE).
  std::string Name;
  // The expression that gives the text (EXECUTE IMMEDIATE, PREPARE), as written.
  std::string TextExpression;
  // The USING expressions, as written.
  std::vector<std::string> Using;

 private:
  // The text EXECUTE IMMEDIATE or PREPARE runs, evaluated as the server will evaluate it (the
  // server allows no subquery or stored function there, so a second evaluation gives the same).
  std::string EvaluatedText();
  // Runs the text as the statement it is, or sends the statement as written.
  void Run(const std::string& text);
  // START TRANSACTION, COMMIT, ROLLBACK or SET autocommit, as the routine's own.
  void ActAsWritten(const TStatementReading& reading);

  // The routine's statement of that kind, last run in place of this one.
  std::unique_ptr<TInterpretedDebugStatement> acted_;
};

}  // namespace quelmo
