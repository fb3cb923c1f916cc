// What browsing a large table for a trigger's row values costs: the row browser opened on a
// 1,000,000-row table (its copy of the connection made, connected and reading on its worker)
// until the grid has painted its first rows, the rows it holds then and the process's peak
// memory; the statement of a page deep in the table, by offset and by key; and scrolling the
// browser to the last row, with what it holds there. Needs the private server.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/base/edition_specific.h"
#include "app/base/global_comps.h"
#include "app/debug/browse_row_values.h"
#include "bench_server.h"
#include "bench_table.h"
#include "db/cursor.h"

namespace {

using namespace quelmo;

constexpr int kRows = 1000000;
constexpr int kLastOffset = kRows - TfrmDebugBrowseForRowValues::kPageRows;
constexpr const char* kBrowse = "select * from quelmo_row_browser_bench.big order by id";
const TBrowsedTable kTable{"quelmo_row_browser_bench", "big"};

// A figure of /proc/self/status ("VmRSS", "VmHWM"), in bytes.
double StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  double kilobytes = 0;
  while (status >> name) {
    if (name == field + ":") {
      status >> kilobytes;
      return kilobytes * 1024.0;
    }
    status.ignore(1 << 16, '\n');
  }
  throw std::runtime_error("no " + field + " in /proc/self/status");
}

// The peak resident memory starts again from the current one.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// A table of kRows rows as a trigger's table looks: a key and eight columns of the usual kinds.
// Made once for both benchmarks; the last one drops it.
void MakeTable(TXNR_Connection& connection) {
  std::unique_ptr<TXNR_Cursor> count = XNR_CreateCursor(connection);
  count->SetSQLText(
      "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
      "'quelmo_row_browser_bench' AND TABLE_NAME = 'big' AND TABLE_ROWS > 0");
  count->Open();
  const bool made = count->FieldAsInt64(0) > 0;
  count->Close();
  if (made) return;
  bench::FillTable(connection, "quelmo_row_browser_bench", "big", kRows,
                   {.fractional_seconds = true});
}

// The connection to the test server with the table made; none (the state skipped) without one.
std::unique_ptr<TXNR_Connection> ConnectWithTable(benchmark::State& state) {
  std::unique_ptr<TXNR_Connection> connection = bench::ConnectToTestServer(state);
  if (connection) MakeTable(*connection);
  return connection;
}

// The resident memory an iteration starts from, outside its time: memory freed by the iteration
// before goes back first, so each iteration's growth shows.
double ResidentAtStart(benchmark::State& state) {
  state.PauseTiming();
  malloc_trim(0);
  const double resident = StatusBytes("VmRSS");
  ResetPeak();
  state.ResumeTiming();
  return resident;
}

// Runs the statement and reads every row it gives.
void ReadAll(TXNR_Connection& connection, const std::string& sql) {
  std::unique_ptr<TXNR_Cursor> cursor = XNR_CreateCursor(connection);
  cursor->SetSQLText(sql);
  cursor->Open();
  int read = 0;
  for (; !cursor->GetEof(); cursor->Next()) ++read;
  benchmark::DoNotOptimize(read);
}

void BM_BrowseUntilTheGridShowsRows(benchmark::State& state) {
  std::unique_ptr<TXNR_Connection> connection = ConnectWithTable(state);
  if (!connection) return;
  double peak_growth = 0;
  double held_rows = 0;
  double left_after_close = 0;
  for (auto _ : state) {
    const double before = ResidentAtStart(state);
    {
      TfrmDebugBrowseForRowValues browser(nullptr, *connection, kBrowse, kTable);
      QSignalSpy rows(&browser.Rows(), &QAbstractItemModel::rowsInserted);
      browser.show();
      if (!rows.wait(600000))
        throw std::runtime_error("no rows came: " + browser.Notice().toStdString());
      // The first screen of rows painted.
      browser.Grid()->viewport()->repaint();
      QApplication::processEvents();
      state.PauseTiming();
      // Anything the grid asks for beyond the first page comes now.
      QTest::qWait(500);
      held_rows = browser.Rows().rowCount();
      peak_growth = std::max(peak_growth, StatusBytes("VmHWM") - before);
      browser.reject();
    }
    QApplication::processEvents();
    malloc_trim(0);
    left_after_close = StatusBytes("VmRSS") - before;  // the last iteration: nothing kept
    state.ResumeTiming();
  }
  state.counters["table_rows"] = kRows;
  state.counters["rows_held"] = held_rows;
  state.counters["peak_growth_MB"] = peak_growth / (1024.0 * 1024.0);
  state.counters["left_after_close_MB"] = left_after_close / (1024.0 * 1024.0);
}
BENCHMARK(BM_BrowseUntilTheGridShowsRows)->Unit(benchmark::kMillisecond)->Iterations(5);

