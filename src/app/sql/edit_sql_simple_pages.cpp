// TfrmEditSQLSimple: the pages of SQL, the caption and status panes, and files.
#include <QAction>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QTabBar>

#include "app/base/edition_specific.h"
#include "app/base/encoding_selection.h"
#include "app/editor/syntax_memo.h"
#include "app/editor/syntax_memo_files.h"
#include "app/editor/syntax_memo_state.h"
#include "app/sql/edit_sql_simple.h"

namespace quelmo {

namespace {

// Double semicolons separate the filters; the dialog starts with the first one.
const QString kFileFilter = QStringLiteral(
    "All SQL & Script Files (*.sql *.ddl *.dml);;SQL Files (*.sql);;DDL Files (*.ddl);;"
    "DML Files (*.dml);;Text Files (*.txt);;All Files (*)");

}  // namespace

int TfrmEditSQLSimple::CurrentPage() const {
  return page_tabs_->currentIndex();
}

// The page goes into pages_ before its tab exists, because the first tab added to an empty bar
// becomes current at once, and whatever follows that change must find the page. Tabs and pages_
// share their indexes.
void TfrmEditSQLSimple::AddPage() {
  TSQLPage page;
  page.PageNumber = page_tabs_->count() + 1;
  pages_.push_back(page);
  page_tabs_->addTab(GetSQLPageCaption(pages_.back()));
  RenumberPages();
  page_tabs_->setCurrentIndex(page_tabs_->count() - 1);
}

// Copies what the editor and the window hold into the page; its Caption and PageNumber stay as
// they are.
void TfrmEditSQLSimple::StorePage(TSQLPage& page) {
  page.Lines = editor_->TextBytes();
  page.State = SaveSyntaxMemoState(*editor_);
  page.HasState = true;
  page.Modified = modified_;
  page.ReadOnly = editor_->isReadOnly();
  page.FileName = file_name_;
}

// The tab bar must already stand on this page, since SetModified writes the flag to the page of
// the current tab. Read-only state and file name are set first because SetModified and
// UpdateCaption read them.
void TfrmEditSQLSimple::LoadPage(const TSQLPage& page) {
  switching_pages_ = true;
  editor_->SetTextBytes(page.Lines);
  if (page.HasState) RestoreSyntaxMemoState(*editor_, page.State);
  switching_pages_ = false;
  editor_->setReadOnly(page.ReadOnly);
  file_name_ = page.FileName;
  SetModified(page.Modified);
  UpdateCaption();
}

// Stores the page being left, then loads the new one. A `from` of -1 stores nothing, and neither
// does a deletion: by then the indexes have moved, and the deleted text would land in a
// neighbouring page.
void TfrmEditSQLSimple::SwitchPage(int from, int to) {
  if (!deleting_page_ && from >= 0 && from < static_cast<int>(pages_.size()) && from != to) {
    StorePage(pages_[from]);
  }
  shown_page_ = to;
  if (to >= 0 && to < static_cast<int>(pages_.size())) LoadPage(pages_[to]);
}

void TfrmEditSQLSimple::DeletePage() {
  if (pages_.size() <= 1) return;
  const int index = page_tabs_->currentIndex();
  deleting_page_ = true;
  // Erased before the tab goes, so that pages_ already has its new order when removeTab changes
  // the current tab.
  pages_.erase(pages_.begin() + index);
  // The page now at that place shows, or the one before when the last went.
  shown_page_ = -1;
  page_tabs_->removeTab(index);
  deleting_page_ = false;
  // With three pages, deleting index 0 shows the old second page, now at 0; deleting index 2 gives
  // min(2, 1) = 1, the new last page.
  const int shown = std::min(index, static_cast<int>(pages_.size()) - 1);
  if (page_tabs_->currentIndex() != shown) {
    page_tabs_->setCurrentIndex(shown);
  } else {
    // Setting the index that is already current emits no signal, so the page is loaded directly
    // here.
    SwitchPage(-1, shown);
  }
  RenumberPages();
  UpdateCaption();
}

// Numbers follow position: when the first of three pages goes, the old second and third become 1
// and 2. Needs one tab for each page.
void TfrmEditSQLSimple::RenumberPages() {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    pages_[i].PageNumber = static_cast<int>(i) + 1;
    page_tabs_->setTabText(static_cast<int>(i), GetSQLPageCaption(pages_[i]));
  }
  Action("aDeletePage")->setEnabled(pages_.size() > 1);
}

void TfrmEditSQLSimple::RenamePage(int index) {
  if (index < 0 || index >= static_cast<int>(pages_.size())) return;
  QString caption = pages_[index].Caption;
  bool ok = false;
  if (AskPageCaption) {
    ok = AskPageCaption(caption);
  } else {
    caption = QInputDialog::getText(this, QStringLiteral("Rename Page"),
                                    QStringLiteral("Enter new pagename (%d = page number): "),
                                    QLineEdit::Normal, caption, &ok);
  }
  // An empty name counts as a cancel, and the old caption stays.
  if (!ok || caption.isEmpty()) return;
  pages_[index].Caption = caption;
  RenumberPages();
}

