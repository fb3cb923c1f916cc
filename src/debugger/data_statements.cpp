/*
 * Runs the routine's statements that work on data or transactions: DML, CALL, SELECT INTO,
 * cursors, and START TRANSACTION, COMMIT and ROLLBACK. An Execute method builds the SQL, sends it
 * through the root procedure and brings back counts, result sets and variable values. OPEN, FETCH
 * and CLOSE share a TCursorInfo, whose rows are held either here or in a table on the server.
 * Transaction statements are imitated with one savepoint and the flags in the root's Session.
 */
#include "debugger/data_statements.h"

#include <utility>

#include "db/connection.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "debugger/debug_records.h"
#include "debugger/debug_routines.h"
#include "debugger/result_column_names.h"
#include "foundation/ascii_text.h"

namespace quelmo {

namespace {

const char* const kNoData = "No data - zero rows fetched, selected, or processed";
const char* const kNoRowsReturned = "No rows returned.";

// What the Messages panel shows of an OPEN that ran.
void CursorOpened(TDebugProcedure& root, TDebugStatement* open, const TCursorInfo& cursor) {
  root.DoMessage(open, "Cursor-select",
                 "Cursor opened: " + std::string(TrimBlanks(cursor.SelectText)));
  if (cursor.RowCount() == 0) {
    root.DoMessage(open, "Warning", "No rows returned for cursor \"" + cursor.Name + "\".");
  }
}

// Runs a data statement of the routine (`text`, sent as `sql`) with `run`, and follows the
// server's row counter: what the statement counted, also when it failed once it began.
template <class Run>
TDebugStatementResult RunCounting(TDebugProcedure& root, std::string_view text,
                                  const std::string& sql, Run run) {
  TDebugStatementResult result;
  try {
    result = run(sql);
  } catch (const EDebuggerServerRuntimeError& error) {
    // An error raised before evaluation does not touch the counter, while a later one counts as 0
    // rows. Either way the error goes on to the caller.
    if (!root.FailsBeforeEvaluation(error)) root.CountRows(text, 0, sql);
    throw;
  }
  // A SELECT that returns 3 rows counts 3; an UPDATE without a result set counts its affected
  // rows.
  root.CountRows(text,
                 result.ResultSets.empty()
                     ? result.AffectedRows
                     : static_cast<std::int64_t>(result.ResultSets.front().Rows.size()),
                 sql);
  return result;
}

}  // namespace

// There must be a value for each target; the callers in this file compare column and target counts
// first. Assignment runs left to right, so if the second target fails, the first keeps its new
// value.
void StoreIntoTargets(TDebugProcedure& root, const std::vector<std::string>& targets,
                      const std::vector<TSqlValue>& values, TDebugStoreKind kind) {
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const std::string& target = targets[i];
    if (target.starts_with('@')) {
      // User variables are assigned from a SQL literal, whereas declared variables below are
      // converted under the routine's SQL mode.
      root.AssignUserVariable(target, root.GetConnection().ValueLiteral(values[i]));
      continue;
    }
    TDebugVariable* variable = root.FindVariable(target);
    if (variable == nullptr) throw EDebuggerInternalError("Undeclared variable: " + target);
    AssignDebugVariable(root, *variable, values[i], root.GetSqlMode(), kind);
  }
}

// Only two statement kinds keep a separate WrittenText; when it is empty, or for other kinds, Text
// is used.
std::string WrittenStatementText(const TDebugStatement& statement) {
  const std::string* written = nullptr;
  if (const auto* select = dynamic_cast<const TDebugSelectIntoDMLStatement*>(&statement))
    written = &select->WrittenText;
  else if (const auto* call = dynamic_cast<const TDebugFunctionCallStatement*>(&statement))
    written = &call->WrittenText;
  return std::string(
      TrimBlanks(written != nullptr && !written->empty() ? *written : statement.Text));
}

// The rewrite needs the References found in the text; without them the text goes through the plain
// PrepareText.
std::string TDebugDMLStatement::PrepareSql() {
  TDebugProcedure& root = Root();
  root.BeginTableStatement(Text);
  if (!References) return root.PrepareText(Text);
  return TDebugRoutines::GetRoutinesClass().RewriteStatement(root, Text, *References);
}

