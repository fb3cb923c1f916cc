/*
 * Adds to a cursor what a grid and an editor need: display fields, text for rows, scroll
 * notifications and the SQL with filter and sort order. DoChange rebuilds the indicator layout,
 * GetDisplayFields hands it out, or a plain list when there is none, and the two text methods turn
 * such a field into text for the current row or a numbered one. Access by row number throws until
 * a product overrides it.
 */
#include "db/dataset.h"

#include "foundation/ascii_text.h"
#include "db/db_errors.h"
#include "db/transaction.h"

namespace quelmo {

void TXNR_Dataset::SetIndicatorFields(bool value) {
  indicatorFields_ = value;
  NotifyListeners(sekPropertiesChanged);
}

void TXNR_Dataset::SetDescription(std::string_view text) {
  description_ = std::string(text);
  NotifyListeners(sekPropertiesChanged);
}

void TXNR_Dataset::DoChange() {
  // Rebuilt before the base class runs, so code reached from there already sees the new fields.
  RebuildFields();
  TXNR_Statement::DoChange();
}

void TXNR_Dataset::RebuildFields() {
  // Must be cleared first: GetDisplayFields returns this layout while it is filled, and the loop
  // below would then add indicators to a list that already has them.
  indicatorLayout_.clear();
  if (!indicatorFields_ || GetStatementKind() != skSelect) return;
  std::vector<TXNR_DisplayField> fields = GetDisplayFields();
  bool anyIndicator = false;
  // From the last field to the first, so inserting does not move the fields still to visit.
  for (std::size_t i = fields.size(); i-- > 0;) {
    if (!XNR_IsBinaryFieldType(fields[i].DataType)) continue;
    TXNR_DisplayField indicator;
    indicator.Name = fields[i].Name + "_Indicator";
    indicator.DisplayLabel = fields[i].DisplayLabel;
    indicator.DataType = ftSmallint;
    indicator.SourceIndex = fields[i].SourceIndex;
    indicator.IsIndicator = true;
    fields[i].Visible = false;
    // Inserting at i puts the indicator in front and moves the binary field to i + 1. Fields ID
    // and PIC, with PIC binary, become ID, PIC_Indicator and a hidden PIC; the last two share
    // SourceIndex 1.
    fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(i), std::move(indicator));
    anyIndicator = true;
  }
  if (anyIndicator) indicatorLayout_ = std::move(fields);
}

std::vector<TXNR_DisplayField> TXNR_Dataset::GetDisplayFields() const {
  if (!indicatorLayout_.empty()) return indicatorLayout_;
  std::vector<TXNR_DisplayField> fields;
  const int count = GetFieldCount();
  fields.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    TXNR_DisplayField field;
    field.Name = GetFieldName(i);
    field.DisplayLabel = field.Name;
    field.DataType = GetFieldDataType(i);
    field.SourceIndex = i;
    fields.push_back(std::move(field));
  }
  return fields;
}

std::string TXNR_Dataset::DisplayFieldText(const TXNR_DisplayField& field, bool display) const {
  if (!field.IsIndicator) return FieldGetText(field.SourceIndex, display);
  const TSqlValue value = CalcIndicatorFields(field);
  return value.IsNull() ? std::string(XNR_NullText) : value.ToText();
}

std::string TXNR_Dataset::RecordDisplayText(std::size_t row, const TXNR_DisplayField& field) const {
  const TSqlValue value = RecordFieldValue(row, field.SourceIndex);
  if (!field.IsIndicator) return FieldValueText(value, field.DataType);
  // For an indicator, `value` is the binary field's own value and only its being NULL counts. The
  // "1" repeats what CalcIndicatorFields gives, so an override of that method needs a matching
  // change here.
  return value.IsNull() ? std::string(XNR_NullText) : std::string("1");
}

TSqlValue TXNR_Dataset::RecordFieldValue(std::size_t, int) const {
  throw EDatabaseError("Rows of this dataset cannot be read by number.");
}

void TXNR_Dataset::MoveToRecord(std::size_t) {
  throw EDatabaseError("Rows of this dataset cannot be reached by number.");
}

TSqlValue TXNR_Dataset::CalcIndicatorFields(const TXNR_DisplayField& indicator) const {
  return FieldIsNull(indicator.SourceIndex) ? TSqlValue() : TSqlValue::FromInt64(1);
}

void TXNR_Dataset::DoBeforeScroll() {
  NotifyListeners(sekBeforeScroll);
}

void TXNR_Dataset::DoAfterScroll() {
  NotifyListeners(sekAfterScroll);
}

void TXNR_Dataset::EnsureTransaction() {
  TXNR_Transaction* transaction = GetTransaction();
  // Without a transaction object there is nothing to start or mark.
  if (transaction == nullptr) return;
  if (!transaction->InTransaction()) transaction->Start();
  transaction->MarkWorkDone();
}

std::string TXNR_Dataset::GetOrderByClause() const {
  if (sortList_.Empty()) return {};
  std::string clause = "ORDER BY ";
  for (std::size_t i = 0; i < sortList_.Count(); ++i) {
    if (i > 0) clause += ", ";
    clause += sortList_.Name(i) + " " + sortList_.Value(i);
  }
  return clause;
}

std::string TXNR_Dataset::GetFullSQL() const {
  std::string sql(TrimBlanks(GetSQLText()));
  if (!filter_.empty()) sql += "\n\rWHERE " + filter_;
  // The line break is added even when the sort list is empty, so the text then ends with it.
  sql += "\n\r" + GetOrderByClause();
  return sql;
}

void TXNR_Dataset::FetchAll() {
  isFetching_ = true;
  try {
    Last();
  } catch (...) {
    // Cleared on failure too, or IsFetching would stay true. Listeners hear of the end only after
    // success, when the flag is already false.
    isFetching_ = false;
    throw;
  }
  isFetching_ = false;
  NotifyListeners(sekFetchAllDone);
}

}  // namespace quelmo
