// The statements that read and change data: DML and SELECT sent as they stand, SELECT INTO,
// and cursors. Each sends its text once, variables written in as values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/savepoint.h"
#include "db/sql_value.h"
#include "debugger/debug_plan_statement.h"
#include "debugger/debug_routines.h"
#include "debugger/interpreted_statement.h"
#include "debugger/procedural_statements.h"

namespace quelmo {

struct TCursorInfo;
struct TDebugResultSet;

// Stores values into targets as the server does: locals with their types, one by one (a
// failing store leaves the earlier ones stored), @user variables on the server.
void StoreIntoTargets(TDebugProcedure& root, const std::vector<std::string>& targets,
                      const std::vector<TSqlValue>& values, TDebugStoreKind kind);

// The targets a statement stores into (INTO, FETCH INTO): local names or @user variables.
class IOutputParamsStatement {
 public:
  virtual ~IOutputParamsStatement() = default;
  virtual const std::vector<std::string>& GetOutputParams() const = 0;
};

// A statement sent to the server: what it sent last, for the user to see.
class IDebugExecutedStatement {
 public:
  virtual ~IDebugExecutedStatement() = default;
  virtual const std::string& GetExecutedSQL() const = 0;
};

// The statement as the routine's text has it, for the user: no variable written in as a value,
// a SELECT's INTO clause included.
std::string WrittenStatementText(const TDebugStatement& statement);

// INSERT, UPDATE, DELETE, a SELECT without INTO, and any other statement passed through. Its
// result sets go to the caller in order; ROW_COUNT() is its changed rows, -1 after rows.
class TDebugDMLStatement : public TDebugRowCountStatement,
                           public IDebugExecutedStatement,
                           public IDebugPlanStatement {
 public:
  using TDebugRowCountStatement::TDebugRowCountStatement;
  void Execute() override;
  const std::string& GetExecutedSQL() const override { return executed_sql_; }
  // Plans: debug_plan_statement.cpp.
  int GetLine() const override { return TDebugStatement::GetLine(); }
  const std::string& GetText() const override { return Text; }
  std::string GetPlan() override;
  std::string GetExecutedPlan() override;
  TDebugStatementType GetStatementType() const;

  // The variable references the parser found in Text; without them names are looked up when
  // the statement runs.
  std::optional<std::vector<TVariableReference>> References;

 protected:
  // Text with the variables written in, for the statement about to run.
  std::string PrepareSql();
  std::string executed_sql_;
};

// SELECT ... INTO targets: Text is the SELECT without its INTO clause.
class TDebugSelectIntoDMLStatement : public TDebugDMLStatement, public IOutputParamsStatement {
 public:
  TDebugSelectIntoDMLStatement(const TSourceInfo* source_info, std::string text,
                               std::vector<std::string> targets);
  void Execute() override;
  const std::vector<std::string>& GetOutputParams() const override { return Targets; }
  std::vector<std::string> Targets;
  // Where the INTO clause stood in Text, when known: the server may then run it as written.
  std::optional<std::size_t> IntoAt;
  // The whole statement as written, INTO clause included; empty when not known.
  std::string WrittenText;

 protected:
  // The one row arrived: its values go to the targets.
  virtual void AfterOpen(const TDebugResultSet& result);
};

// CALL name(arguments). A local variable at an OUT or INOUT position goes as a parameter and
// gets the value the server hands back, stored with the local's type; every other argument is
// written as a value (user variables as written), for the server to convert and check.
class TDebugExecuteProcedureStatement : public TDebugProceduralStatement,
                                        public IDebugExecutedStatement {
 public:
  TDebugExecuteProcedureStatement(const TSourceInfo* source_info, std::string procedure,
                                  std::vector<std::string> arguments,
                                  std::vector<TDebugVariableKind> modes);
  void Execute() override;
  const std::string& GetExecutedSQL() const override { return executed_sql_; }

  // The callee's parameter kinds in order; where unknown an argument is written as a value.
  std::vector<TDebugVariableKind> ArgumentModes;

 private:
  std::string executed_sql_;
};

// The statements on a declared cursor (Expression is its name). They leave ROW_COUNT() alone.
class TDebugCursorStatement : public TDebugSingleStatement {
 public:
  using TDebugSingleStatement::TDebugSingleStatement;

