/*
 * Lets the user fill the value rows from the keyboard. A printable key on a cell reaches
 * keyPressEvent, which goes to the row's value and opens its editor with that key; the editor then
 * commits after each edit, so the model keeps up while it is open. Tab is settled by NextValueCell
 * whichever way it comes: from a cell through focusNextPrevChild, from an editor through the
 * delegate's eventFilter, closeEditor and moveCursor. ValueEditorRule gives each editor its
 * placeholder, pattern and wording by datatype.
 */
#include "app/debug/value_rows_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "app/base/memory_shortage.h"
#include "app/debug/value_rows_model.h"
#include "schema/schema_datatypes.h"

namespace quelmo {
namespace {

QString DatatypeTextOf(const QModelIndex& cell) {
  return cell.siblingAtColumn(TValueRowsModel::kDatatypeColumn).data().toString();
}

// Supplies the line edit of a value cell and takes Enter and Tab from it. Moving the text between
// editor and model is left to the base delegate, which uses the model's EditRole.
class TValueEditorDelegate : public QStyledItemDelegate {
 public:
  explicit TValueEditorDelegate(TValueRowsView* view) : QStyledItemDelegate(view), view_(view) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    auto* line = new QLineEdit(parent);
    line->setFrame(false);
    const TValueEditorRule rule =
        ValueEditorRule(index.data(TValueRowsModel::kDatatypeRole).toInt());
    line->setPlaceholderText(rule.Placeholder);
    // The validator matches the whole text but lets an unfinished one stand: for an integer "-"
    // stays, while "a" is refused at once.
    if (!rule.Pattern.isEmpty())
      line->setValidator(new QRegularExpressionValidator(QRegularExpression(rule.Pattern), line));
    if (rule.RightAligned) line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // createEditor is const but the commitData signal is not, hence the cast. The signal used is
    // textEdited, which fires for the user's changes only, so filling the editor from the model
    // does not commit it back.
    auto* self = const_cast<TValueEditorDelegate*>(this);
    connect(line, &QLineEdit::textEdited, self,
            WithinMemory(QStringLiteral("take the value"), TellShortageInBox,
                         [self, line] { emit self->commitData(line); }));
    // The validator drops a refused key without a sound.
    connect(line, &QLineEdit::inputRejected, view_,
            [view = view_, cell = QPersistentModelIndex(index), takes = rule.Takes] {
              // The cell is held as a persistent index because the editor can outlive changes to
              // the rows.
              view->TellNotTaken(cell, QStringLiteral("Not taken: a value of type %1 takes %2.")
                                           .arg(DatatypeTextOf(cell), takes));
            });
    return line;
  }

  bool eventFilter(QObject* object, QEvent* event) override {
    auto* editor = static_cast<QWidget*>(object);
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // Enter in an editor ends the edit, and only that: the dialog's OK (which starts a run)
      // takes the next Enter, once the user has seen the value in its cell.
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // The commit has to come before the close, which gives the editor up with whatever text it
        // holds. Returning true keeps the key from the line edit and from the dialog.
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        return true;
      }
      // Every key was taken as typed, so a text the type cannot end with yet ("-", nothing)
      // does not hold Tab in the cell.
      const bool back = key->key() == Qt::Key_Backtab ||
                        (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
      // Tab with Ctrl or Alt is not a move between values and falls through to the base.
      if ((key->key() == Qt::Key_Tab || back) &&
          !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        emit commitData(editor);
        emit closeEditor(editor, back ? QAbstractItemDelegate::EditPreviousItem
                                      : QAbstractItemDelegate::EditNextItem);
        return true;
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  TValueRowsView* view_;
};

// The NULL and Default boxes, centred in their narrow columns; a click on the box toggles it
// (the space key still reaches the base delegate).
class TCentredCheckDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    QStyle* style = item.widget != nullptr ? item.widget->style() : QApplication::style();
    // The item is drawn first without its box, which gives the background and selection, and the
    // box is then drawn in the centre. A Default cell whose row has no default returns no check
    // state, so it has no indicator and stays blank.
    const bool has_box = (item.features & QStyleOptionViewItem::HasCheckIndicator) != 0;
    item.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
    if (!has_box) return;
    QStyleOptionViewItem box = item;
    box.rect = BoxRect(item);
    box.state &= ~QStyle::State_HasFocus;
    box.state |= item.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, item.widget);
  }

  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    const bool click = event->type() == QEvent::MouseButtonRelease;
    if (!click && event->type() != QEvent::MouseButtonPress &&
        event->type() != QEvent::MouseButtonDblClick)
      return QStyledItemDelegate::editorEvent(event, model, option, index);
    // False hands the event back to the view, so a click beside the box still selects the cell.
    if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled))
      return false;
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    if (!BoxRect(item).contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
      return false;
    // Only the release toggles. If the press did so as well, one click would set the box and clear
    // it again.
    if (!click) return true;  // the press and a double click are the box's too
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  }

  // Painting and hit testing share this rectangle, so the area that reacts is the box that is
  // seen.
  static QRect BoxRect(const QStyleOptionViewItem& item) {
    QStyle* style = item.widget != nullptr ? item.widget->style() : QApplication::style();
    const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &item, item.widget),
                     style->pixelMetric(QStyle::PM_IndicatorHeight, &item, item.widget));
    return QStyle::alignedRect(item.direction, Qt::AlignCenter, size, item.rect);
  }
};

}  // namespace

