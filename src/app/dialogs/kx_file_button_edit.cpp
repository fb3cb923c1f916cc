/*
 * Keeps a full file name beside the text a line edit shows, and lets the user change it by typing
 * or through a file dialog. filename_ is the real value; the visible text may be a shortened copy
 * made by UpdateDisplay. Both ways in end in SetFilename, which updates the hint and calls
 * OnFilenameChange. Focus switches the edit between the shortened read-only view and the editable
 * whole path. Execute builds a dialog, fills it through AssignDialogProperties and takes back the
 * file and the encoding position.
 */
#include "app/dialogs/kx_file_button_edit.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <memory>
#include <stdexcept>

#include "app/base/encoding_selection.h"
#include "app/base/memory_shortage.h"

namespace quelmo {

namespace {

constexpr double kEllipsisShare = 0.95;

// The order matters: EncodingIndex is a position in this list, so its default 0 means ANSI.
std::vector<TkxFileEncoding> DefaultEncodings() {
  return {{"ANSI", TTextEncoding::teANSI},
          {"ASCII", TTextEncoding::teASCII},
          {"Unicode", TTextEncoding::teUnicode},
          {"Big Endian Unicode", TTextEncoding::teBigEndianUnicode},
          {"UTF-8", TTextEncoding::teUTF8},
          {"UTF-7", TTextEncoding::teUTF7}};
}

}  // namespace

TkxFileDialogOptions DefaultDialogOptions(TkxFileDialogType type) {
  // Wrapping the first flag makes | work on TkxFileDialogOptions. The result is 0x3F for opening
  // and 0x77 for saving.
  TkxFileDialogOptions options = TkxFileDialogOptions(ofOverwritePrompt) | ofHideReadOnly |
                                 ofPathMustExist | ofEnableSizing | ofDontAddToRecent;
  return options | (type == fdtSaveFile ? ofNoReadOnlyReturn : ofFileMustExist);
}

TkxRzFileButtonEdit::TkxRzFileButtonEdit(QWidget* parent)
    : QLineEdit(parent),
      DialogOptions(DefaultDialogOptions(fdtOpenFile)),
      Encodings(DefaultEncodings()) {
  setReadOnly(true);
  browse_ = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  browse_->setObjectName(QStringLiteral("actBrowse"));
  browse_->setToolTip(QStringLiteral("Browse..."));
  connect(browse_, &QAction::triggered, this,
          WithinMemory(QStringLiteral("choose the file"), TellShortageInBox, [this] { Execute(); }));
  // textEdited fires for the user's typing and not for setText, so a shortened path put there by
  // UpdateDisplay does not come back as the file name.
  connect(this, &QLineEdit::textEdited, this,
          WithinMemory(QStringLiteral("take the file name"), TellShortageInBox,
                       [this](const QString& text) { TextEdited(text); }));
}

TkxRzFileButtonEdit::~TkxRzFileButtonEdit() = default;

void TkxRzFileButtonEdit::SetFilename(const QString& filename) {
  if (filename == filename_) return;
  const QString previous = filename_;
  filename_ = filename;
  // The hint follows the name unless someone set a hint of their own.
  if (toolTip().isEmpty() || toolTip().compare(previous, Qt::CaseInsensitive) == 0)
    setToolTip(filename_);
  // With the focus the text is left alone, because setText would move the cursor while the user
  // types.
  if (!hasFocus()) UpdateDisplay();
  if (OnFilenameChange) OnFilenameChange();
}

void TkxRzFileButtonEdit::SetDialogType(TkxFileDialogType type) {
  dialog_type_ = type;
  DialogOptions = DefaultDialogOptions(dialog_type_);
}

void TkxRzFileButtonEdit::SetShowPathWithEllipsis(bool on) {
  show_path_with_ellipsis_ = on;
  // The two modes exclude each other, since a shortened path must not be edited. Both can be off,
  // which gives the whole path, read-only.
  if (on) allow_key_edit_ = false;
  setReadOnly(!allow_key_edit_);
  UpdateDisplay();
}

void TkxRzFileButtonEdit::SetAllowKeyEdit(bool on) {
  allow_key_edit_ = on;
  if (on) show_path_with_ellipsis_ = false;
  setReadOnly(!allow_key_edit_);
  UpdateDisplay();
}

QString TkxRzFileButtonEdit::ShortenPath(const QString& path) const {
  int buttons = 0;
  // The icon buttons are child tool buttons that take room from the text. With 220 pixels and one
  // 20-pixel button, the path gets (220 - 20) * 0.95 = 190.
  for (const QToolButton* button : findChildren<QToolButton*>())
    if (button->isVisibleTo(this)) buttons += button->width();
  const int width = int((contentsRect().width() - buttons) * kEllipsisShare);
  return fontMetrics().elidedText(path, Qt::ElideMiddle, width);
}

void TkxRzFileButtonEdit::UpdateDisplay() {
  const QString shown = show_path_with_ellipsis_ ? ShortenPath(filename_) : filename_;
  if (text() != shown) setText(shown);
}

void TkxRzFileButtonEdit::TextEdited(const QString& text) {
  if (!isReadOnly()) SetFilename(text);
}

void TkxRzFileButtonEdit::focusInEvent(QFocusEvent* event) {
  // Remembered for focusOutEvent, because the next call sets allow_key_edit_. That call also turns
  // the ellipsis off, so the whole path is in place before any typing.
  allow_key_edit_before_focus_ = allow_key_edit_;
  SetAllowKeyEdit(true);
  QLineEdit::focusInEvent(event);
}

void TkxRzFileButtonEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (allow_key_edit_before_focus_)
    SetAllowKeyEdit(true);
  else
    SetShowPathWithEllipsis(true);
}

void TkxRzFileButtonEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  if (!hasFocus()) UpdateDisplay();
}

void TkxRzFileButtonEdit::AssignDialogProperties(QObject* dialog_object) {
  auto* dialog = qobject_cast<QFileDialog*>(dialog_object);
  if (!dialog) throw std::invalid_argument("Unknown dialog class in AssignDialogProperties");
  // Our own dialog (not the desktop's), so it can hold the encoding choice.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setDirectory(InitialDir.isEmpty() ? QDir::currentPath() : InitialDir);
  dialog->setNameFilters(Filter.isEmpty() ? QStringList() : Filter.split(QStringLiteral(";;")));
  const QStringList filters = dialog->nameFilters();
  // FilterIndex counts from 1: with "SQL Files (*.sql);;All Files (*)" a 2 selects filters[1], all
  // files. Out of range, the dialog keeps its own choice.
  if (FilterIndex >= 1 && FilterIndex <= filters.size())
    dialog->selectNameFilter(filters[FilterIndex - 1]);
  const bool save = dialog_type_ == fdtSaveFile;
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(DialogOptions.testFlag(ofFileMustExist) ? QFileDialog::ExistingFile
                                                              : QFileDialog::AnyFile);
  dialog->setOption(QFileDialog::DontConfirmOverwrite, !DialogOptions.testFlag(ofOverwritePrompt));
  dialog->setDefaultSuffix(DefaultExt);
  if (!filename_.isEmpty()) dialog->selectFile(filename_);
  if (!DialogTitle.isEmpty()) dialog->setWindowTitle(DialogTitle);
  connect(dialog, &QFileDialog::currentChanged, this,
          WithinMemory(QStringLiteral("read the file's encoding"), TellShortageInBox,
                       [this, dialog](const QString& path) {
                         if (UseTextDialog && UseTextFileAutoEncodingDetection)
                           DetectEncodingOnSelection(*dialog, path);
                         else if (OnDialogSelectionChange)
                           OnDialogSelectionChange(*dialog, path);
                       }));
  if (!UseTextDialog) return;
  auto* combo = new QComboBox(dialog);
  // Execute looks the combo up by this name; without UseTextDialog it finds none and sets
  // EncodingIndex to -1.
  combo->setObjectName(QString::fromLatin1(kEncodingComboName));
  for (const TkxFileEncoding& encoding : Encodings)
    combo->addItem(encoding.Name, static_cast<int>(encoding.Encoding));
  combo->setCurrentIndex(EncodingIndex);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(QStringLiteral("Encoding:"), dialog), row, 0);
    grid->addWidget(combo, row, 1);
  }
}

void TkxRzFileButtonEdit::DetectEncodingOnSelection(QFileDialog& dialog, const QString& path) {
  SelectDetectedEncoding(&dialog, path);
  // Runs after the detection, so a handler can still change the choice it made.
  if (OnDialogSelectionChange) OnDialogSelectionChange(dialog, path);
}

bool TkxRzFileButtonEdit::Execute() {
  if (dialog_type_ != fdtOpenFile && dialog_type_ != fdtSaveFile)
    throw std::invalid_argument("Unhandled dialog type in \"Execute\" method.");
  auto dialog = std::make_unique<QFileDialog>(this);
  dialog_ = dialog.get();
  AssignDialogProperties(dialog.get());
  // An accepted dialog without a file counts as cancelled.
  const bool confirmed = dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
  if (confirmed) {
    auto* combo = dialog->findChild<QComboBox*>(QString::fromLatin1(kEncodingComboName));
    // Stored before SetFilename, so OnFilenameChange already sees the encoding that belongs to the
    // new file.
    EncodingIndex = combo ? combo->currentIndex() : -1;
    SetFilename(dialog->selectedFiles().front());
  }
  // Called after a cancel too, while the dialog is still alive and Dialog() still returns it.
  if (OnDialogExecuted) OnDialogExecuted(*dialog, !confirmed);
  dialog_ = nullptr;
  return confirmed;
}

}  // namespace quelmo
