// TXNR_MySQLDataset: a MySQL result set; in cursor mode it is the product's cursor.
#pragma once

#include <vector>

#include "db/dataset.h"
#include "db/mysql/mysql_command_statement.h"
#include "db/mysql/mysql_result.h"

namespace quelmo {

// Every result is buffered when the dataset opens, so other statements may run on the same
// connection between fetches. Cursor mode makes it forward-only and read-only, without the
// scroll notifications.
class TXNR_MySQLDataset : public quelmo::mysql::TMySQLCommandStatement<TXNR_Dataset> {
 public:
  ~TXNR_MySQLDataset() override;

  bool GetCursorMode() const { return cursor_mode_; }
  void SetCursorMode(bool value);

  // Statement
  TXNR_StatementKind GetStatementKind() const override;
  void SetParamSize(int, int) override {}
  void SetParamSizeByName(std::string_view, int) override {}
  void Execute() override;
  void Prepare() override;
  void Unprepare() override;
  void LoadParamFromStream(std::string_view name, std::istream& stream) override;
  // The EXPLAIN rows of a SELECT as PLAN_ITEMS XML; empty for other statements.
  std::string GetPlan() override;
  std::int64_t GetRowsAffected() const override;

  // Parameters; setting a value closes an open dataset (except SetParamAsInt64).
  TFieldType GetParamDataType(int index) const override;
  void SetParamValue(int index, const TSqlValue& value) override;
  void SetParamValueByName(std::string_view name, const TSqlValue& value) override;
  void SetParamAsInt64(int index, std::int64_t value) override;

  // Cursor
  int GetFieldCount() const override { return static_cast<int>(Columns().size()); }
  std::string GetFieldName(int index) const override { return Column(index).name; }
  TFieldType GetFieldDataType(int index) const override;
  int GetFieldSize(int index) const override;
  int GetFieldPrecision(int index) const override;
  void Open(bool flag = false) override;
  void Close() override;
  void Next() override;
  TDataSetState GetState() const override;
  bool GetActive() const override { return active_; }
  bool GetEof() const override { return eof_; }
  bool FieldExists(std::string_view name, bool exact) const override;
  bool IsBlobFieldByName(std::string_view name) const override;
  TSqlValue FieldAsVariant(int index) const override;
  bool FieldAsBoolean(int index) const override;
  bool FieldAsBooleanByName(std::string_view name) const override;

  // Dataset
  // The buffered result (TMySQLResultSet).
  void* GetNativeDataSet() override { return &result_; }
  bool GetEditable() const override { return !read_only_; }
  void SetEditable(bool value) override { read_only_ = !value; }
  void Reprepare() override;
  void First() override;
  void Prior() override;
  void Insert() override;
  void Cancel() override;
  void Delete() override;
  void Last() override;
  std::size_t GetRecordCount() const override { return active_ ? result_.rows.size() : 0; }
  TSqlValue RecordFieldValue(std::size_t row, int index) const override;
  std::size_t GetRecordNumber() const override { return row_; }
  void MoveToRecord(std::size_t row) override;
  int GetResultSetCount() const override { return result_set_count_; }

 private:
  const std::vector<quelmo::mysql::TMySQLColumn>& Columns() const;
  const quelmo::mysql::TMySQLColumn& Column(int index) const;
  bool FieldAsBooleanRule(int index, bool trim) const;
  void TakeResult(quelmo::mysql::TMySQLOutcome outcome);
  void CloseForParamChange();
  void MoveTo(size_t row, bool eof);
  void RequireBidirectional() const;

  bool cursor_mode_ = false;
  bool read_only_ = false;
  bool active_ = false;
  bool eof_ = true;
  size_t row_ = 0;
  int result_set_count_ = 0;
  quelmo::mysql::TMySQLResultSet result_;
  std::vector<quelmo::mysql::TMySQLColumn> prepared_columns_;
};

}  // namespace quelmo
