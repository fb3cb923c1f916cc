/*
 * Searches an editor with Scintilla's target search and shows the result as a selection or as
 * indicator marks. Execute runs the dialog and then goes to SearchAll, FindFirst or FindNext, as
 * the answer and the options say. These all go through Search, which looks from one position to
 * the edge of Scope and returns a non-empty match or begin -1. Options and Text are read afresh at
 * each search, so a repeated FindNext follows their current values.
 */
#include "app/editor/syntax_memo_find.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <algorithm>

#include "app/base/dsa_dialogs.h"

namespace quelmo {

namespace {

long Send(const QsciScintilla& editor, unsigned int message, unsigned long wparam = 0,
          long lparam = 0) {
  return editor.SendScintilla(message, wparam, lparam);
}

}  // namespace

// The default shows the program's own dialog; ShowDialog is a public member, so a caller can put
// another function in its place.
TSyntaxMemoFindDialog::TSyntaxMemoFindDialog()
    : ShowDialog([](TSyntaxMemoFindDialog& component) {
        return TfrmTextFindDialog::Execute(component, component.Editor());
      }) {}

void TSyntaxMemoFindDialog::SetEditor(QsciScintilla* editor) {
  editor_ = editor;
}

QString TSyntaxMemoFindDialog::EditorSelection() const {
  return editor_ ? editor_->selectedText() : QString();
}

QString TSyntaxMemoFindDialog::EditorWordAtCaret() const {
  if (!editor_) return {};
  const long caret = Send(*editor_, QsciScintillaBase::SCI_GETCURRENTPOS);
  // The 1 limits the search to word characters, so a caret that touches no word gives begin equal
  // to end and an empty text.
  const long begin = Send(*editor_, QsciScintillaBase::SCI_WORDSTARTPOSITION, caret, 1);
  const long end = Send(*editor_, QsciScintillaBase::SCI_WORDENDPOSITION, caret, 1);
  return editor_->text(static_cast<int>(begin), static_cast<int>(end));
}

bool TSyntaxMemoFindDialog::Execute() {
  if (!editor_) return false;
  // Read before the dialog runs, as the selection may be different by the time it closes.
  const long selection_begin = Send(*editor_, QsciScintillaBase::SCI_GETSELECTIONSTART);
  const long selection_end = Send(*editor_, QsciScintillaBase::SCI_GETSELECTIONEND);
  const int result = ShowDialog(*this);
  // The editor may be destroyed while the dialog is open; the QPointer is then null, so it is
  // tested again.
  if (result == TfrmTextFindDialog::kResultCancel || !editor_) return false;
  selected_scope_ = {selection_begin, selection_end};
  ClearMarks();
  if (result == TfrmTextFindDialog::kResultSearchAll) {
    if (SearchAll() > 0) return true;
    NotFound();
    return false;
  }
  return (Options & kFindEntireScope) != 0 ? FindFirst() : FindNext();
}

bool TSyntaxMemoFindDialog::FindNext() {
  if (!editor_) return false;
  if (Text.isEmpty()) return Execute();
  const TRange scope = Scope();
  const bool backward = (Options & kFindBackward) != 0;
  long from;
  // Starting from the selection's far edge in the search direction keeps the match just selected
  // from being found again.
  if (from_scope_start_)
    from = backward ? scope.end : scope.begin;
  else
    from = Send(*editor_, backward ? QsciScintillaBase::SCI_GETSELECTIONSTART
                                   : QsciScintillaBase::SCI_GETSELECTIONEND);
  // Good for one search only; the next one goes on from the selection.
  from_scope_start_ = false;
  // A caret outside the scope is brought to its nearest edge: with a scope of 100 to 200, a caret
  // at 50 searches from 100.
  const TRange found = Search(std::clamp(from, scope.begin, scope.end));
  if (found.begin < 0) {
    NotFound();
    return false;
  }
  Send(*editor_, QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(found.begin),
       found.end);
  return true;
}

bool TSyntaxMemoFindDialog::FindFirst() {
  from_scope_start_ = true;
  return FindNext();
}

int TSyntaxMemoFindDialog::SearchAll() {
  if (!editor_ || Text.isEmpty()) return 0;
  ClearMarks();
  QsciScintilla& editor = *editor_;
  Send(editor, QsciScintillaBase::SCI_INDICSETSTYLE, kFoundIndicator,
       QsciScintillaBase::INDIC_STRAIGHTBOX);
  Send(editor, QsciScintillaBase::SCI_INDICSETUNDER, kFoundIndicator, 1);
  editor.setIndicatorForegroundColor(QColor(255, 200, 0), kFoundIndicator);
  Send(editor, QsciScintillaBase::SCI_SETINDICATORCURRENT, kFoundIndicator);
  const unsigned saved = Options;
  // The loop below walks forward from the scope's start, so the backward option is off until the
  // count is done.
  Options &= ~kFindBackward;
  int count = 0;
  // Each search starts where the last match ended, so matches do not overlap: "aa" is found twice
  // in "aaaa". Matches are never empty, so the loop always moves on and ends.
  for (TRange found = Search(Scope().begin); found.begin >= 0; found = Search(found.end)) {
    Send(editor, QsciScintillaBase::SCI_INDICATORFILLRANGE,
         static_cast<unsigned long>(found.begin), found.end - found.begin);
    ++count;
  }
  Options = saved;
  return count;
}

TSyntaxMemoFindDialog::TRange TSyntaxMemoFindDialog::Scope() const {
  const long length = Send(*editor_, QsciScintillaBase::SCI_GETLENGTH);
  if ((Options & kFindSelectedText) == 0) return {0, length};
  // The text may have become shorter since the dialog closed, so both ends are held within it.
  return {std::min(selected_scope_.begin, length), std::min(selected_scope_.end, length)};
}

TSyntaxMemoFindDialog::TRange TSyntaxMemoFindDialog::Search(long from) const {
  QsciScintilla& editor = *editor_;
  const TRange scope = Scope();
  const bool backward = (Options & kFindBackward) != 0;
  unsigned long flags = 0;
  if (Options & kFindCaseSensitive) flags |= QsciScintillaBase::SCFIND_MATCHCASE;
  if (Options & kFindWholeWords) flags |= QsciScintillaBase::SCFIND_WHOLEWORD;
  if (Options & kFindRegularExpression)
    flags |= QsciScintillaBase::SCFIND_REGEXP | QsciScintillaBase::SCFIND_CXX11REGEX;
  Send(editor, QsciScintillaBase::SCI_SETSEARCHFLAGS, flags);
  const QByteArray pattern = Text.toUtf8();
  // A pattern that matches nothing but an empty text is skipped over, a position at a time.
  while (backward ? from > scope.begin : from < scope.end) {
    // For a backward search the target's start lies after its end, which makes Scintilla search
    // towards the front.
    Send(editor, QsciScintillaBase::SCI_SETTARGETSTART, static_cast<unsigned long>(from));
    Send(editor, QsciScintillaBase::SCI_SETTARGETEND,
         static_cast<unsigned long>(backward ? scope.begin : scope.end));
    const long at = editor.SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET,
                                         static_cast<unsigned long>(pattern.size()),
                                         pattern.constData());
    // Negative covers both no match and a regular expression Scintilla cannot read.
    if (at < 0) break;
    // The end is asked for because a regular expression's match need not be as long as the
    // pattern. Searching "x*" forward in "abxx" meets empty matches at 0 and 1, then returns 2 to
    // 4.
    const long end = Send(editor, QsciScintillaBase::SCI_GETTARGETEND);
    if (end > at) return {at, end};
    from = backward ? at - 1 : Send(editor, QsciScintillaBase::SCI_POSITIONAFTER,
                                    static_cast<unsigned long>(at));
  }
  return {-1, -1};
}

void TSyntaxMemoFindDialog::ClearMarks() {
  Send(*editor_, QsciScintillaBase::SCI_SETINDICATORCURRENT, kFoundIndicator);
  Send(*editor_, QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0,
       Send(*editor_, QsciScintillaBase::SCI_GETLENGTH));
}

void TSyntaxMemoFindDialog::NotFound() const {
  if (!ReportNotFound) return;
  ShowMessageDSA(QString(NotFoundText).replace(QLatin1String("%s"), Text), mtInformation);
}

}  // namespace quelmo