TValueEditorRule ValueEditorRule(int code) {
  // The first match wins, and single types are asked before the groups, so Date and Time keep
  // their own placeholders whatever the group tests cover.
  const auto datatype = static_cast<TXNR_Datatype>(code);
  if (datatype == TXNR_Datatype::Date) return {QStringLiteral("YYYY-MM-DD"), {}};
  if (datatype == TXNR_Datatype::Time) return {QStringLiteral("HH:MM:SS[.ffffff]"), {}};
  if (datatype == TXNR_Datatype::Year || IsIntegerDatatype(datatype))
    return {{},
            QStringLiteral("-?[0-9]+"),
            true,
            QStringLiteral("only digits, after an optional minus sign")};
  if (IsDateTimeDatatype(datatype)) return {QStringLiteral("YYYY-MM-DD HH:MM:SS[.ffffff]"), {}};
  // Each part is optional, so "-", ".5" and "12." can all stand while typing; "1e5" stops at the
  // e.
  if (IsNumericDatatype(datatype))
    return {{},
            QStringLiteral("-?[0-9]*[.]*[0-9]*"),
            true,
            QStringLiteral("only digits and a point, after an optional minus sign")};
  return {};
}

TValueRowsView::TValueRowsView(TValueRowsModel* model, QWidget* parent)
    : QTableView(parent), rows_(model) {
  // The model comes first because the header has no sections to size before it is set.
  setModel(model);
  setItemDelegateForColumn(TValueRowsModel::kValueColumn, new TValueEditorDelegate(this));
  // One delegate serves both columns. The view does not take over a column's delegate, so it is
  // the parent given here that deletes it.
  auto* boxes = new TCentredCheckDelegate(this);
  setItemDelegateForColumn(TValueRowsModel::kNullColumn, boxes);
  setItemDelegateForColumn(TValueRowsModel::kDefaultColumn, boxes);
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(TValueRowsModel::kValueColumn, QHeaderView::Stretch);
  setColumnWidth(TValueRowsModel::kNameColumn, 140);
  setColumnWidth(TValueRowsModel::kDatatypeColumn, 120);
  setColumnWidth(TValueRowsModel::kNullColumn, 50);
  setColumnWidth(TValueRowsModel::kDefaultColumn, 60);
  // This includes CurrentChanged: merely moving to a value cell opens its editor, which
  // keyPressEvent has to suspend for its own move.
  setEditTriggers(QAbstractItemView::AllEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectItems);
}

