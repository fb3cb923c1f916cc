/*
 * Builds two modal-style forms that edit a breakpoint or a watch through copies of its fields. A
 * constructor fills the widgets from the record and keeps no reference to it. OK merely ends the
 * dialog as accepted; the record changes when the caller then passes one to StoreInto, so a
 * cancelled dialog needs no undoing. Both constructors finish with AddButtons, which adds the
 * shared button row and fixes the minimum width.
 */
#include "app/debug/debug_properties_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "app/base/help_contexts.h"
#include "app/base/title_width.h"
#include "app/debug/debug_evaluate_dialog.h"
#include "app/debug/debug_panel_contents.h"
#include "debugger/debug_records.h"

namespace quelmo {
namespace {

// Read-only rather than disabled, so the text can still be selected and copied.
QLineEdit* ReadOnlyField(const QString& text, QWidget* parent) {
  auto* field = new QLineEdit(text, parent);
  field->setReadOnly(true);
  return field;
}

// OK, Cancel and Help under the form; the dialog's help context is `context`.
void AddButtons(QDialog& dialog, QVBoxLayout& layout, int context) {
  dialog.setProperty(kHelpContextProperty, context);
  auto* buttons = new QDialogButtonBox(
      QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Help has its own signal, so it neither accepts nor rejects: the dialog stays open with its
  // edits.
  QObject::connect(buttons, &QDialogButtonBox::helpRequested, &dialog,
                   [context] { ShowHelp(context); });
  layout.addWidget(buttons);
  // The whole caption shows in the title bar, whatever the fields ask for.
  dialog.setMinimumWidth(std::max(360, TitleFitWidth(dialog)));
}

}  // namespace

TfrmBreakpointProperties::TfrmBreakpointProperties(const QString& routine_name,
                                                   const TBreakPointInfo& breakpoint,
                                                   bool conditions, bool pass_counts,
                                                   QWidget* parent)
    : TfrmQuelmoForm(parent),
      sePassCount_(new QSpinBox(this)),
      cbCondition_(new THistoryComboBox(this)),
      cbEnabled_(new QCheckBox(QStringLiteral("Enabled"), this)) {
  setObjectName(QStringLiteral("TfrmBreakpointProperties"));
  setWindowTitle(QStringLiteral("Breakpoint Properties"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Breakpoint Properties"), this);
  auto* form = new QFormLayout(group);
  form->addRow(QStringLiteral("Procedure"), ReadOnlyField(routine_name, group));
  // Line counts from 0 and is shown from 1: a stored 11 reads 12.
  form->addRow(QStringLiteral("Line"), ReadOnlyField(QString::number(breakpoint.Line + 1), group));
  sePassCount_->setObjectName(QStringLiteral("sePassCount"));
  // The range must come before the value: a spin box starts with 0 to 99, so a pass count of 500
  // would be cut to 99.
  sePassCount_->setRange(0, std::numeric_limits<std::int32_t>::max());
  sePassCount_->setValue(breakpoint.PassCount);
  sePassCount_->setEnabled(pass_counts);
  form->addRow(QStringLiteral("Pass count"), sePassCount_);
  cbCondition_->setObjectName(QStringLiteral("cbCondition"));
  cbCondition_->setCurrentText(ToQString(breakpoint.Condition));
  cbCondition_->setEnabled(conditions);
  form->addRow(QStringLiteral("Condition"), cbCondition_);
  cbEnabled_->setChecked(!breakpoint.Disabled);
  form->addRow(cbEnabled_);
  layout->addWidget(group);
  AddButtons(*this, *layout, kHelpBreakpointProperties);
  // Runs on acceptance only, so a cancelled condition stays out of the history.
  connect(this, &QDialog::accepted, this,
          [this] { cbCondition_->Remember(cbCondition_->currentText()); });
}

void TfrmBreakpointProperties::StoreInto(TBreakPointInfo& breakpoint) const {
  // The enabled state set by the constructor doubles as the "offered" flag: a count or condition
  // that is not offered keeps its value in the record. A widget also counts as disabled while its
  // parent is, so call this with the dialog enabled.
  if (sePassCount_->isEnabled()) breakpoint.PassCount = sePassCount_->value();
  // Taken as typed: a wrong one fails at its breakpoint with the server's error.
  if (cbCondition_->isEnabled()) breakpoint.Condition = cbCondition_->currentText().toStdString();
  breakpoint.Disabled = !cbEnabled_->isChecked();
}

TfrmWatchProperties::TfrmWatchProperties(const TDebugWatch& watch, QWidget* parent)
    : TfrmQuelmoForm(parent),
      cbExpression_(new THistoryComboBox(this)),
      cbEnabled_(new QCheckBox(QStringLiteral("Enabled"), this)) {
  setObjectName(QStringLiteral("TfrmWatchProperties"));
  setWindowTitle(QStringLiteral("Watch Properties"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cbExpression_->setObjectName(QStringLiteral("cbExpression"));
  cbExpression_->setCurrentText(ToQString(watch.Expression));
  form->addRow(QStringLiteral("&Expression"), cbExpression_);
  cbEnabled_->setChecked(watch.Enabled);
  form->addRow(cbEnabled_);
  layout->addLayout(form);
  AddButtons(*this, *layout, kHelpWatchProperties);
}

void TfrmWatchProperties::StoreInto(TDebugWatch& watch) const {
  // Outer blanks are dropped, inner ones kept: "  a + b " is stored as "a + b".
  watch.Expression = cbExpression_->currentText().trimmed().toStdString();
  watch.Enabled = cbEnabled_->isChecked();
}

}  // namespace quelmo
