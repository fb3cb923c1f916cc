// What the SQL editor's "Parameters" tab holds: the values of a prepared statement's input
// parameters. The editor calls CheckHistory and BindStatement after every prepare,
// ApplyParamValues and StoreValues before every run of a prepared statement, and
// FillHistoryView when the tab is shown. All on the GUI thread while no job runs.
#pragma once

class QWidget;

namespace quelmo {

class TXNR_Dataset;

class ISqlEditorParameters {
 public:
  virtual ~ISqlEditorParameters() = default;
  virtual QWidget* Widget() = 0;
  virtual void CheckHistory(TXNR_Dataset& statement) = 0;
  virtual void BindStatement(TXNR_Dataset& statement) = 0;
  // Raises when a value cannot be used; the statement is then not run.
  virtual void ApplyParamValues() = 0;
  virtual void StoreValues() = 0;
  virtual void FillHistoryView() = 0;
  virtual void Clear() = 0;
};

}  // namespace quelmo
