/*
 * Shows named values in a table with a text cell and a NULL box per row. Typing reaches the table
 * through the delegate, which commits each key; the resulting itemChanged runs ValueEdited, which
 * clears the box. AddRow and SetRow block the table's signals, so filling it from code does not
 * count as an edit.
 */
#include "app/debug/value_grid.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace quelmo {
namespace {

// Commits each key typed, so the NULL box clears while the user types and nothing is lost
// when OK is pressed with the editor still open.
class TCommitEachKeyDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      auto* self = const_cast<TCommitEachKeyDelegate*>(this);
      // textEdited fires for the user's typing and not for setText, so loading the cell's text
      // into the editor commits nothing.
      connect(line, &QLineEdit::textEdited, self, [self, line] { emit self->commitData(line); });
    }
    return editor;
  }
};

QTableWidgetItem* ReadOnlyItem(const std::string& text) {
  auto* item = new QTableWidgetItem(QString::fromStdString(text));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

TValueGrid::TValueGrid(const QString& name_caption, const QString& value_caption, QWidget* parent)
    : QTableWidget(0, 4, parent) {
  setHorizontalHeaderLabels(
      {name_caption, QStringLiteral("Datatype"), value_caption, QStringLiteral("NULL")});
  // The view does not take ownership of a delegate, so the grid is made its parent.
  setItemDelegateForColumn(kValueColumn, new TCommitEachKeyDelegate(this));
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(kValueColumn, QHeaderView::Stretch);
  setColumnWidth(0, 140);
  setColumnWidth(1, 120);
  setColumnWidth(kNullColumn, 50);
  setEditTriggers(QAbstractItemView::AllEditTriggers);
  connect(this, &QTableWidget::itemChanged, this, &TValueGrid::ValueEdited);
}

void TValueGrid::AddRow(const std::string& name, const std::string& datatype) {
  const QSignalBlocker quiet(this);
  const int row = rowCount();
  insertRow(row);
  setItem(row, 0, ReadOnlyItem(name));
  setItem(row, 1, ReadOnlyItem(datatype));
  setItem(row, kValueColumn, new QTableWidgetItem);
  auto* null = new QTableWidgetItem;
  null->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
  // A new row is NULL until something is typed or SetRow says otherwise.
  null->setCheckState(Qt::Checked);
  setItem(row, kNullColumn, null);
}

TValueRow TValueGrid::Row(int row) const {
  return {item(row, 0)->text().toStdString(), item(row, kValueColumn)->text().toStdString(),
          item(row, kNullColumn)->checkState() == Qt::Checked};
}

void TValueGrid::SetRow(int row, const std::string& value, bool is_null) {
  // Text and box are set as given: SetRow(0, "5", true) leaves both the text and the NULL mark.
  const QSignalBlocker quiet(this);
  item(row, kValueColumn)->setText(QString::fromStdString(value));
  item(row, kNullColumn)->setCheckState(is_null ? Qt::Checked : Qt::Unchecked);
}

// The match is exact, case included; the first of several equal names wins, and -1 means none.
int TValueGrid::FindRow(const std::string& name) const {
  for (int row = 0; row < rowCount(); ++row)
    if (item(row, 0)->text().toStdString() == name) return row;
  return -1;
}

void TValueGrid::ValueEdited(QTableWidgetItem* changed) {
  // Emptying a cell does not bring NULL back: typing "5" clears the box, and deleting it leaves an
  // empty string.
  if (changed->column() != kValueColumn || changed->text().isEmpty()) return;
  QTableWidgetItem* null = item(changed->row(), kNullColumn);
  if (null != nullptr && null->checkState() == Qt::Checked) {
    const QSignalBlocker quiet(this);
    null->setCheckState(Qt::Unchecked);
  }
}

}  // namespace quelmo
