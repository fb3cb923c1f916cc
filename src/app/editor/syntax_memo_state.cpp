/*
 * Takes a snapshot of an editor's caret, selection, scroll position and bookmarks, and puts it
 * back. Places are kept as line and column in code points rather than byte offsets. Restoring
 * turns them into positions with PositionOf, which clamps them, so a state also fits a text that
 * has become shorter.
 */
#include "app/editor/syntax_memo_state.h"

#include <algorithm>

#include "app/editor/syntax_memo.h"

namespace quelmo {

namespace {

using Base = QsciScintillaBase;

struct TLineColumn {
  int line;
  int column;
};

TLineColumn LineColumnOf(const TSyntaxMemo& editor, long position) {
  return {int(editor.SendScintilla(Base::SCI_LINEFROMPOSITION, (unsigned long)position)),
          editor.ColumnOf(position)};
}

}  // namespace

TSyntaxMemoState SaveSyntaxMemoState(const TSyntaxMemo& editor) {
  TSyntaxMemoState state;
  const TLineColumn caret = LineColumnOf(editor, editor.SendScintilla(Base::SCI_GETCURRENTPOS));
  state.caret_column = caret.column;
  state.caret_line = caret.line;
  state.selection_mode = int(editor.SendScintilla(Base::SCI_GETSELECTIONMODE));
  if (state.selection_mode == Base::SC_SEL_RECTANGLE) {
    const TLineColumn anchor = LineColumnOf(
        editor, editor.SendScintilla(Base::SCI_GETRECTANGULARSELECTIONANCHOR));
    const TLineColumn end =
        LineColumnOf(editor, editor.SendScintilla(Base::SCI_GETRECTANGULARSELECTIONCARET));
    // For a rectangle the caret is the corner being dragged, so it replaces the one stored above.
    state.caret_column = end.column;
    state.caret_line = end.line;
    // The corners are sorted here, so which one held the anchor is lost; restoring works it out
    // from the caret.
    state.sel_left = std::min(anchor.column, end.column);
    state.sel_right = std::max(anchor.column, end.column);
    state.sel_top = std::min(anchor.line, end.line);
    state.sel_bottom = std::max(anchor.line, end.line);
  } else {
    // Lines and thin selections come back as the stream they cover.
    state.selection_mode = Base::SC_SEL_STREAM;
    const TLineColumn start = LineColumnOf(editor, editor.SendScintilla(Base::SCI_GETSELECTIONSTART));
    const TLineColumn end = LineColumnOf(editor, editor.SendScintilla(Base::SCI_GETSELECTIONEND));
    state.sel_left = start.column;
    state.sel_top = start.line;
    state.sel_right = end.column;
    state.sel_bottom = end.line;
  }
  state.top_line = int(editor.SendScintilla(Base::SCI_GETFIRSTVISIBLELINE));
  for (int n = 0; n < TSyntaxMemo::kBookmarkCount; ++n) state.bookmarks[n] = editor.BookmarkLine(n);
  return state;
}

void RestoreSyntaxMemoState(TSyntaxMemo& editor, const TSyntaxMemoState& state) {
  const long caret = editor.PositionOf(state.caret_line, state.caret_column);
  // The anchor is the corner the caret is not on.
  const bool caret_at_start =
      state.caret_line == state.sel_top && state.caret_column == state.sel_left &&
      !(state.sel_top == state.sel_bottom && state.sel_left == state.sel_right);
  if (state.selection_mode == Base::SC_SEL_RECTANGLE) {
    const int anchor_line = state.caret_line == state.sel_top ? state.sel_bottom : state.sel_top;
    const int anchor_column =
        state.caret_column == state.sel_left ? state.sel_right : state.sel_left;
    editor.SendScintilla(Base::SCI_SETRECTANGULARSELECTIONANCHOR,
                         (unsigned long)editor.PositionOf(anchor_line, anchor_column));
    editor.SendScintilla(Base::SCI_SETRECTANGULARSELECTIONCARET, (unsigned long)caret);
  } else {
    const long anchor = caret_at_start ? editor.PositionOf(state.sel_bottom, state.sel_right)
                                       : editor.PositionOf(state.sel_top, state.sel_left);
    editor.SendScintilla(Base::SCI_SETSEL, (unsigned long)anchor, caret);
  }
  const int last_line = editor.LineCount() - 1;
  // Comes after the selection, because SCI_SETSEL scrolls the caret into view and would undo it.
  editor.SendScintilla(Base::SCI_SETFIRSTVISIBLELINE,
                       (unsigned long)std::clamp(state.top_line, 0, last_line));
  for (int n = 0; n < TSyntaxMemo::kBookmarkCount; ++n) {
    // Cleared first so that a bookmark unset in the state goes away. A saved line past the end of
    // the text is dropped, not moved to the last line.
    editor.ClearBookmark(n);
    if (state.bookmarks[n] >= 0 && state.bookmarks[n] <= last_line)
      editor.SetBookmark(n, state.bookmarks[n]);
  }
}

}  // namespace quelmo
