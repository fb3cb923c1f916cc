/*
 * Builds the shared style table and font from the application's palette and the system's fixed
 * font.
 */
#include "app/base/syntax_analyzer.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

namespace quelmo {

QFont SyntaxEditorFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(10);
  return font;
}

TSyntaxAnalyzer MakeBaseSyntaxAnalyzer() {
  // The colours are copied as they are now; a later palette change does not reach an analyzer
  // already made.
  const QPalette palette = QApplication::palette();
  TSyntaxAnalyzer analyzer;
  analyzer.font = SyntaxEditorFont();
  // Style() looks entries up by position, so their order must match TSyntaxStyleIndex: the fifth,
  // "Keyword", is ssKeyword = 4. An empty {} is an invalid colour, and the trailing flags are
  // bold, italic and background_only.
  analyzer.styles = {
      {QStringLiteral("Default"), palette.color(QPalette::Text), palette.color(QPalette::Base)},
      {QStringLiteral("Symbol"), QColor(Qt::black), {}},
      {QStringLiteral("Marked block"), palette.color(QPalette::HighlightedText),
       palette.color(QPalette::Highlight)},
      {QStringLiteral("Parenthesis Highlight"), QColor(Qt::red), QColor(0xC0, 0xC0, 0xC0), true},
      {QStringLiteral("Keyword"), {}, {}, true},
      {QStringLiteral("String"), QColor(0x00, 0x80, 0x00), {}},
      {QStringLiteral("Number"), QColor(Qt::red), {}},
      {QStringLiteral("Comment"), QColor(0x00, 0x00, 0x80), {}, false, true},
      {QStringLiteral("Function"), QColor(0xFF, 0x00, 0xFF), {}},
      {QStringLiteral("Current Line"), {}, palette.color(QPalette::ToolTipBase), false, false, true},
      {QStringLiteral("ReadOnly"), {}, QColor(0xF5, 0xF5, 0xF5), false, false, true},
  };
  return analyzer;
}

}  // namespace quelmo
