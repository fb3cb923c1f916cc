// TfrmEditQueryParamsFrame: the SQL editor's "Parameters" tab. After every prepare the editor
// calls CheckHistory and BindStatement; before every run of the prepared statement
// TakeParamValues (whose values the run applies where it runs) and StoreValues; FillHistoryView
// when the tab is shown. All of them run on the GUI thread while no statement runs: they never
// reach the server, and read no file but in ApplyParamValues.
#pragma once

#include <cstdint>
#include <vector>

#include "app/base/quelmo_frame.h"
#include "app/sql/query_param_row.h"
#include "app/sql/query_param_values.h"

class QLabel;
class QTableView;

namespace quelmo {

class TParamValuesCache;
class TQueryParamHistoryModel;
class TQueryParamsDelegate;
class TQueryParamsModel;
class TXNR_Statement;

class TfrmEditQueryParamsFrame : public TfrmQuelmoFrame {
  Q_OBJECT

 public:
  // MariaDB's default, until the editor gives the session's own.
  static constexpr std::uint64_t kDefaultMaxAllowedPacket = 16 * 1024 * 1024;

  // The history belongs to the editor and outlives the frame.
  TfrmEditQueryParamsFrame(QWidget* owner, TParamValuesCache* history);

  static std::vector<TInputParamName> GetInputParamNames(const TXNR_Statement& statement);
  // Clears the frame and the history when the statement has input parameters and no history
  // entry knows any of their names.
  void CheckHistory(const TXNR_Statement& statement);
  // One row per input parameter name, typed by the parameter's field type, the value fitted to
  // the type.
  void BindStatement(TXNR_Statement* statement);
  void ConvertRowValue(int row);
  // The rows' values for the bound statement, files checked but not read (TQueryParamValues).
  TQueryParamValues TakeParamValues();
  // Sets the statement's parameters from the rows at once (TQueryParamValues::ApplyTo); a row
  // whose text cannot become a value, or whose file cannot be read, raises EQueryParamError.
  void ApplyParamValues();
  // Appends the rows to the history as one entry, drops older equal entries and shows them.
  void StoreValues();
  void FillHistoryView();
  // What selecting a history row does: the grid rows of the entry's names take its values and
  // types.
  void PickHistoryRow(int row);
  // No rows, no statement, no history.
  void Clear();

  // The largest file a "BLOB" row may send: the session's max_allowed_packet.
  void SetMaxAllowedPacket(std::uint64_t bytes) { max_allowed_packet_ = bytes; }

  TXNR_Statement* Statement() const { return statement_; }
  std::vector<TParamDataType> RowTypes() const;
  TParamValuesCache* History() const { return history_; }
  TQueryParamsModel* Model() const { return model_; }
  TQueryParamsDelegate* Delegate() const { return delegate_; }
  QTableView* Grid() const { return grid_; }
  QTableView* HistoryView() const { return history_view_; }
  TQueryParamHistoryModel* HistoryModel() const { return history_model_; }

 private:
  void HistorySelectionChanged();

  TParamValuesCache* history_;
  TXNR_Statement* statement_ = nullptr;
  std::uint64_t max_allowed_packet_ = kDefaultMaxAllowedPacket;
  TQueryParamsModel* model_;
  TQueryParamsDelegate* delegate_;
  QTableView* grid_;
  TQueryParamHistoryModel* history_model_;
  QTableView* history_view_;
  bool filling_history_ = false;
};

}  // namespace quelmo
