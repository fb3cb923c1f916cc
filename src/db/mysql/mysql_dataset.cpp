/*
 * Runs a query through command_ and serves its rows from memory. Open and Execute pass the outcome
 * to TakeResult, which keeps one result set in result_; the navigation methods then only move row_
 * and eof_ over it, and the field getters read the cell at row_. Prepared columns stand in for the
 * result's columns while nothing is open. Cursor mode uses the same buffer but bars backward moves
 * and scroll events.
 */
#include "db/mysql/mysql_dataset.h"

#include "db/db_errors.h"
#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_field_types.h"
#include "db/mysql/mysql_plan.h"
#include "db/mysql/mysql_transaction.h"
#include "db/mysql/mysql_value_conversion.h"
#include "db/sql_number_text.h"
#include "foundation/ascii_text.h"

namespace quelmo {

using quelmo::mysql::TMySQLColumn;
using quelmo::mysql::TMySQLCommand;

TXNR_MySQLDataset::~TXNR_MySQLDataset() {
  NotifyDestroying();
}

// Switching cursor mode off again leaves read_only_ set.
void TXNR_MySQLDataset::SetCursorMode(bool value) {
  cursor_mode_ = value;
  if (value) read_only_ = true;
}

TXNR_StatementKind TXNR_MySQLDataset::GetStatementKind() const {
  return XNR_StatementKindFromText(GetSQLText(), true);
}

// Reports ftString for an untyped parameter but leaves the stored type unknown, so the first value
// assigned can still decide it.
TFieldType TXNR_MySQLDataset::GetParamDataType(int index) const {
  const TFieldType type = command_.Param(index).data_type;
  return type == ftUnknown ? ftString : type;
}

// The open rows were fetched with the old value, so the setters that call this drop them before
// storing a new one.
void TXNR_MySQLDataset::CloseForParamChange() {
  if (active_) Close();
}

void TXNR_MySQLDataset::SetParamValue(int index, const TSqlValue& value) {
  CloseForParamChange();
  TMySQLCommand::AssignValue(command_.Param(index), value);
}

void TXNR_MySQLDataset::SetParamValueByName(std::string_view name, const TSqlValue& value) {
  CloseForParamChange();
  TMySQLCommand::AssignValue(command_.ParamByName(name), value);
}

void TXNR_MySQLDataset::SetParamAsInt64(int index, std::int64_t value) {
  TMySQLCommand::AssignValue(command_.Param(index), TSqlValue::FromInt64(value));
}

void TXNR_MySQLDataset::LoadParamFromStream(std::string_view name, std::istream& stream) {
  auto& param = command_.ParamByName(name);
  TMySQLCommand::LoadFromStream(param, stream,
                                param.data_type == ftUnknown ? ftBlob : param.data_type);
}

// Keeps the first result set that has columns and counts the others. For outcomes with 0, 2 and 1
// columns, the second becomes result_ and result_set_count_ is 2. If none has columns the dataset
// ends up inactive, with eof_ set.
void TXNR_MySQLDataset::TakeResult(quelmo::mysql::TMySQLOutcome outcome) {
  result_ = {};
  active_ = false;
  result_set_count_ = 0;
  for (auto& set : outcome.results) {
    if (set.columns.empty()) continue;
    if (result_set_count_++ > 0) continue;
    result_ = std::move(set);
    active_ = true;
  }
  row_ = 0;
  eof_ = result_.rows.empty();
}

void TXNR_MySQLDataset::Open(bool flag) {
  if (active_) return;  // as a dataset does: opening an open one changes nothing
  XNR_CheckTransactionSession(GetTransaction());
  TakeResult(command_.Execute());
  // A statement without a result still counts as open, with no fields and no rows.
  active_ = true;
  TXNR_Dataset::Open(flag);
}

// prepared_columns_ survives, so a prepared dataset can still describe its fields after closing.
void TXNR_MySQLDataset::Close() {
  TXNR_Dataset::Close();
  active_ = false;
  result_set_count_ = 0;
  eof_ = true;
  row_ = 0;
  result_ = {};
}

// Unlike Open, this leaves the dataset inactive when the statement returns no result set, and it
// replaces an open result instead of returning early.
void TXNR_MySQLDataset::Execute() {
  XNR_CheckTransactionSession(GetTransaction());
  TXNR_Dataset::Execute();
  if (active_) Close();
  TakeResult(command_.Execute());
  // The text may itself have been a COMMIT or the like, so the connection's transactions are told
  // to signal a change.
  if (connection_) connection_->NotifyTransactionsChanged();
}

void TXNR_MySQLDataset::Prepare() {
  prepared_columns_.clear();
  const TXNR_StatementKind kind = GetStatementKind();
  // The range test relies on the order of the enum: kinds from skDDL to skRollback are only marked
  // prepared, not sent to the server. A new kind placed between them would be treated the same
  // way.
  const bool session_kind = kind >= skDDL && kind <= skRollback;
  command_.Prepare(!session_kind && connection_ && connection_->SupportsPrepare());
  // Columns are asked for only when a SELECT has no parameters; otherwise the list stays empty
  // until the dataset is opened.
  if (command_.Params().empty() && kind == skSelect) prepared_columns_ = command_.PreparedColumns();
  DoChange();
}

void TXNR_MySQLDataset::Unprepare() {
  if (active_) Close();
  command_.Unprepare();
  prepared_columns_.clear();
}

// Calls the command's Unprepare rather than this class's own, which would close an open result.
void TXNR_MySQLDataset::Reprepare() {
  command_.Unprepare();
  Prepare();
}

// Uses a command of its own so that the dataset's prepared statement, rows and affected count are
// untouched. The client is set before the text because the scan depends on the session's backslash
// rule.
std::string TXNR_MySQLDataset::GetPlan() {
  if (GetStatementKind() != skSelect) return {};
  TMySQLCommand explain;
  explain.SetClient(command_.Client());
  explain.SetSQL("EXPLAIN " + std::string(TrimBlanks(GetSQLText())));
  // The prefix adds no parameter, so they stand in the same order; by name, every unnamed ?
  // would take the first one's value.
  auto& params = explain.Params();
  for (size_t i = 0; i < params.size() && i < command_.Params().size(); ++i) {
    params[i] = command_.Params()[i];
  }
  const auto outcome = explain.Execute();
  return quelmo::mysql::PlanItemsXml(outcome.results.empty() ? quelmo::mysql::TMySQLResultSet{}
                                                             : outcome.results.front());
}

// While open this is the number of rows held; otherwise it is the count from the last run of the
// command.
std::int64_t TXNR_MySQLDataset::GetRowsAffected() const {
  return active_ ? static_cast<std::int64_t>(result_.rows.size()) : command_.RowsAffected();
}

const std::vector<TMySQLColumn>& TXNR_MySQLDataset::Columns() const {
  return active_ || prepared_columns_.empty() ? result_.columns : prepared_columns_;
}

// The bounds check for the field getters. The reference points into result_ or prepared_columns_,
// so it must not be kept across Close, Prepare or a new run.
const TMySQLColumn& TXNR_MySQLDataset::Column(int index) const {
  const auto& columns = Columns();
  if (index < 0 || static_cast<size_t>(index) >= columns.size()) {
    throw EDatabaseError("Field index " + std::to_string(index) + " out of range.");
  }
  return columns[index];
}

TFieldType TXNR_MySQLDataset::GetFieldDataType(int index) const {
  return quelmo::mysql::FieldTypeOfColumn(Column(index));
}

int TXNR_MySQLDataset::GetFieldSize(int index) const {
  return quelmo::mysql::FieldSizeOfColumn(Column(index));
}

int TXNR_MySQLDataset::GetFieldPrecision(int index) const {
  return quelmo::mysql::FieldPrecisionOfColumn(Column(index));
}

TDataSetState TXNR_MySQLDataset::GetState() const {
  return active_ ? TDataSetState::Browse : TDataSetState::Inactive;
}

bool TXNR_MySQLDataset::FieldExists(std::string_view name, bool exact) const {
  for (const TMySQLColumn& column : Columns()) {
    if (exact ? column.name == name : SameTextAscii(column.name, name)) return true;
  }
  return false;
}

bool TXNR_MySQLDataset::IsBlobFieldByName(std::string_view name) const {
  const TFieldType type = GetFieldDataType(GetFieldIndex(name));
  return XNR_IsTextBlobFieldType(type) || type == ftBlob || type == ftGraphic ||
         type == ftTypedBinary || type == ftOraBlob;
}

TSqlValue TXNR_MySQLDataset::FieldAsVariant(int index) const {
  const TMySQLColumn& column = Column(index);
  // Prepared columns can make the index valid before any row exists, so the row needs its own
  // check.
  if (!active_ || row_ >= result_.rows.size()) {
    throw EDatabaseError("No current record for field \"" + column.name + "\".");
  }
  return quelmo::mysql::CellToValue(column, result_.rows.Cell(row_, index));
}

// The column's type, not the value's kind, selects the rule, and NULL is false throughout.
// Trimming applies only to access by name: a text of "Y" followed by a blank is true by name and
// false by index.
bool TXNR_MySQLDataset::FieldAsBooleanRule(int index, bool trim) const {
  const TSqlValue value = FieldAsVariant(index);
  switch (GetFieldDataType(index)) {
    case ftBoolean:
      return !value.IsNull() && value.AsBoolean();
    case ftString:
    case ftWideString:
    case ftFixedChar: {
      const std::string text = value.IsNull() ? std::string() : value.AsText();
      return (trim ? TrimBlanks(text) : text) == "Y";
    }
    default: {
      // By value: DECIMAL 1.00 is 1 as much as INT 1.
      std::int64_t number = 0;
      return !value.IsNull() && value.IsNumeric() &&
             TryIntegralTextToInt64(value.AsDecimalText(), number) && number == 1;
    }
  }
}

bool TXNR_MySQLDataset::FieldAsBoolean(int index) const {
  return FieldAsBooleanRule(index, false);
}

bool TXNR_MySQLDataset::FieldAsBooleanByName(std::string_view name) const {
  return FieldAsBooleanRule(GetFieldIndex(name), true);
}

// The before-scroll event fires while row_ still holds the old position, so a handler that throws
// there prevents the move.
void TXNR_MySQLDataset::MoveTo(size_t row, bool eof) {
  if (!cursor_mode_) DoBeforeScroll();
  row_ = row;
  eof_ = eof;
  if (!cursor_mode_) DoAfterScroll();
}

void TXNR_MySQLDataset::RequireBidirectional() const {
  if (cursor_mode_) throw EDatabaseError("Operation not allowed on a unidirectional dataset.");
}

// With three rows, the call on row 2 sets eof_ and leaves row_ at 2, so the last row stays
// readable; that step fires no scroll events, and further calls do nothing.
void TXNR_MySQLDataset::Next() {
  if (!active_ || eof_) return;
  if (row_ + 1 < result_.rows.size()) {
    MoveTo(row_ + 1, false);
  } else {
    // Stays on the last row, as a dataset does, with the end flag set.
    eof_ = true;
  }
}

void TXNR_MySQLDataset::First() {
  if (!active_) return;
  // A cursor still on its first row may call this, since nothing is rewound.
  if (row_ != 0) RequireBidirectional();
  MoveTo(0, result_.rows.empty());
}

void TXNR_MySQLDataset::Prior() {
  RequireBidirectional();
  if (!active_ || row_ == 0) return;
  // Clears the end flag as well: from the end of three rows this goes to row 1 with eof_ false.
  MoveTo(row_ - 1, false);
}

// Allowed for a cursor too, as it never moves backwards. It sets eof_ at once, so a following Next
// does nothing.
void TXNR_MySQLDataset::Last() {
  if (!active_ || result_.rows.empty()) return;
  MoveTo(result_.rows.size() - 1, true);
}

// Reads a row without touching row_ or eof_, so it fires no scroll events and works in cursor mode
// for rows already passed.
TSqlValue TXNR_MySQLDataset::RecordFieldValue(std::size_t row, int index) const {
  const TMySQLColumn& column = Column(index);
  if (row >= GetRecordCount()) {
    throw EDatabaseError("No record " + std::to_string(row) + " for field \"" + column.name + "\".");
  }
  return quelmo::mysql::CellToValue(column, result_.rows.Cell(row, index));
}

// A row beyond the end is ignored silently. A cursor may only step to the next row: from 4 it can
// go to 5, while 6, or 4 itself, throws.
void TXNR_MySQLDataset::MoveToRecord(std::size_t row) {
  if (row >= GetRecordCount()) return;
  if (row != row_ + 1) RequireBidirectional();
  MoveTo(row, false);
}

void TXNR_MySQLDataset::Insert() {
  throw EDatabaseError("Editing MySQL result sets is not supported; use INSERT statements.");
}

// Insert and Delete throw, so there is no pending edit to drop.
void TXNR_MySQLDataset::Cancel() {}

void TXNR_MySQLDataset::Delete() {
  throw EDatabaseError("Editing MySQL result sets is not supported; use DELETE statements.");
}

}  // namespace quelmo
