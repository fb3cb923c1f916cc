// TSyntaxMemoFindDialog: the editor's find component. It keeps the search text, its history and
// the options between searches, shows the "Find Text" dialog for the editor it is bound to,
// selects the next match there or marks them all, and says so when there is none.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>

#include "app/dialogs/text_find_dialog.h"

class QsciScintilla;

namespace quelmo {

class TSyntaxMemoFindDialog : public TFindDialogComponent {
 public:
  // The indicator that marks the matches "Search All" found.
  static constexpr int kFoundIndicator = 8;

  TSyntaxMemoFindDialog();

  QString NotFoundText = QStringLiteral("Search string '%s' not found.");
  // Off for a search that runs as the user types: a miss then says nothing.
  bool ReportNotFound = true;
  // Shows the dialog and answers its result; the main window shows TfrmTextFindDialog.
  std::function<int(TSyntaxMemoFindDialog&)> ShowDialog;

  void SetEditor(QsciScintilla* editor);
  QsciScintilla* Editor() const { return editor_; }

  // Shows the dialog; OK then finds the first match, "Search All" marks every one. False when
  // cancelled or nothing was found.
  bool Execute();
  // Selects the next match in the options' direction, from the caret (or, right after the
  // dialog asked for the entire scope, from the scope's start). Shows the dialog when there is
  // no search text yet. False when there is no match.
  bool FindNext();
  // FindNext from the scope's start (its end when backward).
  bool FindFirst();
  // Marks every match in the scope with kFoundIndicator; answers how many.
  int SearchAll();

  QString EditorSelection() const override;
  QString EditorWordAtCaret() const override;

 private:
  struct TRange {
    long begin;
    long end;
  };
  // The next match from `from` within the scope, or begin -1.
  TRange Search(long from) const;
  TRange Scope() const;
  void ClearMarks();
  void NotFound() const;

  QPointer<QsciScintilla> editor_;
  // The selection the dialog was closed with, while the scope is "Selected text".
  TRange selected_scope_{0, 0};
  bool from_scope_start_ = false;
};

}  // namespace quelmo
