// What the SQL editor costs on a large result: SELECT * of 100,000 rows by 10 columns run on the
// editor's worker, until the shown grid has painted its first rows, and the memory the
// buffered result holds. Needs the private server.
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

void Exec(TXNR_Connection& connection, const std::string& sql) {
  std::unique_ptr<TXNR_Cursor> cursor = XNR_CreateCursor(connection);
  cursor->SetSQLText(sql);
  cursor->Execute();
}

// A table of kRows rows: an id, three integers, a decimal, two short texts, a date, a
// datetime and a double.
void MakeTable(TXNR_Connection& connection) {
  Exec(connection, "CREATE DATABASE IF NOT EXISTS quelmo_sql_editor_bench");
  Exec(connection, "USE quelmo_sql_editor_bench");
  Exec(connection, "DROP TABLE IF EXISTS wide");
  Exec(connection,
       "CREATE TABLE wide (id INT PRIMARY KEY, a INT, b BIGINT, c SMALLINT, d DECIMAL(12,2), "
       "e VARCHAR(40), f VARCHAR(40), g DATE, h DATETIME, k DOUBLE)");
  Exec(connection, "SET SESSION max_recursive_iterations = 1000000");
  Exec(connection,
       "INSERT INTO wide WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i "
       "< " + std::to_string(kRows) +
           ") SELECT i, i * 7, i * 100003, i % 30000, i / 3, CONCAT('name ', i), "
           "REPEAT('x', i % 40), DATE '2026-01-01' + INTERVAL (i % 3000) DAY, "
           "TIMESTAMP '2026-01-01 00:00:00' + INTERVAL i SECOND, i / 7 FROM n");
}

void BM_SelectAllUntilTheGridShowsRows(benchmark::State& state) {
  std::unique_ptr<TXNR_Connection> connection = bench::ConnectToTestServer(state);
  if (!connection) return;
  MakeTable(*connection);
  double buffered_bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TfrmEditSQLSimple editor(nullptr, TSqlEditorMode::Plain, *connection, nullptr);
    editor.show();
    if (!QTest::qWaitForWindowExposed(&editor) || !editor.WaitIdle(60000) ||
        !editor.IsConnected())
      throw std::runtime_error("the editor never connected");
    editor.SetSQLText("SELECT * FROM quelmo_sql_editor_bench.wide");
    QSignalSpy settled(&editor, &TfrmEditSQLSimple::RunSettled);
    const double before = ResidentBytes();
    state.ResumeTiming();
    editor.RunQuery();
    if (!settled.wait(600000)) throw std::runtime_error("the SELECT never settled");
    // The first screen of rows painted.
    editor.Grid()->viewport()->repaint();
    QApplication::processEvents();
    state.PauseTiming();
    if (editor.Grid()->model()->rowCount() != kRows)
      throw std::runtime_error("the grid holds " +
                               std::to_string(editor.Grid()->model()->rowCount()) + " rows: " +
                               editor.Messages().toStdString());
    buffered_bytes = ResidentBytes() - before;
    state.ResumeTiming();
  }
  state.counters["rows"] = kRows;
  state.counters["resident_MB_for_result"] = buffered_bytes / (1024.0 * 1024.0);
  Exec(*connection, "DROP DATABASE quelmo_sql_editor_bench");
}
BENCHMARK(BM_SelectAllUntilTheGridShowsRows)->Unit(benchmark::kMillisecond)->Iterations(3);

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
