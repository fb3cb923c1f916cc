// TSyntaxEditorEventHandlers: what every syntax editor does the same way — the bookmarks'
// gutter look and hint, the word characters of a full editor, and the full editor's own Home.
// One object, made by RegisterSyntaxAnalyzer and freed by FreeSyntaxAnalyzers.
#pragma once

#include <QString>

namespace quelmo {

class TSyntaxMemo;

// The editor commands a full editor hands to EditorCommand.
enum TSyntaxEditorCommand : int {
  ecLineStart = 18,  // Home
};

struct TGutterMarkLook {
  int image = -1;
  int band = 0;
  QString hint;
};

class TSyntaxEditorEventHandlers {
 public:
  // Bookmark n (0..9): image n in band 0, hint "Bookmark n" (10 for bookmark 0).
  TGutterMarkLook GetBookmarkHint(int bookmark) const;

  // Besides letters, digits and '_': the double quote, '$', '.', ':', '@', '[', ']' and the
  // backquote, so a double-click takes in `t`.`c`, @a.b or :x whole.
  static bool IsWordChar(char32_t c);

  // Home with the caret in column 0 of a non-empty text goes to the first non-blank character
  // of the line (column 0 on a blank line). Answers whether it took the command over; the
  // editor's own line-start command runs otherwise.
  bool EditorCommand(TSyntaxMemo& editor, int command) const;
};

// The one handler object while the analyzers are registered, else null.
TSyntaxEditorEventHandlers* SyntaxEditorEvents();

}  // namespace quelmo
