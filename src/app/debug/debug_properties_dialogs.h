// The Breakpoint Properties and Watch Properties dialogs. Each is made for one use, so its
// history holds only what was typed while it was open; OK stores the fields, Cancel nothing;
// Help (and F1) shows the dialog's page.
#pragma once

#include "app/base/quelmo_form.h"

class QCheckBox;
class QSpinBox;

namespace quelmo {

class THistoryComboBox;
struct TBreakPointInfo;
struct TDebugWatch;

class TfrmBreakpointProperties : public TfrmQuelmoForm {
  Q_OBJECT

 public:
  // The pass count and the condition are offered only where the debugger has them.
  TfrmBreakpointProperties(const QString& routine_name, const TBreakPointInfo& breakpoint,
                           bool conditions, bool pass_counts, QWidget* parent = nullptr);
  // What OK stores: the pass count and the condition where offered, and the state.
  void StoreInto(TBreakPointInfo& breakpoint) const;

  QSpinBox* PassCountBox() const { return sePassCount_; }
  THistoryComboBox* ConditionBox() const { return cbCondition_; }
  QCheckBox* EnabledBox() const { return cbEnabled_; }

 private:
  QSpinBox* sePassCount_;
  THistoryComboBox* cbCondition_;
  QCheckBox* cbEnabled_;
};

class TfrmWatchProperties : public TfrmQuelmoForm {
  Q_OBJECT

 public:
  explicit TfrmWatchProperties(const TDebugWatch& watch, QWidget* parent = nullptr);
  void StoreInto(TDebugWatch& watch) const;

  THistoryComboBox* ExpressionBox() const { return cbExpression_; }
  QCheckBox* EnabledBox() const { return cbEnabled_; }

 private:
  THistoryComboBox* cbExpression_;
  QCheckBox* cbEnabled_;
};

}  // namespace quelmo
