/*
 * Supplies editor behaviour that depends on no stored state: the look of bookmark marks, the
 * characters that count as part of a word, and a Home command that jumps over the indentation.
 */
#include "app/editor/syntax_editor_events.h"

#include "app/editor/syntax_memo.h"

namespace quelmo {

TGutterMarkLook TSyntaxEditorEventHandlers::GetBookmarkHint(int bookmark) const {
  // Bookmark 0 is shown as "Bookmark 10"; the others show their own number.
  return {bookmark, TSyntaxMemo::kMarksBand,
          QStringLiteral("Bookmark %1").arg(bookmark == 0 ? 10 : bookmark)};
}

bool TSyntaxEditorEventHandlers::IsWordChar(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '"':
    case '$':
    case '.':
    case ':':
    case '@':
    case '[':
    case ']':
    case '_':
    case '`':
      return true;
    default:
      // Beyond ASCII, letters and digits of any script count.
      return c > 0x7F && QChar::isLetterOrNumber(c);
  }
}

bool TSyntaxEditorEventHandlers::EditorCommand(TSyntaxMemo& editor, int command) const {
  if (command != ecLineStart) return false;
  const long caret = editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  // Home is handled only from column 0 of a non-empty text; false reports that the caret was not
  // touched.
  if (editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH) == 0 || editor.ColumnOf(caret) != 0)
    return false;
  const long end =
      editor.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, (unsigned long)editor.CaretLine());
  long target = caret;
  // With two leading blanks the caret goes from column 0 to 2.
  while (target < end) {
    const long c = editor.SendScintilla(QsciScintillaBase::SCI_GETCHARAT, (unsigned long)target);
    if (c != ' ' && c != '\t') break;
    ++target;
  }
  if (target == end) target = caret;  // a blank line
  editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, (unsigned long)target);
  return true;
}

}  // namespace quelmo