void TDebugDMLStatement::Execute() {
  TDebugProcedure& root = Root();
  executed_sql_ = PrepareSql();
  TDebugStatementResult result =
      RunCounting(root, Text, executed_sql_,
                  [&root](const std::string& sql) { return root.RunResultStatement(sql); });
  // The SQL that ran may be a rewritten form, so the columns of a single SELECT result are named
  // from the routine's own text.
  if (References && result.ResultSets.size() == 1 &&
      GetStatementType() == TDebugStatementType::Select) {
    NameColumnsAsWritten(Text, *References, result.ResultSets[0]);
  }
  // ROW_COUNT() in MySQL is -1 after a statement that returns a result set.
  RowCount = result.ResultSets.empty() ? result.AffectedRows : -1;
  if (!result.ResultSets.empty()) root.AfterRowsSelected();
  for (const TDebugResultSet& set : result.ResultSets) root.DoOutputResults(set);
}

TDebugExecuteProcedureStatement::TDebugExecuteProcedureStatement(
    const TSourceInfo* source_info, std::string procedure, std::vector<std::string> arguments,
    std::vector<TDebugVariableKind> modes)
    : TDebugProceduralStatement(source_info, procedure, "CALL " + procedure, std::move(arguments)),
      ArgumentModes(std::move(modes)) {}

// Builds the CALL with a placeholder for each OUT or INOUT argument that is a variable, and with
// prepared text for the others. For p(IN 1, OUT x) the SQL is CALL p(1, ?) when the text 1 is left
// as it is, with one NULL parameter and x as the only output.
void TDebugExecuteProcedureStatement::Execute() {
  TDebugProcedure& root = Root();
  std::string sql = "CALL " + Expression + "(";
  std::vector<TSqlValue> params;
  std::vector<TDebugVariable*> outputs;
  for (std::size_t i = 0; i < InputExpressions.size(); ++i) {
    if (i > 0) sql += ", ";
    // Arguments beyond the end of the mode list are treated as IN.
    const TDebugVariableKind mode =
        i < ArgumentModes.size() ? ArgumentModes[i] : TDebugVariableKind::In;
    TDebugVariable* variable = nullptr;
    if (mode == TDebugVariableKind::Out || mode == TDebugVariableKind::InOut) {
      variable = ArgumentVariable(root, i);
    }
    if (variable == nullptr) {
      sql += root.PrepareText(InputExpressions[i]);
      continue;
    }
    sql += "?";
    // An OUT parameter starts as NULL inside a MySQL procedure, so the variable's old value is not
    // sent; INOUT sends it.
    params.push_back(mode == TDebugVariableKind::Out ? TSqlValue::Null() : variable->Value);
    outputs.push_back(variable);
  }
  sql += ")";
  executed_sql_ = sql;
  std::vector<TSqlValue> out_values;
  const TDebugStatementResult result = root.RunCall(sql, params, out_values);
  root.ServerRanRoutine(Expression, TXNR_ObjectType::Procedure);
  // The callee's last statement's counts: ROW_COUNT() and FOUND_ROWS().
  RowCount = result.AffectedRows;
  root.AfterRowsSelected();
  for (const TDebugResultSet& set : result.ResultSets) root.DoOutputResults(set);
  // Position i counts placeholders, not arguments: in p(1, x) with x as OUT, outputs[0] is x. The
  // two lists must therefore be filled in the same order.
  for (std::size_t i = 0; i < outputs.size() && i < out_values.size(); ++i) {
    AssignDebugVariable(root, *outputs[i], out_values[i], root.GetSqlMode());
  }
}

TDebugSelectIntoDMLStatement::TDebugSelectIntoDMLStatement(const TSourceInfo* source_info,
                                                           std::string text,
                                                           std::vector<std::string> targets)
    : TDebugDMLStatement(source_info, "", std::move(text)), Targets(std::move(targets)) {}

// Tries SelectIntoByServer first when the references and the place of INTO are known. If that
// gives no counts, the SELECT is run for its rows and the values are stored from here.
void TDebugSelectIntoDMLStatement::Execute() {
  TDebugProcedure& root = Root();
  if (References && IntoAt) {
    std::vector<TDebugVariable*> targets;
    for (const std::string& name : Targets) targets.push_back(root.FindVariable(name));
    if (const auto counts =
            root.SelectIntoByServer(Text, *IntoAt, *References, targets, executed_sql_)) {
      RowCount = counts->RowCount;
      root.AfterRowsSelected(counts->FoundRows);
      if (RowCount == 0) root.DoMessage(this, "Warning", kNoRowsReturned);
      return;
    }
  }
  executed_sql_ = PrepareSql();
  TDebugStatementResult result =
      RunCounting(root, Text, executed_sql_,
                  [&root](const std::string& sql) { return root.RunDataStatement(sql); });
  if (result.ResultSets.size() != 1) {
    throw EDebuggerInternalError("SELECT INTO without its one result set");
  }
  root.AfterRowsSelected();
  const TDebugResultSet& set = result.ResultSets[0];
  // This comes before the test for rows, so a wrong number of targets is an error even when the
  // SELECT finds nothing.
  if (set.ColumnNames.size() != Targets.size()) {
    throw EDebuggerServerRuntimeError(
        1222, "21000", "The used SELECT statements have a different number of columns");
  }
  if (set.Rows.empty()) {
    root.DoMessage(this, "Warning", kNoRowsReturned);
    // With no row the targets keep their values, and the routine gets condition 1329 with SQLSTATE
    // 02000, which a NOT FOUND handler catches.
    RaiseWarning(1329, "02000", kNoData);
    return;
  }
  AfterOpen(set);
}

