/*
 * Shows a routine's parameters as an editable grid above a list of earlier value sets, and copies
 * a picked set into the grid. SetGridControls changes the rows under one lasting grid widget;
 * SetHistory changes the history and refills the list. The list runs opposite to the history, so
 * rows and entries are matched by Count() - 1 - row, which holds as long as the list is refilled
 * after the history changes elsewhere. Refilling and deleting block the list's signals, so neither
 * overwrites entered values.
 */
#include "app/debug/edit_procedure_param_values_frame.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "app/base/application_images.h"
#include "app/base/memory_shortage.h"
#include "app/debug/value_rows_view.h"
#include "app/editor/param_values_cache.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {
namespace {

constexpr int kHistoryColumnWidth = 128;
constexpr int kDeleteImage = 36;  // the trash can

IXNR_Parameter* RoutineParameter(IXNR_SchemaObject* routine, int index) {
  if (auto* procedure = dynamic_cast<IXNR_StoredProcedure*>(routine))
    return procedure->GetInputParameter(index);
  return dynamic_cast<IXNR_StoredFunction*>(routine)->GetParameter(index);
}

int InputParameterCount(IXNR_SchemaObject* routine) {
  if (auto* procedure = dynamic_cast<IXNR_StoredProcedure*>(routine))
    return procedure->GetInputParameterCount();
  if (auto* function = dynamic_cast<IXNR_StoredFunction*>(routine))
    return function->GetParameterCount();
  // An object of neither kind gets no rows, so the constructor never asks RoutineParameter about
  // it.
  return 0;
}

int IndexOfName(const QStringList& names, const QString& name) {
  for (int i = 0; i < names.size(); ++i)
    if (names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// The names of every entry, without duplicates, compared and sorted without regard to case.
QStringList HistoryNames(const TParamValuesCache& history) {
  QStringList names;
  for (int i = 0; i < history.Count(); ++i)
    for (const TParamValueLine& line : history.GetEntry(i)->Lines()) {
      const QString name = QString::fromStdString(line.name);
      // The first spelling met becomes the heading: "id" in entry 0 and "ID" in entry 1 share one
      // column, "id".
      if (IndexOfName(names, name) < 0) names << name;
    }
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  return names;
}

}  // namespace

TfrmEditProcedureParamValuesFrame::TfrmEditProcedureParamValuesFrame(QWidget* parent,
                                                                     IXNR_SchemaObject* routine,
                                                                     TParamValuesCache* history)
    : TfrmQuelmoFrame(parent),
      lvHistory(new QTreeWidget(this)),
      btnDeleteHistory(new QToolButton(this)),
      routine_(routine),
      history_pane_(new QWidget(this)) {
  setObjectName(QStringLiteral("frmEditProcedureParamValuesFrame"));
  Ask = [](const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    return MessageDlgDSA(text, type, buttons, 0);
  };
  lvHistory->setObjectName(QStringLiteral("lvHistory"));
  lvHistory->setRootIsDecorated(false);
  lvHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
  btnDeleteHistory->setIcon(ApplicationImage(kDeleteImage));
  btnDeleteHistory->setToolTip(QStringLiteral("Delete Values from History"));
  btnDeleteHistory->setEnabled(false);
  auto* history_layout = new QHBoxLayout(history_pane_);
  history_layout->setContentsMargins(0, 0, 0, 0);
  history_layout->addWidget(lvHistory, 1);
  auto* tools = new QVBoxLayout;
  tools->addWidget(btnDeleteHistory);
  tools->addStretch();
  history_layout->addLayout(tools);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName(QStringLiteral("splitter"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);
  // This first call creates grid_, so it must come before the splitter takes the grid; later calls
  // reuse that widget and its place.
  SetGridControls(InputParameterCount(routine_));
  splitter->addWidget(grid_);
  splitter->addWidget(history_pane_);
  connect(lvHistory, &QTreeWidget::currentItemChanged, this,
          WithinMemory(QStringLiteral("take the values from the history"), TellShortageInBox,
                       [this] { HistoryRowChanged(); }));
  connect(btnDeleteHistory, &QToolButton::clicked, this,
          WithinMemory(QStringLiteral("delete the values"), TellShortageInBox,
                       [this] { DeleteValuesFromHistory(); }));
  SetHistory(history);
}

TfrmEditProcedureParamValuesFrame::~TfrmEditProcedureParamValuesFrame() = default;

void TfrmEditProcedureParamValuesFrame::SetGridControls(int count) {
  if (routine_ == nullptr) throw std::logic_error("No object assigned in SetGridControls?");
  std::vector<IXNR_Parameter*> params;
  for (int i = 0; i < count; ++i) params.push_back(RoutineParameter(routine_, i));
  auto datasource = std::make_unique<TParamValuesDatasource>(std::move(params));
  datasource->InitValues();
  if (grid_ == nullptr) {
    grid_ = new TValueRowsView(datasource.get(), this);
    grid_->setObjectName(QStringLiteral("gridParams"));
  } else {
    grid_->setModel(datasource.get());
  }
  // The assignment destroys the previous datasource, so the grid has to be on the new model by
  // now.
  datasource_ = std::move(datasource);
  if (count > 0) grid_->setCurrentIndex(datasource_->index(0, TValueRowsModel::kValueColumn));
}

int TfrmEditProcedureParamValuesFrame::GetParamCount() const {
  return datasource_->rowCount();
}

TParamValue TfrmEditProcedureParamValuesFrame::GetParamValue(int index) const {
  return datasource_->GetParamValue(index);
}

// Just the pointer is kept, so the history must outlive this frame or be replaced here first.
void TfrmEditProcedureParamValuesFrame::SetHistory(TParamValuesCache* history) {
  history_ = history;
  FillHistoryView();
}

void TfrmEditProcedureParamValuesFrame::FillHistoryView() {
  // clear() drops the current item; unblocked, that would run HistoryRowChanged in the middle of
  // the refill. The button is therefore disabled by hand below.
  const QSignalBlocker quiet(lvHistory);
  lvHistory->clear();
  history_pane_->setVisible(history_ != nullptr);
  btnDeleteHistory->setEnabled(false);
  if (history_ == nullptr) return;
  const QStringList names = HistoryNames(*history_);
  lvHistory->setColumnCount(static_cast<int>(names.size()));
  lvHistory->setHeaderLabels(names);
  for (int column = 0; column < names.size(); ++column)
    lvHistory->setColumnWidth(column, kHistoryColumnWidth);
  // Newest first: of three entries, entry 2 becomes list row 0 and entry 0 becomes row 2.
  for (int i = history_->Count() - 1; i >= 0; --i) {
    auto* item = new QTreeWidgetItem(lvHistory);
    for (const TParamValueLine& line : history_->GetEntry(i)->Lines()) {
      const int column = IndexOfName(names, QString::fromStdString(line.name));
      // An empty string shows as a blank cell, just like a name the entry lacks; the NULL and
      // default marks show as their stored text.
      const QString shown =
          line.value == kHistoryEmpty ? QString() : QString::fromStdString(line.value);
      if (column >= 0 && item->text(column).isEmpty()) item->setText(column, shown);
    }
  }
}

void TfrmEditProcedureParamValuesFrame::HistoryRowChanged() {
  // Without a current item the index is -1, which disables the button and leaves the parameter
  // rows alone.
  const int row = lvHistory->indexOfTopLevelItem(lvHistory->currentItem());
  btnDeleteHistory->setEnabled(history_ != nullptr && row >= 0);
  if (row >= 0) PickHistoryRow(row);
}

void TfrmEditProcedureParamValuesFrame::PickHistoryRow(int row) {
  // Undoes the reversal of FillHistoryView: with three entries, row 0 gives 3 - 1 - 0 = entry 2.
  const TParamValuesEntry* entry =
      history_ != nullptr ? history_->GetEntry(history_->Count() - 1 - row) : nullptr;
  if (entry == nullptr) return;
  for (int at = 0; at < datasource_->rowCount(); ++at) {
    // A parameter the entry does not name keeps what it has.
    const TParamValueLine* line = entry->Find(datasource_->Row(at).Name);
    if (line == nullptr) continue;
    // The stored text may be a mark instead of a value, so the marks are tested before it is
    // entered as text.
    if (line->value == kHistoryNull) {
      datasource_->SetValue(at, {});
      datasource_->SetNull(at, true);
    } else if (line->value == kHistoryDefault) {
      datasource_->SetValue(at, {});
      datasource_->SetDefault(at, true);
    } else {
      datasource_->SetValue(at, line->value == kHistoryEmpty ? std::string() : line->value);
      // An empty string is a value of its own, so the NULL mark comes off even when the text is
      // empty.
      datasource_->SetNull(at, false);
    }
  }
}

void TfrmEditProcedureParamValuesFrame::DeleteValuesFromHistory() {
  if (history_ == nullptr) throw std::logic_error("Assertion failure: no history to delete from.");
  QTreeWidgetItem* current = lvHistory->currentItem();
  if (current == nullptr) return;
  if (Ask(QStringLiteral("Are you sure you want to delete these values from the history?"),
          mtConfirmation, {mbYes, mbNo, mbCancel}) != mrYes)
    return;
  // The row is read while the item is still in the list, and Count() before the entry goes; the
  // index would be wrong otherwise.
  const int row = lvHistory->indexOfTopLevelItem(current);
  history_->DeleteEntry(history_->Count() - 1 - row);
  // Deleting the current item can make a neighbour current; the block keeps the neighbour's values
  // from replacing the entered ones, so the button is updated by hand. The columns stay until the
  // next FillHistoryView, even if no entry holds their name any more.
  const QSignalBlocker quiet(lvHistory);
  delete current;
  btnDeleteHistory->setEnabled(lvHistory->currentItem() != nullptr);
}

void TfrmEditProcedureParamValuesFrame::PostEditor() {
  grid_->PostEditor();
}

}  // namespace quelmo
