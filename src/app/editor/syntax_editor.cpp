/*
 * Holds the program-wide editor registration and applies it to single editors.
 * RegisterSyntaxAnalyzer and SetPopupStyles fill two globals, which SetupSyntaxMemo requires and
 * FreeSyntaxAnalyzers empties. The set-up of an editor attaches a lexer for its dialect, lays the
 * common look over the lexer's styles, then defines the markers and the bands that show them.
 * Lexers receive a copy of the analyzer and a share of the word lists, so they do not depend on
 * the registry afterwards.
 */
#include "app/editor/syntax_editor.h"

#include <array>
#include <memory>
#include <vector>

#include "app/editor/sql_syntax_lexer.h"
#include "app/editor/syntax_editor_events.h"
#include "app/editor/syntax_memo.h"
#include "foundation/assertion.h"
#include "foundation/sql_keywords.h"
#include "schema/schema_types.h"

namespace quelmo {

namespace {

// What the registration holds until the shutdown step.
struct TSyntaxEditorRegistry {
  // The unchanged template, from which the common look is taken; the copies per kind differ from
  // it only in the "--" switch.
  TSyntaxAnalyzer base;
  std::vector<TSyntaxAnalyzer> analyzers;  // by kind
  QList<QImage> gutter_images;
  TSyntaxEditorEventHandlers handlers;
  // A dialect's words, read from its keyword file when its first editor is set up.
  std::array<std::shared_ptr<const TSyntaxWordLists>, kDatasourceKindCount> words;
};

std::unique_ptr<TSyntaxEditorRegistry> g_registry;
std::unique_ptr<TPopupStyles> g_popup_styles;

// "--" starts a comment in every dialect but these (MySQL is kind 6).
bool DoubleDashComments(std::uint8_t kind) {
  return kind != 0 && kind != 1 && kind != 2 && kind != 5;
}

std::shared_ptr<const TSyntaxWordLists> DialectWords(std::uint8_t kind) {
  // The kind is not checked here and indexes the array directly; SetupSyntaxMemo asserts its range
  // and the registry first.
  std::shared_ptr<const TSyntaxWordLists>& words = g_registry->words[kind];
  // The lists are built on first use and shared by all later editors of the dialect. An editor's
  // share keeps them alive after the registry is freed.
  if (!words)
    words = std::make_shared<const TSyntaxWordLists>(
        GetReservedWordList(kind, TWordListKind::Keywords),
        GetReservedWordList(kind, TWordListKind::Functions));
  return words;
}

void DefineMarkers(TSyntaxMemo& editor, const QList<QImage>& images) {
  // An image can serve two markers: marker n for bookmark n, and kFirstImageMarker + n for gutter
  // objects. Both loops stop early when there are fewer images than markers.
  for (int n = 0; n < TSyntaxMemo::kBookmarkCount && n < images.size(); ++n)
    editor.markerDefine(images[n], n);
  for (int image = 0; image < TSyntaxMemo::kImageMarkerCount && image < images.size(); ++image)
    editor.markerDefine(images[image], TSyntaxMemo::kFirstImageMarker + image);
  editor.markerDefine(QsciScintilla::FullRectangle, TSyntaxMemo::kChangedLineMarker);
  editor.setMarkerBackgroundColor(QColor(0xE8, 0xB0, 0x00), TSyntaxMemo::kChangedLineMarker);
}

void SetupGutter(TSyntaxMemo& editor, bool plain) {
  // One bit for each marker numbered below the sum, bookmarks and images alike; a sum of 20 would
  // give 0xFFFFF. The shift is done in int, so the sum must stay below 31.
  constexpr int kAllMarks = (1 << (TSyntaxMemo::kFirstImageMarker + TSyntaxMemo::kImageMarkerCount)) - 1;
  editor.setMargins(4);
  editor.setMarginType(TSyntaxMemo::kMarksBand, QsciScintilla::SymbolMargin);
  // The images are 12 pixels wide, so the band is a little wider.
  editor.setMarginWidth(TSyntaxMemo::kMarksBand, 14);
  editor.setMarginMarkerMask(TSyntaxMemo::kMarksBand, kAllMarks);
  editor.setMarginSensitivity(TSyntaxMemo::kMarksBand, true);
  editor.setMarginType(TSyntaxMemo::kFoldBand, QsciScintilla::SymbolMargin);
  // An empty mask keeps markers out of this band.
  editor.setMarginMarkerMask(TSyntaxMemo::kFoldBand, 0);
  editor.setMarginWidth(TSyntaxMemo::kFoldBand, plain ? 0 : 8);
  editor.setMarginType(TSyntaxMemo::kChangedLinesBand, QsciScintilla::SymbolMargin);
  editor.setMarginMarkerMask(TSyntaxMemo::kChangedLinesBand, 1 << TSyntaxMemo::kChangedLineMarker);
  // A plain editor keeps the band at width 0, which hides it, and the tracking below is switched
  // off with it.
  editor.setMarginWidth(TSyntaxMemo::kChangedLinesBand, plain ? 0 : 3);
  editor.SetTracksChangedLines(!plain);
}

}  // namespace

void RegisterSyntaxAnalyzer(const TSyntaxAnalyzer& base, const QList<QImage>& gutter_images) {
  Assert(!g_registry, "The syntax analyzers are registered already.");
  // Filled aside and published last, so an exception on the way leaves no half-made registration
  // behind.
  auto registry = std::make_unique<TSyntaxEditorRegistry>();
  registry->base = base;
  for (int kind = 0; kind < kDatasourceKindCount; ++kind) {
    registry->analyzers.push_back(base);
    registry->analyzers.back().double_dash_comments = DoubleDashComments(std::uint8_t(kind));
  }
  registry->gutter_images = gutter_images;
  g_registry = std::move(registry);
}

void SetPopupStyles(const TPopupStyles& styles) {
  // Keeps its own copy; a repeated call replaces the earlier styles.
  g_popup_styles = std::make_unique<TPopupStyles>(styles);
}

void FreeSyntaxAnalyzers() {
  g_registry.reset();
  g_popup_styles.reset();
}

const TSyntaxAnalyzer* SyntaxAnalyzer(std::uint8_t kind) {
  // The pointer returned below belongs to the registry and dangles after FreeSyntaxAnalyzers.
  if (!g_registry || kind >= g_registry->analyzers.size()) return nullptr;
  return &g_registry->analyzers[kind];
}

TSyntaxEditorEventHandlers* SyntaxEditorEvents() {
  return g_registry ? &g_registry->handlers : nullptr;
}

void SetupSyntaxMemo(std::uint8_t kind, TSyntaxMemo& editor, bool /*make_completion*/,
                     bool plain) {
  // These checks come first because the lines after them use the registry and index by kind
  // without looking again.
  Assert(g_popup_styles != nullptr, "Popup styles variable needs to be assigned.");
  Assert(g_registry != nullptr, "Syntax parser variable needs to be assigned.");
  Assert(!g_registry->gutter_images.isEmpty(), "Bookmark images variable needs to be assigned.");
  Assert(kind < kDatasourceKindCount, "The datasource kind has no syntax analyzer.");
  TSyntaxDialect dialect{kind, g_registry->analyzers[kind], DialectWords(kind)};
  // The editor takes over the lexer, and the dialect is moved away here, so neither local may be
  // used below.
  editor.AttachSyntaxLexer(kind, plain, std::make_unique<TSqlSyntaxLexer>(std::move(dialect), !plain));
  // The word characters are read back from the attached lexer, so this has to follow
  // AttachSyntaxLexer.
  editor.SendScintilla(QsciScintillaBase::SCI_SETWORDCHARS, uintptr_t(0),
                       editor.SyntaxLexer()->wordCharacters());
  // The lexer's styles are in place now; the look goes over them.
  ApplyDefaultMemoLook(editor);
  DefineMarkers(editor, g_registry->gutter_images);
  SetupGutter(editor, plain);
}

void SetupSyntaxMemo(std::uint8_t kind, TSyntaxMemo& editor) {
  SetupSyntaxMemo(kind, editor, false, false);
}

void ApplyDefaultMemoLook(TSyntaxMemo& editor) {
  // Asserted again because this function can also be called on its own, without SetupSyntaxMemo.
  Assert(g_registry != nullptr, "Syntax parser variable needs to be assigned.");
  const TSyntaxAnalyzer& base = g_registry->base;
  editor.setUtf8(true);
  editor.SetTextFormat(TTextEncoding::teUTF8, false);
  editor.setMarginsFont(base.font);
  editor.setMarginType(TSyntaxMemo::kLineNumbersBand, QsciScintilla::NumberMargin);
  editor.setMarginLineNumbers(TSyntaxMemo::kLineNumbersBand, true);
  // Without this mask, markers would also be drawn among the line numbers.
  editor.setMarginMarkerMask(TSyntaxMemo::kLineNumbersBand, 0);
  editor.FitLineNumbersBand();
  editor.SendScintilla(QsciScintillaBase::SCI_SETMARGINLEFT, 0ul, 2l);
  editor.setCaretLineVisible(true);
  editor.setCaretLineBackgroundColor(base.Style(ssCurrentLine).background);
  editor.setSelectionBackgroundColor(base.Style(ssMarkedBlock).background);
  editor.setSelectionForegroundColor(base.Style(ssMarkedBlock).foreground);
  const TSyntaxStyle& brace = base.Style(ssParenthesisHighlight);
  editor.setBraceMatching(QsciScintilla::SloppyBraceMatch);
  editor.setMatchedBraceForegroundColor(brace.foreground);
  editor.setMatchedBraceBackgroundColor(brace.background);
  // The matched-brace setters above take colours only, so the weight is set on the brace style
  // directly.
  editor.SendScintilla(QsciScintillaBase::SCI_STYLESETBOLD,
                       (unsigned long)QsciScintillaBase::STYLE_BRACELIGHT, long(brace.bold));
  editor.setPaper(base.Style(ssDefault).background);
  editor.setColor(base.Style(ssDefault).foreground);
}

}  // namespace quelmo
