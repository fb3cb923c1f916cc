// The syntax-editor set-up: one analyzer per SQL dialect (datasource kind 0..10, MySQL 6), the
// common look of the editors, their gutter bands and bookmarks.
//
// Start-up registers once, after the data module exists and before any editor is set up:
//   RegisterSyntaxAnalyzer(dm.SyntAnalyzer(), dm.ilGutterImages());
//   SetPopupStyles(dm.stylesPopupStyles());
// and the shutdown step calls FreeSyntaxAnalyzers. Then, for each editor:
//   auto* editor = new TSyntaxMemo(parent);
//   SetupSyntaxMemo(kDatasourceKindMySQL, *editor, false, true);  // plain: the routine view
//   SetupSyntaxMemo(kDatasourceKindMySQL, *editor);               // full: SQL and history
//   editor->SetTextBytes(text); editor->SetSqlMode(routine_sql_mode);
// Gutter marks (breakpoints, the execution point) are in gutter_objects.h, the view state in
// syntax_memo_state.h, files in syntax_memo_files.h.
#pragma once

#include <QImage>
#include <QList>
#include <cstdint>

#include "app/base/popup_styles.h"
#include "app/base/syntax_analyzer.h"

namespace quelmo {

class TSyntaxMemo;

// Copies the template once per dialect, "--" comments off for the kinds 0, 1, 2 and 5, and
// keeps the gutter images (bookmark n is image n). A second registration fails an assertion.
void RegisterSyntaxAnalyzer(const TSyntaxAnalyzer& base, const QList<QImage>& gutter_images);
void SetPopupStyles(const TPopupStyles& styles);
// The shutdown step: frees the analyzers, the handler object and the remembered styles; a new
// registration may follow. Editors set up before keep what they were given.
void FreeSyntaxAnalyzers();

// The dialect's analyzer; null before the registration or for a kind outside 0..10.
const TSyntaxAnalyzer* SyntaxAnalyzer(std::uint8_t kind);

// Prepares an editor of the dialect: the default look, the gutter images, the dialect's lexer
// with its keywords (word list 0) and functions (word list 2), read as the server reads text
// under its default sql_mode. A plain editor gets nothing more: a marks band and line numbers.
// A full editor also gets the bands for fold buttons and changed-line marks, the word
// characters of TSyntaxEditorEventHandlers::IsWordChar, and the handler's own Home. No editor
// offers a completion list: nothing would supply its entries (`make_completion` is kept for
// the callers' sake). Fails an assertion before the registration:
// "Popup styles variable needs to be assigned.", "Syntax parser variable needs to be
// assigned.", "Bookmark images variable needs to be assigned.".
void SetupSyntaxMemo(std::uint8_t kind, TSyntaxMemo& editor, bool make_completion, bool plain);
// A full editor.
void SetupSyntaxMemo(std::uint8_t kind, TSyntaxMemo& editor);

// The common look: UTF-8, line numbers in the editor's font, a text margin of 2 pixels, the
// current line in the "Current Line" background, selections in "Marked block", braces matched
// in "Parenthesis Highlight", the paper of "Default".
void ApplyDefaultMemoLook(TSyntaxMemo& editor);

}  // namespace quelmo
