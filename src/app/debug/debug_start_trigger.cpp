#include "app/debug/debug_start_trigger.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/debug/value_rows_view.h"
#include "schema/interface_list.h"
#include "schema/schema_relation_interfaces.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {
namespace {

QGroupBox* ValueBox(const QString& banner, TValueRowsView* grid, QToolButton* copy) {
  auto* box = new QGroupBox(banner);
  auto* layout = new QHBoxLayout(box);
  layout->addWidget(grid);
  auto* tools = new QVBoxLayout;
  tools->addWidget(copy);
  tools->addStretch();
  layout->addLayout(tools);
  return box;
}

QToolButton* CopyButton(const QString& hint, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(QStringLiteral("Copy"));
  button->setToolTip(QStringLiteral("Copy %1").arg(hint));
  return button;
}

}  // namespace

TfrmDebugStartTrigger::TfrmDebugStartTrigger(QWidget* owner)
    : TfrmQuelmoForm(owner),
      cbFireTiming(new QComboBox(this)),
      cbFireOperation(new QComboBox(this)),
      OldGrid(new TValueRowsModel(QStringLiteral("Column"), QStringLiteral("Value"), false, this)),
      NewGrid(new TValueRowsModel(QStringLiteral("Column"), QStringLiteral("Value"), false, this)),
      OldView(new TValueRowsView(OldGrid, this)),
      NewView(new TValueRowsView(NewGrid, this)),
      btnCopyToOld(CopyButton(QStringLiteral("new values"), this)),
      btnCopyToNew(CopyButton(QStringLiteral("old values"), this)) {
  setObjectName(QStringLiteral("frmDebugStartTrigger"));
  setWindowTitle(QStringLiteral("Debug Trigger Details"));
  setMinimumSize(562, 455);
  cbFireTiming->addItems({QStringLiteral("Before"), QStringLiteral("After")});
  cbFireTiming->setEnabled(false);
  auto* choices = new QFormLayout;
  choices->addRow(QStringLiteral("Fire timing"), cbFireTiming);
  choices->addRow(QStringLiteral("Fire operation"), cbFireOperation);
  old_box_ = ValueBox(QStringLiteral("Old Values"), OldView, btnCopyToOld);
  new_box_ = ValueBox(QStringLiteral("New Values"), NewView, btnCopyToNew);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(old_box_);
  splitter->addWidget(new_box_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choices);
  layout->addWidget(splitter, 1);
  layout->addWidget(buttons);
  resize(554, 430);
  connect(cbFireOperation, &QComboBox::currentIndexChanged, this,
          &TfrmDebugStartTrigger::OperationChanged);
  connect(btnCopyToOld, &QToolButton::clicked, this, [this] { CopyValues(*NewGrid, *OldGrid); });
  connect(btnCopyToNew, &QToolButton::clicked, this, [this] { CopyValues(*OldGrid, *NewGrid); });
}

bool TfrmDebugStartTrigger::Execute(IXNR_Trigger* trigger, int& operation) {
  LoadTrigger(trigger);
  if (exec() != QDialog::Accepted) return false;
  operation = Operation();
  return true;
}

void TfrmDebugStartTrigger::LoadTrigger(IXNR_Trigger* trigger) {
  const TXNR_TriggerTiming timing = trigger->GetTiming();
  cbFireTiming->setCurrentIndex((timing & kTriggerBefore) != 0 ? 0 : 1);
  const TXNR_TriggerEvent event = trigger->GetEvent();
  {
    const QSignalBlocker quiet(cbFireOperation);
    cbFireOperation->clear();
    if ((event & kTriggerInsert) != 0)
      cbFireOperation->addItem(QStringLiteral("Insert"), kTriggerOperationInsert);
    if ((event & kTriggerUpdate) != 0)
      cbFireOperation->addItem(QStringLiteral("Update"), kTriggerOperationUpdate);
    if ((event & kTriggerDelete) != 0)
      cbFireOperation->addItem(QStringLiteral("Delete"), kTriggerOperationDelete);
    cbFireOperation->setEnabled(cbFireOperation->count() > 1);
    cbFireOperation->setCurrentIndex(0);
  }
  OldGrid->ClearRows();
  NewGrid->ClearRows();
  if (IXNR_Relation* relation = trigger->GetRelation()) {
    TXNR_InterfaceList* columns = relation->GetColumns();
    for (int i = 0; columns != nullptr && i < columns->Count(); ++i) {
      auto* column = Supports<IXNR_Column>(columns->GetItem(i));
      if (column == nullptr) continue;
      OldGrid->AddRow(column->GetName(), column->GetDatatypeText(), column->GetDatatype());
      if (!column->IsComputed())
        NewGrid->AddRow(column->GetName(), column->GetDatatypeText(), column->GetDatatype());
    }
  }
  OperationChanged();
}

int TfrmDebugStartTrigger::Operation() const {
  return cbFireOperation->currentData().toInt();
}

void TfrmDebugStartTrigger::OperationChanged() {
  const int operation = Operation();
  old_box_->setVisible(operation != kTriggerOperationInsert);
  new_box_->setVisible(operation != kTriggerOperationDelete);
  btnCopyToOld->setEnabled(operation == kTriggerOperationUpdate);
  btnCopyToNew->setEnabled(operation == kTriggerOperationUpdate);
}

void TfrmDebugStartTrigger::CopyValues(const TValueRowsModel& source, TValueRowsModel& target) {
  for (int row = 0; row < source.rowCount(); ++row) {
    const TValueRow value = source.Row(row);
    const int at = target.FindRow(value.Name);
    if (at < 0) continue;
    if (value.Taken) {
      target.TakeValue(at, *value.Taken);
    } else {
      target.SetRow(at, value.Value, value.IsNull);
    }
  }
}

std::vector<TValueRow> TfrmDebugStartTrigger::RowsOf(const TValueRowsModel& grid) {
  std::vector<TValueRow> rows;
  for (int row = 0; row < grid.rowCount(); ++row) rows.push_back(grid.Row(row));
  return rows;
}

}  // namespace quelmo