void TfrmEditSQLSimple::SetModified(bool modified) {
  modified_ = modified;
  if (!modified) editor_->ClearChangedLineMarks();
  // Read-only wins over modified in the pane.
  modified_pane_->setText(editor_->isReadOnly() ? QStringLiteral("Read Only")
                          : modified            ? QStringLiteral("Modified")
                                                : QString());
  const int page = page_tabs_->currentIndex();
  if (page >= 0 && page < static_cast<int>(pages_.size())) pages_[page].Modified = modified;
}

QString TfrmEditSQLSimple::ModifiedText() const {
  return modified_pane_->text();
}

QString TfrmEditSQLSimple::CaretText() const {
  return caret_pane_->text();
}

void TfrmEditSQLSimple::ShowCaretPos() {
  caret_pane_->setText(
      QStringLiteral("%1: %2").arg(editor_->CaretColumn() + 1, 3).arg(editor_->CaretLine() + 1, 3));
}

void TfrmEditSQLSimple::UpdateCaption() {
  QString caption = QStringLiteral("SQL Editor: ") + database_ + QStringLiteral(" [") + file_name_ +
                    QStringLiteral("]");
  if (editor_->isReadOnly()) caption += QStringLiteral(" (Read Only)");
  setWindowTitle(caption);
  // Sets the flag to its present value to redraw the pane, which also depends on the read-only
  // state.
  SetModified(modified_);
  ShowCaretPos();
  RenumberPages();
}

// False after a cancel or a failed save, and the remaining pages are not asked about. Answering No
// leaves a page marked modified and goes on.
bool TfrmEditSQLSimple::AskToSaveModifiedPages() {
  const int current = page_tabs_->currentIndex();
  // The current page's latest text is only in the editor until it is stored.
  if (current >= 0) StorePage(pages_[current]);
  for (int i = 0; i < static_cast<int>(pages_.size()); ++i) {
    if (!pages_[i].Modified || TrimSQL(pages_[i].Lines).empty()) continue;
    // SaveFile writes what the editor shows, so the page must be the current one before it can be
    // saved.
    if (page_tabs_->currentIndex() != i) page_tabs_->setCurrentIndex(i);
    const TModalResult answer = Ask(QStringLiteral("The SQL text of %1 was changed. Save it?")
                                        .arg(GetSQLPageCaption(pages_[i]).remove(QLatin1Char('&'))),
                                    mtConfirmation, {mbYes, mbNo, mbCancel});
    if (answer == mrCancel) return false;
    if (answer == mrYes && !SaveFile(false)) return false;
  }
  return true;
}

void TfrmEditSQLSimple::OpenFile() {
  if (modified_ && !TrimSQL(editor_->TextBytes()).empty()) {
    const TModalResult answer =
        Ask(QStringLiteral("The SQL text was changed. Save it before opening another file?"),
            mtConfirmation, {mbYes, mbNo, mbCancel});
    // A save that fails or is cancelled also stops the opening, so the unsaved text is not
    // replaced.
    if (answer == mrCancel || (answer == mrYes && !SaveFile(false))) return;
  }
  QString file;
  std::optional<TTextEncoding> encoding;
  if (!ChooseFile(false, file, encoding)) return;
  try {
    // A refused file leaves the page as it was.
    LoadSyntaxMemoFromFile(*editor_, encoding, file.toStdString());
  } catch (const std::exception& error) {
    Notify(QString::fromUtf8(error.what()), mtError);
    return;
  }
  SetLastUsedFolder(file);
  file_name_ = file;
  SetModified(false);
  UpdateCaption();
}

bool TfrmEditSQLSimple::SaveFile(bool ask_name) {
  QString file = file_name_;
  // Stays empty when a named file is saved without asking; only the dialog path fills it.
  std::optional<TTextEncoding> encoding;
  const bool unnamed = file == kNoFileName;
  if (ask_name || unnamed) {
    // The placeholder for an unnamed text must not be proposed as a file name.
    if (unnamed) file.clear();
    // A new text is proposed as UTF-8, the encoding of text on this system.
    encoding = unnamed ? TTextEncoding::teUTF8 : editor_->TextFormat();
    if (!ChooseFile(true, file, encoding)) return false;
  }
  try {
    // A refused save leaves the file as it was.
    SaveSyntaxMemoToFile(*editor_, encoding, file.toStdString());
  } catch (const std::exception& error) {
    Notify(QString::fromUtf8(error.what()), mtError);
    return false;
  }
  SetLastUsedFolder(file);
  // Name and modified flag change only after the write succeeded; a failure above keeps both.
  file_name_ = file;
  SetModified(false);
  UpdateCaption();
  return true;
}

bool TfrmEditSQLSimple::DefaultChooseFile(bool save, QString& file,
                                          std::optional<TTextEncoding>& encoding) {
  QFileDialog dialog(
      this, save ? QStringLiteral("Enter a filename...") : QStringLiteral("Select a file..."));
  // Qt's own dialog is used because a native one cannot take the added encoding choice.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(kFileFilter);
  // A name typed without an extension gets this one: query becomes query.sql.
  dialog.setDefaultSuffix(QStringLiteral("sql"));
  dialog.setDirectory(GetLastUsedFolder());
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!file.isEmpty()) dialog.selectFile(file);
  AddEncodingChoice(dialog, encoding);
  // On cancel, `file` and `encoding` keep the caller's values.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  file = dialog.selectedFiles().front();
  encoding = ChosenEncoding(dialog);
  return true;
}

}  // namespace quelmo
