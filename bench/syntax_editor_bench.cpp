// What the SQL editor costs on a large script: loading and styling all of a 10 MB script, and
// the restyling after one keystroke in its middle (what a shown editor styles: from the nearest
// line above that starts outside a token to the end of the screen's lines).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/base/syntax_analyzer.h"
#include "app/editor/syntax_editor.h"
#include "app/editor/syntax_memo.h"
#include "bench_editors.h"
#include "foundation/data_folder.h"
#include "schema/schema_types.h"

namespace {

using namespace quelmo;
using Base = QsciScintillaBase;

constexpr std::size_t kScriptBytes = 10 * 1024 * 1024;

// The MariaDB sys schema source (long comments, strings, routines) repeated to 10 MB.
const std::string& Script() {
  static const std::string script = [] {
    std::ifstream in("/usr/share/mysql/mysql_sys_schema.sql", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string piece = bytes.str();
    std::string text;
    while (!piece.empty() && text.size() < kScriptBytes) text += piece;
    return text;
  }();
  return script;
}

// Styles from where the styling ends, as a paint does (SCI_COLOURISE from 0 would style
// everything before `end` anew).
void StyleTo(const TSyntaxMemo& editor, long end) {
  const long styled = editor.SendScintilla(Base::SCI_GETENDSTYLED);
  editor.SendScintilla(Base::SCI_COLOURISE, (unsigned long)styled, end);
}

void BM_LoadAndStyleAll(benchmark::State& state) {
  if (Script().empty()) return state.SkipWithError("no /usr/share/mysql/mysql_sys_schema.sql");
  for (auto _ : state) {
    TSyntaxMemo editor;
    SetupSyntaxMemo(kDatasourceKindMySQL, editor);
    editor.SetTextBytes(Script());
    StyleTo(editor, -1);
    benchmark::DoNotOptimize(editor.SendScintilla(Base::SCI_GETENDSTYLED));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Script().size()));
}
BENCHMARK(BM_LoadAndStyleAll)->Unit(benchmark::kMillisecond);

void BM_LoadOnly(benchmark::State& state) {
  if (Script().empty()) return state.SkipWithError("no /usr/share/mysql/mysql_sys_schema.sql");
  TSyntaxMemo editor;
  SetupSyntaxMemo(kDatasourceKindMySQL, editor);
  for (auto _ : state) editor.SetTextBytes(Script());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Script().size()));
}
BENCHMARK(BM_LoadOnly)->Unit(benchmark::kMillisecond);

// A character typed and taken back in the middle, each followed by the styling of a screen of
// 60 lines from there (range 1), or without styling (range 0: what the edit itself costs).
void BM_KeystrokeInTheMiddle(benchmark::State& state) {
  const bool style = state.range(0) != 0;
  if (Script().empty()) return state.SkipWithError("no /usr/share/mysql/mysql_sys_schema.sql");
  TSyntaxMemo editor;
  SetupSyntaxMemo(kDatasourceKindMySQL, editor);
  editor.SetTextBytes(Script());
  StyleTo(editor, -1);
  const int middle_line = editor.LineCount() / 2;
  const long at = editor.SendScintilla(Base::SCI_POSITIONFROMLINE, (unsigned long)middle_line);
  const long screen_end =
      editor.SendScintilla(Base::SCI_POSITIONFROMLINE, (unsigned long)(middle_line + 60));
  for (auto _ : state) {
    editor.SendScintilla(Base::SCI_INSERTTEXT, (unsigned long)at, "x");
    if (style) StyleTo(editor, screen_end);
    editor.SendScintilla(Base::SCI_DELETERANGE, (unsigned long)at, 1l);
    if (style) StyleTo(editor, screen_end);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2);
}
BENCHMARK(BM_KeystrokeInTheMiddle)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  bench::RegisterSyntaxEditors("quelmo-editor-bench");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FreeSyntaxAnalyzers();
  return 0;
}
