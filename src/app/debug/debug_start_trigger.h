// TfrmDebugStartTrigger ("Debug Trigger Details"): the operation that fires a trigger and the
// OLD and NEW row values it sees, asked before the trigger is debugged.
#pragma once

#include <functional>
#include <vector>

#include "app/base/dsa_dialogs.h"
#include "app/base/quelmo_form.h"
#include "app/debug/browse_row_values.h"
#include "app/debug/value_rows_model.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QToolButton;

namespace quelmo {

class IXNR_Trigger;
class TValueRowsView;

// Operation codes of "Fire operation".
inline constexpr int kTriggerOperationInsert = 0;
inline constexpr int kTriggerOperationUpdate = 1;
inline constexpr int kTriggerOperationDelete = 2;

class TfrmDebugStartTrigger : public TfrmQuelmoForm {
  Q_OBJECT

 public:
  explicit TfrmDebugStartTrigger(QWidget* owner = nullptr);

  // Loads the trigger, shows the dialog modally; on OK sets the chosen operation and answers
  // true. The caller then reads NewValues (insert, update) and OldValues (update, delete).
  bool Execute(IXNR_Trigger* trigger, int& operation);
  // Timing, the operations the trigger fires on, a row per column of its table in each table
  // (no NEW row for a computed column), every row NULL.
  void LoadTrigger(IXNR_Trigger* trigger);
  int Operation() const;
  // A value the server refused: its row in `grid` marked and current, the error shown above
  // the buttons; a row below 0 hides the error.
  void ShowRefusal(TValueRowsModel* grid, int row, const QString& error);
  // The error shown, empty when none is.
  QString RefusalText() const;

  std::vector<TValueRow> OldValues() const { return RowsOf(*OldGrid); }
  std::vector<TValueRow> NewValues() const { return RowsOf(*NewGrid); }
  // Each target row takes the value and NULL flag of the source row of the same column.
  static void CopyValues(const TValueRowsModel& source, TValueRowsModel& target);

  // "select * from" the trigger's table in key order, as the browser reads it.
  std::string BrowseSQL() const;
  // Browses the trigger's table on a copy of its connection; a row confirmed goes to `target`.
  void BrowseTableForValues(TValueRowsModel* target);
  // The row's values into every row of TargetGrid, matched by column name. A column the row
  // lacks (the table changed) is reported by name and no row changes.
  bool TakeRowValues(const TBrowsedRow& row);
  TValueRowsModel* TargetGrid = nullptr;

  // Shows the row browser modally; true on OK. Tests answer here.
  std::function<bool(TfrmDebugBrowseForRowValues& browser)> ShowBrowser;
  std::function<void(const QString& text, TMsgDlgType type)> Notify;
  // Opens the SQL editor's row picking on the table, calling back with the accepted row; unset
  // (no SQL editor), "SQL Editor to browse for values" stays disabled.
  static std::function<void(QWidget& owner, IXNR_Trigger& trigger,
                            std::function<void(const TBrowsedRow& row)> take)>
      BrowseWithSQLEditor;

  QComboBox* cbFireTiming;
  QComboBox* cbFireOperation;
  TValueRowsModel* OldGrid;
  TValueRowsModel* NewGrid;
  TValueRowsView* OldView;
  TValueRowsView* NewView;
  QToolButton* btnCopyToOld;  // beside OLD: takes the new values
  QToolButton* btnCopyToNew;  // beside NEW: takes the old values
  QToolButton* btnBrowseOld;
  QToolButton* btnBrowseNew;
  QToolButton* btnSQLEditorOld;
  QToolButton* btnSQLEditorNew;

 private:
  static std::vector<TValueRow> RowsOf(const TValueRowsModel& grid);
  void OperationChanged();

  IXNR_Trigger* trigger_ = nullptr;
  QGroupBox* old_box_;
  QGroupBox* new_box_;
  QLabel* refusal_;
};

}  // namespace quelmo
