// TfrmEditProcedureParamValuesFrame: the parameter rows of a routine and, beside them, the
// history of values given before (newest on top, a column per parameter name). Picking a
// history row fills the rows of the names it holds; "Delete Values from History" removes it.
#pragma once

#include <functional>
#include <memory>

#include "app/base/dsa_dialogs.h"
#include "app/base/quelmo_frame.h"
#include "app/debug/param_values_datasource.h"

class QToolButton;
class QTreeWidget;

namespace quelmo {

class IXNR_SchemaObject;
class TParamValuesCache;
class TValueRowsView;

class TfrmEditProcedureParamValuesFrame : public TfrmQuelmoFrame {
  Q_OBJECT

 public:
  // `routine` is a stored procedure (its input parameters) or function (its parameters).
  TfrmEditProcedureParamValuesFrame(QWidget* parent, IXNR_SchemaObject* routine,
                                    TParamValuesCache* history);
  ~TfrmEditProcedureParamValuesFrame() override;

  // Makes the rows of the routine's first `count` parameters, every value initial.
  void SetGridControls(int count);
  int GetParamCount() const;
  TParamValue GetParamValue(int index) const;
  TParamValuesDatasource& Datasource() const { return *datasource_; }
  TValueRowsView* Grid() const { return grid_; }

  // nullptr hides the history pane.
  void SetHistory(TParamValuesCache* history);
  void FillHistoryView();
  // The history row `row` (0 on top, the newest) into the parameter rows.
  void PickHistoryRow(int row);
  // Asks, then deletes the entry the current history row shows.
  void DeleteValuesFromHistory();
  void PostEditor();

  // Questions to the user; tests answer here.
  std::function<TModalResult(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)> Ask;

  QTreeWidget* lvHistory;
  QToolButton* btnDeleteHistory;

 private:
  void HistoryRowChanged();

  IXNR_SchemaObject* routine_;
  TParamValuesCache* history_ = nullptr;
  std::unique_ptr<TParamValuesDatasource> datasource_;
  TValueRowsView* grid_ = nullptr;
  QWidget* history_pane_;
};

}  // namespace quelmo
