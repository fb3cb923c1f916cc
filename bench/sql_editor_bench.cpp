// What the SQL editor costs on a large result: SELECT * of 100,000 rows by 10 columns run on the
// editor's worker, until the shown grid has painted its first rows, and the memory the
// buffered result holds; and the highest memory a result of 1,000,000 rows by 9 columns takes
// on its way in. Needs the private server.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "app/base/edition_specific.h"
#include "app/base/global_comps.h"
#include "app/editor/syntax_editor.h"
#include "app/sql/edit_sql_simple.h"
#include "bench_editors.h"
#include "bench_server.h"
#include "bench_table.h"
#include "db/cursor.h"

namespace {

using namespace quelmo;

constexpr int kRows = 100000;

// The resident memory of the process, in bytes.
double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// A line of /proc/self/status in bytes ("VmHWM", the peak resident memory; "VmRSS").
double StatusBytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) * 1024.0;
  }
  throw std::runtime_error("no " + key + " in /proc/self/status");
}

// Runs `sql` in a new plain editor until its grid shows `rows` rows.
void RunUntilTheGridShows(TXNR_Connection& connection, const std::string& sql, int rows,
                          benchmark::State& state, double* resident_growth) {
  state.PauseTiming();
  TfrmEditSQLSimple editor(nullptr, TSqlEditorMode::Plain, connection, nullptr);
  editor.show();
  if (!QTest::qWaitForWindowExposed(&editor) || !editor.WaitIdle(60000) || !editor.IsConnected())
    throw std::runtime_error("the editor never connected");
  editor.SetSQLText(sql);
  QSignalSpy settled(&editor, &TfrmEditSQLSimple::RunSettled);
  const double before = ResidentBytes();
  state.ResumeTiming();
  editor.RunQuery();
  if (!settled.wait(600000)) throw std::runtime_error("the SELECT never settled");
  // The first screen of rows painted.
  editor.Grid()->viewport()->repaint();
  QApplication::processEvents();
  state.PauseTiming();
  if (editor.Grid()->model()->rowCount() != rows)
    throw std::runtime_error("the grid holds " + std::to_string(editor.Grid()->model()->rowCount()) +
                             " rows: " + editor.Messages().toStdString());
  if (resident_growth) *resident_growth = ResidentBytes() - before;
  state.ResumeTiming();
}

void BM_SelectAllUntilTheGridShowsRows(benchmark::State& state) {
  std::unique_ptr<TXNR_Connection> connection = bench::ConnectToTestServer(state);
  if (!connection) return;
  bench::FillTable(*connection, "quelmo_sql_editor_bench", "wide", kRows, {.small_int = true});
  double buffered_bytes = 0;
  for (auto _ : state) {
    RunUntilTheGridShows(*connection, "SELECT * FROM quelmo_sql_editor_bench.wide", kRows, state,
                         &buffered_bytes);
  }
  state.counters["rows"] = kRows;
  state.counters["resident_MB_for_result"] = buffered_bytes / (1024.0 * 1024.0);
  bench::Exec(*connection, "DROP DATABASE quelmo_sql_editor_bench");
}
BENCHMARK(BM_SelectAllUntilTheGridShowsRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peak of the process's resident memory while a result of a million rows by nine columns
// (the row browser's table) comes in and is shown, over what the process held before: the
// figure to set beside the `mariadb` client's buffered mode on the same SELECT.
void BM_PeakMemoryOfAMillionRows(benchmark::State& state) {
  constexpr int kMillion = 1000000;
  std::unique_ptr<TXNR_Connection> connection = bench::ConnectToTestServer(state);
  if (!connection) return;
  bench::FillTable(*connection, "quelmo_sql_editor_bench", "million", kMillion,
                   {.fractional_seconds = true});
  double peak_growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Resets VmHWM to the present resident memory.
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = StatusBytes("VmRSS");
    state.ResumeTiming();
    RunUntilTheGridShows(*connection, "SELECT * FROM quelmo_sql_editor_bench.million", kMillion,
                         state, nullptr);
    // The last iteration's: the first one also pays the window's one-time set-up.
    peak_growth = StatusBytes("VmHWM") - before;
  }
  state.counters["rows"] = kMillion;
  state.counters["peak_growth_MB"] = peak_growth / (1024.0 * 1024.0);
  bench::Exec(*connection, "DROP DATABASE quelmo_sql_editor_bench");
}
BENCHMARK(BM_PeakMemoryOfAMillionRows)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The per-user folders in a folder of the benchmark's own: the editor's window settings go
  // there, never to the real user's.
  const std::string home = (std::filesystem::temp_directory_path() / "quelmo-sql-bench-home").string();
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  std::filesystem::create_directories(home);
  QApplication app(argc, argv);
  bench::RegisterSyntaxEditors("quelmo-sql-bench");
  InitDataFolders();
  const TdmGlobalComps global_comps;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FreeSyntaxAnalyzers();
  return 0;
}
