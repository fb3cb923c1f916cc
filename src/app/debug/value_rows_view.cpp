#include "app/debug/value_rows_view.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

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
    connect(line, &QLineEdit::textEdited, self, [self, line] { emit self->commitData(line); });
    return line;
  }

  // Enter in an editor clicks the dialog's OK as it does elsewhere in the dialog (the view
  // would keep the key while it edits).
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* editor = static_cast<QWidget*>(object);
    auto* dialog = qobject_cast<QDialog*>(editor->window());
    if (event->type() == QEvent::KeyPress && dialog != nullptr) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        emit commitData(editor);
        QCoreApplication::sendEvent(dialog, event);
        return true;
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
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
