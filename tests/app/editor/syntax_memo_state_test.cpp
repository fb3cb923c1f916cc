// An editor's view goes away and comes back: caret, selection, top line and bookmarks.
#include <string>

#include "app/editor/syntax_memo_state.h"
#include "schema/schema_types.h"
#include "syntax_editor_fixture.h"

namespace quelmo::app_test {
namespace {

std::string Lines(int count) {
  std::string text;
  for (int line = 0; line < count; ++line) text += "SELECT '\xC5\x82" + std::to_string(line) + "' FROM t;\n";
  return text;
}

TEST_F(SyntaxEditorTest, AViewStateComesBackWhole) {
  struct Case {
    const char* label;
    TSyntaxMemoState state;
  };
  TSyntaxMemoState stream_caret_at_end;
  stream_caret_at_end.caret_line = 40;
  // Columns count characters, not bytes: the keyword, space and quote fill columns 0 to 7 and the
  // two-byte character is column 8, so column 9 is byte 10 of the line.
  stream_caret_at_end.caret_column = 9;  // past the two-byte character
  stream_caret_at_end.sel_top = 38;
  stream_caret_at_end.sel_left = 3;
  stream_caret_at_end.sel_bottom = 40;
  stream_caret_at_end.sel_right = 9;
  stream_caret_at_end.top_line = 30;
  stream_caret_at_end.bookmarks[0] = 5;
  stream_caret_at_end.bookmarks[9] = 99;
  // The same range selected backwards: the state has to keep which end holds the caret.
  TSyntaxMemoState stream_caret_at_start = stream_caret_at_end;
  stream_caret_at_start.caret_line = 38;
  stream_caret_at_start.caret_column = 3;
  TSyntaxMemoState rectangle = stream_caret_at_end;
  rectangle.selection_mode = QsciScintillaBase::SC_SEL_RECTANGLE;
  rectangle.caret_line = 38;
  rectangle.caret_column = 9;
  rectangle.top_line = 0;
  TSyntaxMemoState no_selection;
  no_selection.caret_line = no_selection.sel_top = no_selection.sel_bottom = 7;
  no_selection.caret_column = no_selection.sel_left = no_selection.sel_right = 2;
  no_selection.bookmarks[3] = 12;
  for (const Case& c : {Case{"stream, caret at the end", stream_caret_at_end},
                        Case{"stream, caret at the start", stream_caret_at_start},
                        Case{"rectangular", rectangle}, Case{"no selection", no_selection}}) {
    // A new editor for each case keeps bookmarks and scrolling of the previous one out of the
    // comparison.
    auto editor = MakeEditor(kDatasourceKindMySQL, Lines(100));
    // The top line depends on the height of the view, so the editor is shown before the state goes
    // in.
    editor->show();
    RestoreSyntaxMemoState(*editor, c.state);
    EXPECT_EQ(SaveSyntaxMemoState(*editor), c.state) << c.label;
  }
}

TEST_F(SyntaxEditorTest, AStateRestoredDropsWhatItsTextNoLongerHas) {
  auto editor = MakeEditor(kDatasourceKindMySQL, Lines(100));
  editor->show();
  editor->SetBookmark(3, 20);
  editor->SetBookmark(4, 90);
  editor->SetBookmark(5, 2);
  TSyntaxMemoState state;
  state.caret_line = state.sel_bottom = 95;
  state.caret_column = state.sel_right = 40;
  state.sel_top = 1;
  state.sel_left = 2;
  state.top_line = 80;
  state.bookmarks[4] = 90;
  state.bookmarks[5] = 2;
  // Bookmark 3 is -1 in the state: it goes.
  RestoreSyntaxMemoState(*editor, state);
  EXPECT_EQ(editor->BookmarkLine(3), -1);
  EXPECT_EQ(editor->BookmarkLine(4), 90);

  editor->SetTextBytes("SELECT 1;\nSELECT 2;\nSELECT 3;");
  RestoreSyntaxMemoState(*editor, state);
  const TSyntaxMemoState clamped = SaveSyntaxMemoState(*editor);
  EXPECT_EQ(clamped.caret_line, 2);
  EXPECT_EQ(clamped.caret_column, 9);
  EXPECT_EQ(clamped.sel_top, 1);
  EXPECT_EQ(clamped.sel_left, 2);
  EXPECT_EQ(clamped.top_line, 0);  // three lines all fit
  EXPECT_EQ(clamped.bookmarks[4], -1);
  EXPECT_EQ(clamped.bookmarks[5], 2);
}

}  // namespace
}  // namespace quelmo::app_test
