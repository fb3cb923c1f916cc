/*
 * Opens, fills and reads back the cell editors of the parameters grid. The view asks createEditor
 * for a widget chosen by column and, in the value column, by the row's type; setEditorData then
 * loads the cell's edit text, and setModelData writes the text back if it differs. Picking a type
 * or a file does not wait for the cell to lose focus: it goes through CommitAndClose. The open
 * editor is remembered in editor_, so that EndEdit can finish it from outside before the rows are
 * read or replaced.
 */
#include "app/sql/query_params_delegate.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include "app/base/memory_shortage.h"
#include "app/sql/query_params_model.h"

namespace quelmo {

namespace {

// MySQL dates start at 1000-01-01; QDateEdit would start at 1752.
const QDate kFirstDate(1000, 1, 1);
const QDate kLastDate(9999, 12, 31);
const QString kIsoDate = QStringLiteral("yyyy-MM-dd");

// What may be typed: digits and separators in the place of the ISO form; whether the text is
// a value is decided when the statement runs.
const char* const kIntegerPattern = "-?[0-9]*";
// Unfinished input must pass: "-", "." and the empty text all match, while "1e5" does not.
const char* const kNumberPattern = "-?[0-9]*[.]?[0-9]*";
// The later parts are optional, so the text matches at every keystroke on the way to
// "-12:30:05.25"; a fourth hour digit is refused.
const char* const kTimePattern = "-?[0-9]{0,3}(:[0-9]{0,2}(:[0-9]{0,2}([.][0-9]{0,6})?)?)?";
// A blank or a "T" may part date and time. The nesting lets a time follow only once both dashes
// are there: "2024-05 10" cannot be typed, "2024-05-01 10" can.
const char* const kDateTimePattern =
    "[0-9]{0,4}(-[0-9]{0,2}(-[0-9]{0,2}([ T][0-9]{0,2}(:[0-9]{0,2}(:[0-9]{0,2}([.][0-9]{0,6})?)?)?)"
    "?)?)?";

QString AskForFile(QWidget* parent) {
  // Every file, also those without an extension.
  return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                      QStringLiteral("All Files (*)"));
}

QLineEdit* PatternEdit(QWidget* parent, const char* pattern, bool right_aligned) {
  auto* edit = new QLineEdit(parent);
  edit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(pattern)), edit));
  if (right_aligned) edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return edit;
}

// An index of some other model, such as a proxy, counts as "Unknown", for which CreateValueEditor
// opens nothing.
TParamDataType RowType(const QModelIndex& index) {
  const auto* model = qobject_cast<const TQueryParamsModel*>(index.model());
  return model ? model->Row(index.row()).Type : pdtUnknown;
}

}  // namespace

