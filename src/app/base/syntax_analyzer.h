// The SQL syntax analyzer template of the data module: the editors' style table (index, name,
// look) and the switch for "--" line comments. The syntax-editor set-up copies it once per SQL
// dialect; the tokenizing itself is the dialect's tokenizer, not rules held here.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <vector>

namespace quelmo {

// The style indexes every syntax editor uses.
enum TSyntaxStyleIndex : int {
  ssDefault = 0,
  ssSymbol = 1,
  ssMarkedBlock = 2,
  ssParenthesisHighlight = 3,
  ssKeyword = 4,
  ssString = 5,
  ssNumber = 6,
  ssComment = 7,
  ssFunction = 8,
  ssCurrentLine = 9,
  ssReadOnly = 10,
};

// One style's look. An invalid colour leaves the editor's own; a background-only style sets
// only the paper (the current line, read-only text).
struct TSyntaxStyle {
  QString name;
  QColor foreground;
  QColor background;
  bool bold = false;
  bool italic = false;
  bool background_only = false;
};

struct TSyntaxAnalyzer {
  std::vector<TSyntaxStyle> styles;  // by TSyntaxStyleIndex
  // "--" starts a comment to the end of the line.
  bool double_dash_comments = true;
  // Every style's font, bold and italic applied per style.
  QFont font;

  const TSyntaxStyle& Style(int index) const { return styles.at(std::size_t(index)); }
};

// The editors' font: the system's fixed font at 13 pixels (10 points on a 96 dpi screen).
QFont SyntaxEditorFont();

// The template with its eleven styles, "Default" to "ReadOnly", coloured from the application's
// palette where the look names a system colour. Needs the application object.
TSyntaxAnalyzer MakeBaseSyntaxAnalyzer();

}  // namespace quelmo