// The browser scrolled from the first row to the last, page by page as the grid asks for them:
// the time, and what the browser holds at the end (`rows_held`; `resident_growth_MB`, the
// process's resident memory over what it was before the browser opened).
void BM_ScrollToTheEnd(benchmark::State& state) {
  std::unique_ptr<TXNR_Connection> connection = ConnectWithTable(state);
  if (!connection) return;
  for (auto _ : state) {
    const double before = ResidentAtStart(state);
    TfrmDebugBrowseForRowValues browser(nullptr, *connection, kBrowse, kTable);
    browser.show();
    TBrowsedRowsModel& rows = browser.Rows();
    while (!rows.AtEnd()) {
      const int had = rows.rowCount();
      browser.Grid()->scrollToBottom();
      if (!QTest::qWaitFor([&] { return rows.rowCount() > had || rows.AtEnd(); }, 600000))
        throw std::runtime_error("no page came: " + browser.Notice().toStdString());
    }
    browser.Grid()->scrollToBottom();
    browser.Grid()->viewport()->repaint();
    QApplication::processEvents();
    state.PauseTiming();
    malloc_trim(0);
    state.counters["resident_growth_MB"] = (StatusBytes("VmRSS") - before) / (1024.0 * 1024.0);
    state.counters["rows_held"] = rows.HeldRows();
    state.counters["pages"] = rows.rowCount() / double(TfrmDebugBrowseForRowValues::kPageRows);
    browser.reject();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ScrollToTheEnd)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// One page of the browser's statement by key after row N (the first page for 0): what a page
// anywhere in a keyed table costs the server.
void BM_KeyedPageAt(benchmark::State& state) {
  std::unique_ptr<TXNR_Connection> connection = ConnectWithTable(state);
  if (!connection) return;
  const std::optional<TBrowseKey> key = FindBrowseKey(*connection, kTable);
  if (!key) throw std::runtime_error("the bench table has no key to page by");
  std::vector<std::string> after;
  if (state.range(0) > 0) {
    std::unique_ptr<TXNR_Cursor> last = XNR_CreateCursor(*connection);
    last->SetSQLText(std::string(kBrowse) + " LIMIT 1 OFFSET " +
                     std::to_string(state.range(0) - 1));
    last->Open();
    after.push_back(connection->ValueLiteral(last->FieldAsVariant(0)));
    last->Close();
  }
  const std::string sql =
      KeyedPageSQL(*key, after, false, TfrmDebugBrowseForRowValues::kPageRows + 1);
  for (auto _ : state) ReadAll(*connection, sql);
}
BENCHMARK(BM_KeyedPageAt)
    ->Arg(0)
    ->Arg(kRows / 2)
    ->Arg(kLastOffset)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The round trip of SELECT 1, beside the pages' figures.
void BM_SelectOne(benchmark::State& state) {
  std::unique_ptr<TXNR_Connection> connection = bench::ConnectToTestServer(state);
  if (!connection) return;
  for (auto _ : state) {
    std::unique_ptr<TXNR_Cursor> cursor = XNR_CreateCursor(*connection);
    cursor->SetSQLText("SELECT 1");
    cursor->Open();
    benchmark::DoNotOptimize(cursor->FieldAsInt64(0));
  }
}
BENCHMARK(BM_SelectOne)->UseRealTime()->Unit(benchmark::kMillisecond);

// One page of the browser's statement at an offset: what scrolling that deep costs the server
// for a table without a key.
void BM_PageAt(benchmark::State& state) {
  std::unique_ptr<TXNR_Connection> connection = ConnectWithTable(state);
  if (!connection) return;
  const std::string sql = std::string(kBrowse) + " LIMIT " +
                          std::to_string(TfrmDebugBrowseForRowValues::kPageRows + 1) + " OFFSET " +
                          std::to_string(state.range(0));
  for (auto _ : state) ReadAll(*connection, sql);
  if (state.range(0) == kLastOffset)
    bench::Exec(*connection, "DROP DATABASE quelmo_row_browser_bench");
}
BENCHMARK(BM_PageAt)
    ->Arg(0)
    ->Arg(100000)
    ->Arg(kLastOffset)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The per-user folders in a folder of the benchmark's own: the window's placement goes
  // there, never to the real user's.
  const std::string home =
      (std::filesystem::temp_directory_path() / "quelmo-row-browser-bench-home").string();
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  std::filesystem::create_directories(home);
  QApplication app(argc, argv);
  InitDataFolders();
  const TdmGlobalComps global_comps;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