TBlobFileEditor::TBlobFileEditor(std::function<QString(QWidget*)> choose_file, QWidget* parent)
    : QWidget(parent), choose_file_(std::move(choose_file)), edit_(new QLineEdit(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* button = new QToolButton(this);
  button->setText(QStringLiteral("..."));
  layout->addWidget(edit_);
  layout->addWidget(button);
  // The view gives the focus to the editor as a whole; the proxy passes it to the text, so typing
  // works at once.
  setFocusProxy(edit_);
  connect(
      button, &QToolButton::clicked, this,
      WithinMemory(QStringLiteral("choose the file"), TellShortageInBox, [this] { ChooseFile(); }));
}

QString TBlobFileEditor::FileName() const {
  return edit_->text();
}

void TBlobFileEditor::SetFileName(const QString& name) {
  edit_->setText(name);
}

void TBlobFileEditor::ChooseFile() {
  const QString name = choose_file_(this);
  // A cancelled dialog gives an empty name, which keeps the present one and commits nothing.
  if (name.isEmpty()) return;
  // The name is set before the signal, because the delegate's slot reads it back through
  // setModelData.
  SetFileName(name);
  emit FileChosen(this);
}

TQueryParamsDelegate::TQueryParamsDelegate(QObject* parent)
    : QStyledItemDelegate(parent), ChooseFile(AskForFile) {}

// Commit comes first: closing leads the view to destroyEditor, after which the editor's text must
// no longer be read.
void TQueryParamsDelegate::CommitAndClose(QWidget* editor) {
  emit commitData(editor);
  emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TQueryParamsDelegate::EndEdit() {
  if (editor_) CommitAndClose(editor_);
}

QWidget* TQueryParamsDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
  QWidget* editor = nullptr;
  if (index.column() == TQueryParamsModel::kTypeColumn) {
    auto* list = new QComboBox(parent);
    for (int type = 0; type < kParamDataTypeCount; ++type) {
      const std::string_view name = ParamDataTypeName(static_cast<TParamDataType>(type));
      list->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    }
    list->setMaxVisibleItems(16);
    // createEditor is const, but the signals that commit and close are not.
    auto* self = const_cast<TQueryParamsDelegate*>(this);
    // activated comes only from the user's choice, so setCurrentIndex in setEditorData does not
    // commit.
    connect(list, &QComboBox::activated, self,
            WithinMemory(QStringLiteral("take the type"), TellShortageInBox,
                         [self, list] { self->CommitAndClose(list); }));
    editor = list;
  } else if (index.column() == TQueryParamsModel::kValueColumn) {
    editor = CreateValueEditor(parent, index);
  } else {
    editor = QStyledItemDelegate::createEditor(parent, option, index);
  }
  editor_ = editor;
  return editor;
}

QWidget* TQueryParamsDelegate::CreateValueEditor(QWidget* parent, const QModelIndex& index) const {
  switch (RowType(index)) {
    case pdtBLOB: {
      // The editor gets its own copy of the ChooseFile function; setting another one later reaches
      // only editors opened after that.
      auto* editor = new TBlobFileEditor(ChooseFile, parent);
      auto* self = const_cast<TQueryParamsDelegate*>(this);
      connect(editor, &TBlobFileEditor::FileChosen, self,
              WithinMemory(QStringLiteral("take the file"), TellShortageInBox,
                           [self](QWidget* chosen) { self->CommitAndClose(chosen); }));
      return editor;
    }
    case pdtDate: {
      auto* editor = new QDateEdit(parent);
      editor->setDisplayFormat(kIsoDate);
      editor->setDateRange(kFirstDate, kLastDate);
      editor->setCalendarPopup(true);
      return editor;
    }
    case pdtDateTime:
      return PatternEdit(parent, kDateTimePattern, false);
    case pdtTime:
      return PatternEdit(parent, kTimePattern, false);
    case pdtInteger:
      return PatternEdit(parent, kIntegerPattern, true);
    case pdtNumeric:
      return PatternEdit(parent, kNumberPattern, true);
    case pdtCharacter:
    case pdtGUID:
      return new QLineEdit(parent);
    // A Boolean is changed by its check box and an "Unknown" value not at all; the model's flags
    // make neither editable.
    case pdtBoolean:
    case pdtUnknown:
      break;
  }
  return nullptr;
}

void TQueryParamsDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const QString text = index.data(Qt::EditRole).toString();
  if (auto* list = qobject_cast<QComboBox*>(editor)) {
    list->setCurrentIndex(list->findText(text));
  } else if (auto* blob = qobject_cast<TBlobFileEditor*>(editor)) {
    blob->SetFileName(text);
  } else if (auto* date = qobject_cast<QDateEdit*>(editor)) {
    const QDate value = QDate::fromString(text, kIsoDate);
    // The date edit cannot be empty, so a text that is no ISO date, such as "2024-02-30", opens on
    // today.
    date->setDate(value.isValid() ? value : QDate::currentDate());
  } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
    edit->setText(text);
  }
}

void TQueryParamsDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                        const QModelIndex& index) const {
  QString text;
  if (auto* list = qobject_cast<QComboBox*>(editor)) {
    text = list->currentText();
  } else if (auto* blob = qobject_cast<TBlobFileEditor*>(editor)) {
    text = blob->FileName();
  } else if (auto* date = qobject_cast<QDateEdit*>(editor)) {
    text = date->date().toString(kIsoDate);
  } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
    text = edit->text();
  } else {
    return;
  }
  // Leaving an editor unchanged changes nothing: a NULL row stays NULL.
  if (text != index.data(Qt::EditRole).toString()) model->setData(index, text, Qt::EditRole);
}

void TQueryParamsDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  // Another editor may already be open when this one goes, so only the remembered one is
  // forgotten. The base class deletes later, and the QPointer alone would still name a closed
  // editor for a while.
  if (editor_ == editor) editor_ = nullptr;
  QStyledItemDelegate::destroyEditor(editor, index);
}

}  // namespace quelmo
