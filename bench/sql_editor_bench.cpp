// What the SQL editor costs on a large result: SELECT * of 100,000 rows by 10 columns run on the
// editor's worker, until the shown grid has painted its first rows, and the memory the
// buffered result holds; the highest memory a result of 1,000,000 rows by 9 columns takes on
// its way in; and the highest memory a BLOB query parameter of 300 MB read from a file takes.
// Needs the private server (the BLOB one with a max_allowed_packet above 300 MB).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <algorithm>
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
#include "app/sql/query_params_frame.h"
#include "app/sql/query_params_model.h"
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

// Shows `editor` and waits until it has connected.
void ShowConnected(TfrmEditSQLSimple& editor) {
  editor.show();
  if (!QTest::qWaitForWindowExposed(&editor) || !editor.WaitIdle(60000) || !editor.IsConnected())
    throw std::runtime_error("the editor never connected");
}

// Sets the peak resident memory (VmHWM) back to the present one and answers the present one.
double ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return StatusBytes("VmRSS");
}

// Runs `sql` in a new plain editor until its grid shows `rows` rows.
void RunUntilTheGridShows(TXNR_Connection& connection, const std::string& sql, int rows,
                          benchmark::State& state, double* resident_growth) {
  state.PauseTiming();
  TfrmEditSQLSimple editor(nullptr, TSqlEditorMode::Plain, connection, nullptr);
  ShowConnected(editor);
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

constexpr int kMillion = 1000000;

// The row browser's table of a million rows by nine columns, on a new connection.
std::unique_ptr<TXNR_Connection> ConnectWithAMillionRows(benchmark::State& state) {
  std::unique_ptr<TXNR_Connection> connection = bench::ConnectToTestServer(state);
  if (connection) {
    bench::FillTable(*connection, "quelmo_sql_editor_bench", "million", kMillion,
                     {.fractional_seconds = true});
  }
  return connection;
}

// The peak of the process's resident memory while a result of a million rows by nine columns
// (the row browser's table) comes in and is shown, over what the process held before: the
// figure to set beside the `mariadb` client's buffered mode on the same SELECT.
void BM_PeakMemoryOfAMillionRows(benchmark::State& state) {
  std::unique_ptr<TXNR_Connection> connection = ConnectWithAMillionRows(state);
  if (!connection) return;
  double peak_growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const double before = ResetPeak();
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

// What a result of a million rows leaves held once the next statement (SELECT 1) has run in the
// same editor: the resident memory then over what the process held before the large run.
void BM_MemoryHeldAfterTheNextRun(benchmark::State& state) {
  std::unique_ptr<TXNR_Connection> connection = ConnectWithAMillionRows(state);
  if (!connection) return;
  double held = 0;
  double peak = 0;
  for (auto _ : state) {
    TfrmEditSQLSimple editor(nullptr, TSqlEditorMode::Plain, *connection, nullptr);
    ShowConnected(editor);
    QSignalSpy settled(&editor, &TfrmEditSQLSimple::RunSettled);
    const double before = StatusBytes("VmRSS");
    for (const char* sql : {"SELECT * FROM quelmo_sql_editor_bench.million", "SELECT 1"}) {
      editor.SetSQLText(sql);
      editor.RunQuery();
      if (!settled.wait(600000)) throw std::runtime_error("the run never settled");
      editor.Grid()->viewport()->repaint();
      QApplication::processEvents();
      if (peak == 0) peak = StatusBytes("VmRSS") - before;
    }
    if (editor.Grid()->model()->rowCount() != 1)
      throw std::runtime_error("SELECT 1 did not show: " + editor.Messages().toStdString());
    held = StatusBytes("VmRSS") - before;
  }
  state.counters["held_with_result_MB"] = peak / (1024.0 * 1024.0);
  state.counters["held_after_next_MB"] = held / (1024.0 * 1024.0);
  bench::Exec(*connection, "DROP DATABASE quelmo_sql_editor_bench");
}
BENCHMARK(BM_MemoryHeldAfterTheNextRun)->Unit(benchmark::kMillisecond)->Iterations(1);

// The peak of the process's resident memory while a Run binds a "BLOB" query parameter of
// 300 MB from a file and the server reads it (SELECT LENGTH(:b)), over the file's size. The
// statement is prepared first; the measure starts at the Run that sends the value.
void BM_PeakMemoryOfABlobParameter(benchmark::State& state) {
  constexpr std::uint64_t kFileBytes = 300ull * 1024 * 1024;
  std::unique_ptr<TXNR_Connection> connection = bench::ConnectToTestServer(state);
  if (!connection) return;
  auto packet = connection->CreateCursor();
  packet->SetSQLText("SELECT @@max_allowed_packet");
  packet->Open();
  if (std::stoull(packet->FieldAsString(0)) <= kFileBytes) {
    state.SkipWithError(
        "The server takes at most @@max_allowed_packet bytes: as its administrator, "
        "mariadb -S DIR/mariadbd.sock -e 'SET GLOBAL max_allowed_packet = 1073741824'");
    return;
  }
  packet.reset();
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "quelmo-sql-bench-blob.bin";
  {
    std::ofstream out(file, std::ios::binary);
    const std::string block(1024 * 1024, 'b');
    for (std::uint64_t done = 0; done < kFileBytes; done += block.size()) out << block;
  }
  TfrmEditSQLSimple editor(nullptr, TSqlEditorMode::Plain, *connection, nullptr);
  ShowConnected(editor);
  editor.SetSQLText("SELECT LENGTH(:b)");
  QSignalSpy settled(&editor, &TfrmEditSQLSimple::RunSettled);
  editor.RunQuery();
  if (!settled.wait(60000)) throw std::runtime_error("the prepare never settled");
  TQueryParamsModel& rows = *editor.Parameters()->Model();
  rows.ChangeType(0, pdtBLOB);
  rows.SetValue(0, file.string(), false);
  // The highest of the runs: the first, and the next ones, where the last run's value is
  // still bound when the file is read again.
  double peak_growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const double before = ResetPeak();
    state.ResumeTiming();
    editor.RunQuery();
    if (!settled.wait(600000)) throw std::runtime_error("the run never settled");
    state.PauseTiming();
    peak_growth = std::max(peak_growth, StatusBytes("VmHWM") - before);
    if (editor.Grid()->model()->rowCount() != 1 ||
        editor.Grid()->model()->index(0, 0).data().toString().toULongLong() != kFileBytes)
      throw std::runtime_error("the server did not read the file: " +
                               editor.Messages().toStdString());
    state.ResumeTiming();
  }
  std::filesystem::remove(file);
  state.counters["file_MB"] = static_cast<double>(kFileBytes) / (1024.0 * 1024.0);
  state.counters["peak_growth_MB"] = peak_growth / (1024.0 * 1024.0);
  state.counters["peak_over_file"] = peak_growth / static_cast<double>(kFileBytes);
}
BENCHMARK(BM_PeakMemoryOfABlobParameter)->Unit(benchmark::kMillisecond)->Iterations(3);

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
