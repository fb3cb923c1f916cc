// TSqlTextParameters: the plain form of the "Parameters" tab: a row per input parameter (a bare
// ? by its position) with a value text and a NULL box, bound as text.
#pragma once

#include <memory>

#include "app/sql/sql_editor_parameters.h"

class QTableWidget;

namespace quelmo {

class TSqlTextParameters : public ISqlEditorParameters {
 public:
  TSqlTextParameters();
  ~TSqlTextParameters() override;

  QWidget* Widget() override;
  void CheckHistory(TXNR_Dataset&) override {}
  void BindStatement(TXNR_Dataset& statement) override;
  void ApplyParamValues() override;
  void StoreValues() override {}
  void FillHistoryView() override {}
  void Clear() override;

  QTableWidget* Grid() const { return grid_; }

 private:
  QTableWidget* grid_;  // owned by widget_
  std::unique_ptr<QWidget> widget_;
  TXNR_Dataset* statement_ = nullptr;
};

}  // namespace quelmo
