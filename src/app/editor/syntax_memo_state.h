// An editor's view as 18 numbers, to take it away and give it back (a tab shown again, a text
// reloaded): the caret, the selection, the top line and the bookmarks. Lines are 0-based,
// columns count code points.
#pragma once

#include <array>

namespace quelmo {

class TSyntaxMemo;

struct TSyntaxMemoState {
  int caret_column = 0;
  int caret_line = 0;
  // The selection's corners: for a stream selection its start (left, top) and end (right,
  // bottom); for a rectangular one its columns and lines. One of them is the caret.
  int sel_left = 0;
  int sel_top = 0;
  int sel_right = 0;
  int sel_bottom = 0;
  int selection_mode = 0;  // 0 stream, 1 rectangular (QScintilla's SC_SEL_*)
  int top_line = 0;
  std::array<int, 10> bookmarks{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // -1: unset

  bool operator==(const TSyntaxMemoState&) const = default;
};

TSyntaxMemoState SaveSyntaxMemoState(const TSyntaxMemo& editor);
// Onto a shorter text the caret, the selection and the top line are clamped to the text and a
// bookmark past its end is dropped. Every other bookmark is removed first.
void RestoreSyntaxMemoState(TSyntaxMemo& editor, const TSyntaxMemoState& state);

}  // namespace quelmo