 protected:
  // The cursor declared in the blocks around; the server's 1324 when there is none.
  TCursorInfo& Cursor();
  // FETCH or CLOSE of a cursor that is not open: the server's 1326, and a message when no OPEN
  // of it ran at all.
  void RefuseClosed(const TCursorInfo& cursor);
};

class TDebugCursorOpenStatement : public TDebugCursorStatement {
 public:
  using TDebugCursorStatement::TDebugCursorStatement;
  void Execute() override;
};

class TDebugCursorFetchStatement : public TDebugCursorStatement, public IOutputParamsStatement {
 public:
  TDebugCursorFetchStatement(const TSourceInfo* source_info, std::string cursor,
                             std::vector<std::string> targets);
  void Execute() override;
  const std::vector<std::string>& GetOutputParams() const override { return Targets; }
  std::vector<std::string> Targets;
  // Where the INTO clause stood in Text, when known: the server may then run it as written.
  std::optional<std::size_t> IntoAt;
};

class TDebugCursorCloseStatement : public TDebugCursorStatement {
 public:
  using TDebugCursorStatement::TDebugCursorStatement;
  void Execute() override;
};

}  // namespace quelmo

namespace quelmo {

// START TRANSACTION, COMMIT and ROLLBACK act on the routine's savepoint in the debugging
// transaction: nothing becomes permanent before the user commits, yet a ROLLBACK undoes what
// the routine did since its start or its last START TRANSACTION, as it does natively. After
// COMMIT or ROLLBACK a session in autocommit commits each statement, so a ROLLBACK there undoes
// nothing; with autocommit off the next transaction starts at once.
class TDebugTransBaseStatement : public TDebugSingleStatement {
 public:
  using TDebugSingleStatement::TDebugSingleStatement;
  void Execute() override;
  virtual std::string GetMessageText() const = 0;

 protected:
  // What the statement does to the routine's transaction.
  virtual void Act(TDebugProcedure& root) = 0;
};

class TDebugTransStartStatement : public TDebugTransBaseStatement {
 public:
  using TDebugTransBaseStatement::TDebugTransBaseStatement;
  std::string GetMessageText() const override;
  // START TRANSACTION READ ONLY
  bool ReadOnly = false;

 protected:
  void Act(TDebugProcedure& root) override;
};

class TDebugTransCommitStatement : public TDebugTransBaseStatement {
 public:
  using TDebugTransBaseStatement::TDebugTransBaseStatement;
  std::string GetMessageText() const override;

 protected:
  void Act(TDebugProcedure& root) override;
};

class TDebugTransRollbackStatement : public TDebugTransBaseStatement {
 public:
  using TDebugTransBaseStatement::TDebugTransBaseStatement;
  std::string GetMessageText() const override;

 protected:
  void Act(TDebugProcedure& root) override;
};

// The savepoint a routine's transaction statements act on, sent as the routine's own data
// statements.
TSavepoint RoutineSavepoint(TDebugProcedure& root);
// The routine starts a transaction of its own: its ROLLBACK goes back to here.
void StartRoutineTransaction(TDebugProcedure& root);
// The routine's transaction was committed or rolled back: with autocommit on, what follows
// commits statement by statement; with it off, it forms the next transaction.
void RoutineTransactionEnded(TDebugProcedure& root);
// Whether the tree holds a transaction statement, so the run needs the savepoint; with
// `or_calls`, also a call, whose traced callee may hold one.
bool HasTransactionStatements(TInterpretedDebugStatement* root, bool or_calls = false);

}  // namespace quelmo