void TDebugSelectIntoDMLStatement::AfterOpen(const TDebugResultSet& result) {
  // The first row is stored before the row count is checked. With two rows the targets hold the
  // first row's values and RowCount is 1 when error 1172 is thrown.
  StoreIntoTargets(Root(), Targets, result.Rows[0], TDebugStoreKind::RowValue);
  RowCount = 1;
  if (result.Rows.size() > 1) {
    throw EDebuggerServerRuntimeError(1172, "42000", "Result consisted of more than one row");
  }
}

// Both cases end in error 1326; a cursor that was never opened gets an extra message, one that was
// opened and closed does not.
void TDebugCursorStatement::RefuseClosed(const TCursorInfo& cursor) {
  if (cursor.IsOpen) return;
  if (!cursor.Opened) {
    Root().DoMessage(this, "Warning", "Cursor \"" + cursor.Name + "\" has never been opened.");
  }
  throw EDebuggerServerRuntimeError(1326, "24000", "Cursor is not open");
}

// The search goes outward from the statement's parent, so a cursor of an inner block hides one of
// the same name further out.
TCursorInfo& TDebugCursorStatement::Cursor() {
  for (TInterpretedDebugStatement* around = Parent; around != nullptr; around = around->Parent) {
    auto* block = dynamic_cast<TDebugBeginEndBlock*>(around);
    if (block == nullptr) continue;
    if (TCursorInfo* cursor = block->FindCursor(Expression)) return *cursor;
  }
  throw EDebuggerServerRuntimeError(1324, "42000", "Undefined CURSOR: " + Expression);
}

void TDebugCursorOpenStatement::Execute() {
  TCursorInfo& cursor = Cursor();
  if (cursor.IsOpen) throw EDebuggerServerRuntimeError(1325, "24000", "Cursor is already open");
  TDebugProcedure& root = Root();
  cursor.Position = 0;
  // Opened records the attempt and is set before the SELECT runs; IsOpen follows only on success.
  // If the SELECT fails, a later FETCH is refused, but without the "never been opened" message.
  cursor.Opened = true;
  // When the root opens the cursor on the server, no rows are loaded here. Otherwise the whole
  // result is read into cursor.Rows below.
  if (root.OpenCursorOnServer(cursor)) {
    cursor.IsOpen = true;
    CursorOpened(root, this, cursor);
    return;
  }
  const std::string sql = cursor.References ? TDebugRoutines::GetRoutinesClass().RewriteStatement(
                                                  root, cursor.SelectText, *cursor.References)
                                            : root.PrepareText(cursor.SelectText);
  root.BeginTableStatement(cursor.SelectText);
  TDebugStatementResult result =
      RunCounting(root, cursor.SelectText, sql,
                  [&root](const std::string& sent) { return root.RunDataStatement(sent); });
  if (result.ResultSets.size() != 1) {
    throw EDebuggerInternalError("A cursor's SELECT without its one result set");
  }
  root.AfterRowsSelected();
  cursor.ColumnCount = result.ResultSets[0].ColumnNames.size();
  cursor.Rows = std::move(result.ResultSets[0].Rows);
  cursor.Position = 0;
  cursor.IsOpen = true;
  CursorOpened(root, this, cursor);
}

TDebugCursorFetchStatement::TDebugCursorFetchStatement(const TSourceInfo* source_info,
                                                       std::string cursor,
                                                       std::vector<std::string> targets)
    : TDebugCursorStatement(source_info, cursor, "FETCH " + cursor), Targets(std::move(targets)) {}

