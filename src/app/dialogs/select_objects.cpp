/*
 * Shows a check list of named objects and edits the caller's selection vector in place. Each line
 * carries its object's address, by which ItemChanged turns a tick into an addition or a removal.
 * FillList rebuilds the lines from the available and selected lists, so ticks survive a change of
 * filter. Since the edits go straight into the caller's vector, Cancel does not undo them.
 */
#include "app/dialogs/select_objects.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/base/memory_shortage.h"
#include "schema/schema_interfaces.h"

namespace quelmo {

namespace {

// Reads the address back as quintptr, the type FillList stored it under. The line does not own the
// object.
IXNR_BaseInterface* ObjectOf(const QListWidgetItem* item) {
  return reinterpret_cast<IXNR_BaseInterface*>(item->data(Qt::UserRole).value<quintptr>());
}

// Compares addresses, so two objects with the same name stay distinct.
bool Contains(const TObjectList& list, const IXNR_BaseInterface* object) {
  return std::find(list.begin(), list.end(), object) != list.end();
}

QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setText(text);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return button;
}

}  // namespace

TfrmSelectObjects::TfrmSelectObjects(const TObjectList& available, TObjectList& selected,
                                     QWidget* parent)
    : TfrmQuelmoForm(parent), available_(available), selected_(selected) {
  setObjectName(QStringLiteral("frmSelectObjects"));
  setWindowTitle(QStringLiteral("Select Objects"));
  setMinimumHeight(479);
  edFilter_ = new QLineEdit(this);
  edFilter_->setObjectName(QStringLiteral("edFilter"));
  auto* filter_label = new QLabel(QStringLiteral("Filter"), this);
  filter_label->setBuddy(edFilter_);
  lbObjects_ = new QListWidget(this);
  lbObjects_->setObjectName(QStringLiteral("lbObjects"));
  QToolButton* select_all = MakeToolButton(this, "btnSelectAll", QStringLiteral("Select All"));
  QToolButton* select_none = MakeToolButton(this, "btnSelectNone", QStringLiteral("Select None"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  tmrFilter_.setSingleShot(true);
  tmrFilter_.setInterval(kFilterDelayMs);
  connect(&tmrFilter_, &QTimer::timeout, this,
          WithinMemory(QStringLiteral("list the objects"), TellShortageInBox,
                       [this] { FillList(); }));
  // start() on a running timer begins the delay again, so quick typing fills the list once:
  // changes at 0, 100 and 150 ms give a single fill at 350 ms.
  connect(edFilter_, &QLineEdit::textChanged, this, [this] { tmrFilter_.start(); });
  connect(lbObjects_, &QListWidget::itemChanged, this,
          WithinMemory(QStringLiteral("select the object"), TellShortageInBox,
                       [this](QListWidgetItem* item) { ItemChanged(item); }));
  connect(select_all, &QToolButton::clicked, this,
          WithinMemory(QStringLiteral("select the objects"), TellShortageInBox,
                       [this] { CheckAll(true); }));
  connect(select_none, &QToolButton::clicked, this,
          WithinMemory(QStringLiteral("select the objects"), TellShortageInBox,
                       [this] { CheckAll(false); }));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* filter_row = new QHBoxLayout;
  filter_row->addWidget(filter_label);
  filter_row->addWidget(edFilter_, 1);
  auto* tools = new QVBoxLayout;
  tools->addWidget(select_all);
  tools->addWidget(select_none);
  tools->addStretch(1);
  auto* middle = new QHBoxLayout;
  middle->addWidget(lbObjects_, 1);
  middle->addLayout(tools);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(filter_row);
  layout->addLayout(middle, 1);
  layout->addWidget(buttons);
  FillList();
  edFilter_->setFocus();
}

void TfrmSelectObjects::FillList() {
  // The lines belong to the list while they are being set up, so each setter would emit
  // itemChanged. After setData a selected object's line is still unticked, and ItemChanged would
  // drop that object from the selection.
  const QSignalBlocker blocker(lbObjects_);
  lbObjects_->clear();
  const QString filter = edFilter_->text();
  for (IXNR_BaseInterface* object : available_) {
    if (object == nullptr) continue;
    const QString name = QString::fromStdString(object->GetName());
    // An empty filter is contained in every name, so it lists all objects that are not null.
    if (!name.contains(filter, Qt::CaseInsensitive)) continue;
    auto* item = new QListWidgetItem(name, lbObjects_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
    item->setCheckState(Contains(selected_, object) ? Qt::Checked : Qt::Unchecked);
  }
}

void TfrmSelectObjects::CheckAll(bool checked) {
  // Reaches only the lines the filter shows. With 3 of 10 objects listed, Select None unticks
  // those 3 and leaves the other 7 as they were. The selection itself changes through the
  // itemChanged signal of each line.
  for (int row = 0; row < lbObjects_->count(); ++row)
    lbObjects_->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// itemChanged reports any change to a line, not just its tick, so this acts only where tick and
// selection disagree. That also keeps an object from being added twice.
void TfrmSelectObjects::ItemChanged(QListWidgetItem* item) {
  IXNR_BaseInterface* object = ObjectOf(item);
  const bool listed = Contains(selected_, object);
  if (item->checkState() == Qt::Checked && !listed)
    selected_.push_back(object);
  else if (item->checkState() != Qt::Checked && listed)
    selected_.erase(std::find(selected_.begin(), selected_.end(), object));
}

// accept() and reject() both end here, so the highlighted line is taken on Cancel as well as on
// OK. With no current line the selection stays empty, and callers must expect that even after OK.
void TfrmSelectObjects::done(int result) {
  if (selected_.empty() && lbObjects_->currentItem() != nullptr)
    selected_.push_back(ObjectOf(lbObjects_->currentItem()));
  TfrmQuelmoForm::done(result);
}

bool SelectObjects(const TObjectList& available, TObjectList& selected) {
  // With no active window the parent is null and the dialog stands alone. The answer tells only
  // how the dialog closed; the selection may have changed even when it is false.
  TfrmSelectObjects dialog(available, selected, QApplication::activeWindow());
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace quelmo
