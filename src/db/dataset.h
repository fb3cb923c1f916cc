#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "db/cursor.h"
#include "db/name_value_list.h"

namespace quelmo {

// A field as a grid shows it: one of the result's fields, or an indicator standing in for a
// binary one.
struct TXNR_DisplayField {
  std::string Name;
  std::string DisplayLabel;
  TFieldType DataType = ftUnknown;
  int SourceIndex = -1;  // the result field it shows (for an indicator: the binary field)
  bool Visible = true;
  bool IsIndicator = false;
};

// A result set that can scroll, be edited and be shown in a grid; a product supplies the
// concrete class.
//
// With indicator fields on, a SELECT's binary fields are hidden and each is preceded by a
// small-integer field NAME_Indicator holding 1, or NULL when the binary value is NULL, so a
// grid shows 1 or "<null>" in place of binary data.
class TXNR_Dataset : public TXNR_Cursor {
 public:
  bool GetIndicatorFields() const { return indicatorFields_; }
  // Stores the flag and notifies kind 4; takes effect at the next prepare.
  void SetIndicatorFields(bool value);
  const std::string& GetDescription() const { return description_; }
  // Stores the text and notifies kind 4.
  void SetDescription(std::string_view text);
  // True while FetchAll runs.
  bool IsFetching() const { return isFetching_; }
  // Column name and direction per line, in sort order.
  TNameValueList& SortList() { return sortList_; }
  const TNameValueList& SortList() const { return sortList_; }
  const std::string& GetFilter() const { return filter_; }
  void SetFilter(std::string_view filter) { filter_ = std::string(filter); }

  // Rebuilds the display fields, then the statement's DoChange.
  void DoChange() override;
  // The value of an indicator field for the current row: NULL when its binary field is NULL,
  // else 1.
  virtual TSqlValue CalcIndicatorFields(const TXNR_DisplayField& indicator) const;
  virtual void DoBeforeScroll();
  virtual void DoAfterScroll();
  // Before a row is posted or deleted: starts the transaction when not in one, then marks
  // work done.
  virtual void EnsureTransaction();
  // The product's own dataset object; only code that knows the product casts it.
  virtual void* GetNativeDataSet() = 0;
  virtual bool GetEditable() const = 0;
  virtual void SetEditable(bool value) = 0;
  virtual bool IsActive() const { return GetActive(); }
  // "ORDER BY A ASC, B DESC" from the sort list; empty when the list is empty.
  virtual std::string GetOrderByClause() const;
  virtual void Reprepare() = 0;
  virtual bool GetDatasetFlag() const { return false; }
  virtual void First() = 0;
  // Moves one row back.
  virtual void Prior() = 0;
  virtual void Insert() = 0;
  virtual void Cancel() = 0;
  virtual void Delete() = 0;
  // Moves to the last row, which reads every row.
  virtual void Last() = 0;
  virtual void DatasetHook() {}
  // The trimmed SQL text, then the filter as a WHERE clause and the ORDER BY clause.
  virtual std::string GetFullSQL() const;

  // Reads every row (moving to the last one), then notifies kind 9.
  void FetchAll();

  // The rows the open result holds in memory, read by number without moving the current row
  // and without copying them (a grid paints from here); 0 when closed or not buffered.
  virtual std::size_t GetRecordCount() const { return 0; }
  // Row `row`'s value of field `index`, rows numbered from 0 below GetRecordCount.
  virtual TSqlValue RecordFieldValue(std::size_t row, int index) const;
  // The 0-based number of the current row.
  virtual std::size_t GetRecordNumber() const { return 0; }
  // Makes row `row` current, with the scroll notifications of any move.
  virtual void MoveToRecord(std::size_t row);
  // The result sets the last run gave (a CALL can give several); the dataset holds the first.
  virtual int GetResultSetCount() const { return GetActive() ? 1 : 0; }
  // What DisplayFieldText shows for row `row`.
  std::string RecordDisplayText(std::size_t row, const TXNR_DisplayField& field) const;

  // The fields a grid shows, in order: the result's fields, or with indicator fields the
  // rebuilt list (hidden binary fields included, flagged not visible).
  std::vector<TXNR_DisplayField> GetDisplayFields() const;
  // The text of a display field for the current row.
  std::string DisplayFieldText(const TXNR_DisplayField& field, bool display) const;

 private:
  void RebuildFields();

  bool indicatorFields_ = false;
  bool isFetching_ = false;
  std::string description_;
  TNameValueList sortList_;
  std::string filter_;
  std::vector<TXNR_DisplayField> indicatorLayout_;  // empty unless indicators were built
};

}  // namespace quelmo