void TDebugCursorFetchStatement::Execute() {
  TCursorInfo& cursor = Cursor();
  RefuseClosed(cursor);
  // The order of the checks decides which error appears: closed cursor, then wrong number of
  // targets, then end of rows. A wrong target count is thus reported even after the last row.
  if (cursor.ColumnCount != Targets.size()) {
    throw EDebuggerServerRuntimeError(1328, "HY000", "Incorrect number of FETCH variables");
  }
  // With 2 rows, the third FETCH finds Position at 2 and raises 1329, whose SQLSTATE 02000 is what
  // a NOT FOUND handler waits for.
  if (cursor.Position >= cursor.RowCount()) {
    throw EDebuggerServerRuntimeError(1329, "02000", kNoData);
  }
  TDebugProcedure& root = Root();
  // The position moves on before the values are stored, so a row whose assignment fails is used up
  // and the next FETCH reads the one after it.
  const std::size_t row = cursor.Position++;
  if (cursor.Table.empty()) {
    StoreIntoTargets(root, Targets, cursor.Rows[row], TDebugStoreKind::Fetched);
    return;
  }
  std::vector<TDebugVariable*> targets;
  for (const std::string& name : Targets) targets.push_back(root.FindVariable(name));
  std::vector<TSqlValue> values;
  // On false the row's values are in `values` and are still to be stored here; on true there is
  // nothing left to assign.
  if (!root.FetchCursorOnServer(cursor, row, targets, values)) {
    StoreIntoTargets(root, Targets, values, TDebugStoreKind::Fetched);
  }
}

void TDebugCursorCloseStatement::Execute() {
  TCursorInfo& cursor = Cursor();
  RefuseClosed(cursor);
  cursor.Close();
}

}  // namespace quelmo

namespace quelmo {

// The message follows the action, so a transaction statement that fails shows none.
void TDebugTransBaseStatement::Execute() {
  TDebugProcedure& root = Root();
  Act(root);
  root.DoMessage(this, "Transaction", GetMessageText());
}

// Each call builds a new object, and setting and rolling back meet at the same savepoint through
// the Routine scope. The object refers to root, so it must not outlive it.
TSavepoint RoutineSavepoint(TDebugProcedure& root) {
  return TSavepoint(TSavepointScope::Routine,
                    [&root](const std::string& sql) { root.RunDataStatement(sql); });
}

// InTransaction is set only once the savepoint exists, because rollback relies on the flag to know
// that there is one to return to.
void StartRoutineTransaction(TDebugProcedure& root) {
  RoutineSavepoint(root).Set();
  root.Session.InTransaction = true;
}

// With autocommit off, a COMMIT clears both flags, then sets a new savepoint and turns
// InTransaction on again, while ReadOnly stays false.
void RoutineTransactionEnded(TDebugProcedure& root) {
  root.Session.InTransaction = false;
  root.Session.ReadOnly = false;
  // With autocommit off the next statement opens a new transaction at once.
  if (!root.Session.Autocommit) StartRoutineTransaction(root);
}

// Inside an open transaction this sets the savepoint anew, so a later ROLLBACK no longer undoes
// the earlier changes, as with MySQL's implicit commit. ReadOnly is assigned for both kinds of
// start, so an old value does not linger.
void TDebugTransStartStatement::Act(TDebugProcedure& root) {
  StartRoutineTransaction(root);
  root.Session.ReadOnly = ReadOnly;
}

// Only the savepoint and the flags change here; no COMMIT is issued by this code.
void TDebugTransCommitStatement::Act(TDebugProcedure& root) {
  RoutineTransactionEnded(root);
}

// The rollback has to come first: with autocommit off, RoutineTransactionEnded sets a new
// savepoint, and rolling back to that would undo nothing. Without an open transaction there is no
// savepoint to return to, so only the state is reset.
void TDebugTransRollbackStatement::Act(TDebugProcedure& root) {
  if (root.Session.InTransaction) {
    RoutineSavepoint(root).RollBack();
  }
  RoutineTransactionEnded(root);
}

std::string TDebugTransStartStatement::GetMessageText() const {
  return "Transaction started - during actual execution, this is a new transaction.";
}

std::string TDebugTransCommitStatement::GetMessageText() const {
  return "Transaction commit - during actual execution, all changes are being made permanent.";
}

std::string TDebugTransRollbackStatement::GetMessageText() const {
  return "Transaction rollback - during actual execution, all changes are undone.";
}

// Looks at the flattened tree, so nested statements count too. With or_calls, any procedural call
// counts as well, whatever the called routine does, since its body is not examined here.
bool HasTransactionStatements(TInterpretedDebugStatement* root, bool or_calls) {
  for (TInterpretedDebugStatement* statement : FlattenStatements(root)) {
    if (dynamic_cast<TDebugTransBaseStatement*>(statement) != nullptr) return true;
    if (or_calls && dynamic_cast<TDebugProceduralStatement*>(statement) != nullptr) return true;
  }
  return false;
}

}  // namespace quelmo
