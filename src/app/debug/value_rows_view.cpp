#include "app/debug/value_rows_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyledItemDelegate>

#include "app/base/memory_shortage.h"
#include "app/debug/value_rows_model.h"
#include "schema/schema_datatypes.h"

namespace quelmo {
namespace {

class TValueEditorDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    auto* line = new QLineEdit(parent);
    line->setFrame(false);
    const TValueEditorRule rule =
        ValueEditorRule(index.data(TValueRowsModel::kDatatypeRole).toInt());
    line->setPlaceholderText(rule.Placeholder);
    if (!rule.Pattern.isEmpty())
      line->setValidator(new QRegularExpressionValidator(QRegularExpression(rule.Pattern), line));
    if (rule.RightAligned) line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* self = const_cast<TValueEditorDelegate*>(this);
    connect(line, &QLineEdit::textEdited, self,
            WithinMemory(QStringLiteral("take the value"), TellShortageInBox,
                         [self, line] { emit self->commitData(line); }));
    return line;
  }

  // Enter in an editor ends the edit, and only that: the dialog's OK (which starts a run) takes
  // the next Enter, once the user has seen the value in its cell.
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* editor = static_cast<QWidget*>(object);
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        return true;
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }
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
    if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled))
      return false;
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    if (!BoxRect(item).contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
      return false;
    if (!click) return true;  // the press and a double click are the box's too
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  }

  static QRect BoxRect(const QStyleOptionViewItem& item) {
    QStyle* style = item.widget != nullptr ? item.widget->style() : QApplication::style();
    const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &item, item.widget),
                     style->pixelMetric(QStyle::PM_IndicatorHeight, &item, item.widget));
    return QStyle::alignedRect(item.direction, Qt::AlignCenter, size, item.rect);
  }
};

}  // namespace

TValueEditorRule ValueEditorRule(int code) {
  const auto datatype = static_cast<TXNR_Datatype>(code);
  if (datatype == TXNR_Datatype::Date) return {QStringLiteral("YYYY-MM-DD"), {}};
  if (datatype == TXNR_Datatype::Time) return {QStringLiteral("HH:MM:SS[.ffffff]"), {}};
  if (datatype == TXNR_Datatype::Year || IsIntegerDatatype(datatype))
    return {{}, QStringLiteral("-?[0-9]+"), true};
  if (IsDateTimeDatatype(datatype)) return {QStringLiteral("YYYY-MM-DD HH:MM:SS[.ffffff]"), {}};
  if (IsNumericDatatype(datatype)) return {{}, QStringLiteral("-?[0-9]*[.]*[0-9]*"), true};
  return {};
}

TValueRowsView::TValueRowsView(TValueRowsModel* model, QWidget* parent)
    : QTableView(parent), rows_(model) {
  setModel(model);
  setItemDelegateForColumn(TValueRowsModel::kValueColumn, new TValueEditorDelegate(this));
  auto* boxes = new TCentredCheckDelegate(this);
  setItemDelegateForColumn(TValueRowsModel::kNullColumn, boxes);
  setItemDelegateForColumn(TValueRowsModel::kDefaultColumn, boxes);
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(TValueRowsModel::kValueColumn, QHeaderView::Stretch);
  setColumnWidth(TValueRowsModel::kNameColumn, 140);
  setColumnWidth(TValueRowsModel::kDatatypeColumn, 120);
  setColumnWidth(TValueRowsModel::kNullColumn, 50);
  setColumnWidth(TValueRowsModel::kDefaultColumn, 60);
  setEditTriggers(QAbstractItemView::AllEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectItems);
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
