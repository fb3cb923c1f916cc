/*
 * Gives a trigger's OLD and NEW rows the values the server would have put there, before the first
 * statement and again when a BEFORE trigger ends. Reset clears a flag, the first Step prepares the
 * rows, and EndRun computes NEW's generated columns once more. Server runtime errors in this work
 * go to HandleException.
 */
#include "debugger/mysql/mysql_debug_trigger.h"

#include "db/mysql/mysql_connection.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_routines.h"
#include "debugger/mysql/mysql_variable_literal.h"
#include "schema/base_object.h"
#include "schema/mysql/mysql_identifier.h"

namespace quelmo {

std::unique_ptr<TDebugProcedure> TDebugTriggerMySQL::CreateInstance() const {
  return std::make_unique<TDebugTriggerMySQL>();
}

void TDebugTriggerMySQL::CloneHook(TDebugProcedure& clone) const {
  TDebugProcedureMySQL::CloneHook(clone);
  if (auto* trigger = dynamic_cast<TDebugTriggerMySQL*>(&clone)) CopyTriggerTo(*trigger);
}

void TDebugTriggerMySQL::TakeTreeFrom(TDebugProcedure& kept) {
  ReplaceRowRecords([&] { TDebugProcedureMySQL::TakeTreeFrom(kept); });
}

void TDebugTriggerMySQL::Reset() {
  TDebugProcedureMySQL::Reset();
  row_prepared_ = false;
}

TInterpretedDebugStatement* TDebugTriggerMySQL::Step() {
  if (!row_prepared_) {
    // Set before the work, so that an error in PrepareRow does not make the next Step prepare the
    // rows again.
    row_prepared_ = true;
    try {
      PrepareRow();
    } catch (const EDebuggerServerRuntimeError& error) {
      // What the handler returns takes the place of the trigger's first statement.
      return HandleException(error, this);
    }
  }
  return TDebugProcedureMySQL::Step();
}

void TDebugTriggerMySQL::EndRun() {
  // A BEFORE trigger may have assigned to NEW, which leaves its generated columns out of date.
  // After an error there is no row to complete.
  if (!HasException() && IsBefore() && HasNewRow()) {
    try {
      ComputeGeneratedColumns(true);
    } catch (const EDebuggerServerRuntimeError& error) {
      HandleException(error, this);
    }
  }
  TDebugProcedureMySQL::EndRun();
}

void TDebugTriggerMySQL::PrepareRow() {
  if (HasNewRow() && IsBefore() && Event == kTriggerInsert) {
    // The server numbers the row after its BEFORE triggers: until then the column is 0.
    for (TDebugRowColumn& column : Columns) {
      // Only a NULL is replaced: an id of 7 given with the row stays 7. This comes before the
      // generated columns, whose derived row then holds the 0.
      if (column.AutoIncrement && column.New->Value.IsNull()) {
        AssignDebugVariable(*this, *column.New, TSqlValue::FromInt64(0), SqlMode);
      }
    }
  }
  if (HasOldRow()) ComputeGeneratedColumns(false);
  if (HasNewRow()) ComputeGeneratedColumns(true);
}

namespace {

// A message names its column once.
void ReplaceFirst(std::string& text, const std::string& from, const std::string& to) {
  if (const std::size_t at = text.find(from); at != std::string::npos) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string TDebugTriggerMySQL::StoreText(const TDebugVariable& variable, std::string text) const {
  if (!variable.IsRowVariable) return TDebugProcedureMySQL::StoreText(variable, std::move(text));
  // The engine stores into a variable named as the column: the server names the variable
  // without a table (``.``.`c`), the trigger's field with its own.
  const std::string column = XNR_BackquoteName(variable.Name.substr(variable.Name.find('.') + 1));
  const std::string qualified =
      XNR_BackquoteName(SchemaName) + "." + XNR_BackquoteName(TableName) + "." + column;
  ReplaceFirst(text, "``.``." + column, qualified);
  ReplaceFirst(text, "in assignment of " + column, "in assignment of " + qualified);
  return text;
}

// The server evaluates each expression over a one-row derived table of the plain columns. With a =
// 2, b = 3 and c generated as a + b, it runs SELECT a + b FROM (SELECT 2 AS `a`, 3 AS `b`) AS r
// and stores 5 in c.
void TDebugTriggerMySQL::ComputeGeneratedColumns(bool new_row) {
  std::string row;
  bool any = false;
  for (const TDebugRowColumn& column : Columns) {
    const TDebugVariable& variable = new_row ? *column.New : *column.Old;
    any = any || !column.GenerationExpression.empty();
    if (!column.GenerationExpression.empty()) continue;
    row += row.empty() ? "SELECT " : ", ";
    row += MySQLValueLiteral(XNR_AsMySQLConnection(&GetConnection()).LiteralWriter(),
                             variable.Value, variable, EffectiveCollation(variable, *this)) +
           " AS " + QuoteMySQLIdentifier(column.Name);
  }
  if (!any) return;
  // A derived table needs at least one column, even when every column of the row is generated.
  if (row.empty()) row = "SELECT 1";
  for (TDebugRowColumn& column : Columns) {
    if (column.GenerationExpression.empty()) continue;
    TDebugVariable& variable = new_row ? *column.New : *column.Old;
    const TDebugStatementResult result =
        RunDataStatement("SELECT " + column.GenerationExpression + " FROM (" + row + ") AS r");
    AssignDebugVariable(*this, variable, result.ResultSets.at(0).Rows.at(0).at(0), SqlMode);
  }
}

}  // namespace quelmo