QModelIndex TValueRowsView::NextValueCell(bool next) const {
  const QModelIndex current = currentIndex();
  if (!current.isValid())
    return rows_->rowCount() > 0 ? rows_->index(0, TValueRowsModel::kValueColumn) : QModelIndex();
  // The row's own value when the current cell stands before (after) it.
  const int column = current.column();
  // From the name cell of row 2, Tab goes to the value of row 2; from that value it goes to row 3.
  // Backtab from the NULL box of row 2 goes to the value of row 2, and from the value to row 1.
  int row = current.row();
  if (next ? column >= TValueRowsModel::kValueColumn : column <= TValueRowsModel::kValueColumn)
    row += next ? 1 : -1;
  if (row < 0 || row >= rows_->rowCount()) return {};
  return rows_->index(row, TValueRowsModel::kValueColumn);
}

QModelIndex TValueRowsView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  // An editor's Tab (EditNextItem) asks here too.
  if (action == MoveNext || action == MovePrevious) return NextValueCell(action == MoveNext);
  return QTableView::moveCursor(action, modifiers);
}

bool TValueRowsView::focusNextPrevChild(bool next) {
  const QModelIndex target = NextValueCell(next);
  // QWidget's version is called on purpose: the table's own would treat Tab as a key for moving
  // between cells.
  if (!target.isValid()) return QWidget::focusNextPrevChild(next);
  setCurrentIndex(target);
  return true;
}

void TValueRowsView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  const bool tab = hint == QAbstractItemDelegate::EditNextItem ||
                   hint == QAbstractItemDelegate::EditPreviousItem;
  const bool next = hint == QAbstractItemDelegate::EditNextItem;
  // This is asked before the base call, which moves the current cell. With rows 0 to 2, Tab in row
  // 1 moves to row 2; asked afterwards there would be no next value, and the focus would leave the
  // table one row early.
  const bool leave = tab && !NextValueCell(next).isValid();
  QTableView::closeEditor(editor, hint);
  // Tab in the last row's editor goes on past the table, as it does from the cell.
  if (leave) QWidget::focusNextPrevChild(next);
}

void TValueRowsView::keyPressEvent(QKeyEvent* event) {
  // Tab left to the base would open the current cell's editor with the Tab in it.
  if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
    event->ignore();
    return;
  }
  const QModelIndex current = currentIndex();
  const QString text = event->text();
  // Arrow keys bring no printable text, Enter brings a control character, and shortcuts carry a
  // modifier; all of these go to the base class.
  const bool typed =
      current.isValid() && !text.isEmpty() && text.at(0).isPrint() &&
      !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  // Space on a check box is the box's.
  if (!typed || (text == QStringLiteral(" ") && (current.flags() & Qt::ItemIsUserCheckable))) {
    QTableView::keyPressEvent(event);
    return;
  }
  const QModelIndex value = current.siblingAtColumn(TValueRowsModel::kValueColumn);
  event->accept();
  // A Boolean's value cell is not editable, so typing "5" in such a row only moves to the box and
  // says why.
  if (!(value.flags() & Qt::ItemIsEditable)) {
    setCurrentIndex(value);
    TellNotTaken(value, QStringLiteral("Not taken: a value of type %1 is its check box; Space "
                                       "sets or clears it.")
                            .arg(DatatypeTextOf(value)));
    return;
  }
  if (current != value) {
    // The editor opens with the key in it, not on the move.
    const EditTriggers triggers = editTriggers();
    // With CurrentChanged on, the move itself would open the editor, and the edit call below would
    // find the cell already being edited.
    setEditTriggers(triggers & ~CurrentChanged);
    setCurrentIndex(value);
    setEditTriggers(triggers);
  }
  // The event goes along so that the new editor receives the key, which thus passes the validator
  // like any later one.
  if (!edit(value, AnyKeyPressed, event)) QTableView::keyPressEvent(event);
}

void TValueRowsView::TellNotTaken(const QModelIndex& cell, const QString& why) {
  // The rectangle is in viewport coordinates, so the viewport does the mapping. Passing it on lets
  // the tip vanish once the mouse leaves the cell.
  const QRect rect = visualRect(cell);
  QToolTip::showText(viewport()->mapToGlobal(rect.bottomLeft()), why, viewport(), rect);
}

void TValueRowsView::PostEditor() {
  // Editors closed already are hidden, awaiting deletion.
  for (auto* editor : viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
    if (editor->isHidden()) continue;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

}  // namespace quelmo
