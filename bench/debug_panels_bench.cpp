// What a run's flood of events costs the GUI thread: the debug session's worker posts a row
// per engine message and the text of every statement it sends; the GUI thread takes them in
// through TGuiCallQueue into the shown Messages and Last Statement panels. Each iteration
// posts the whole flood from a worker first (as when the GUI thread was busy) and measures the
// GUI thread taking it in, until the panels have painted it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QSplitter>
#include <QTest>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/debug/debug_panels.h"
#include "app/base/gui_call_queue.h"

namespace {

using namespace quelmo;

struct TShownPanels {
  QMainWindow window;
  TfrmDebugMessagesFrame* messages = new TfrmDebugMessagesFrame;
  TfrmDebugLastStatementFrame* last_statement = new TfrmDebugLastStatementFrame;

  TShownPanels() {
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(messages);
    split->addWidget(last_statement);
    window.setCentralWidget(split);
    window.resize(900, 700);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) throw std::runtime_error("the window never showed");
  }
};

// A WHILE pass of count_slowly: its two SETs' texts, then the loop's message.
void BM_RunFloodTakenIn(benchmark::State& state) {
  const int passes = int(state.range(0));
  TShownPanels panels;
  TGuiCallQueue queue;
  for (auto _ : state) {
    state.PauseTiming();
    panels.messages->Clear();
    std::thread worker([&] {
      for (int pass = 1; pass <= passes; ++pass) {
        for (const char* sql : {"SELECT NAME_CONST('v_i', 41) + 1",
                                "SELECT NAME_CONST('p_sum', 820) + NAME_CONST('v_i', 42)"})
          queue.Post(
              [&, sql = std::string(sql)] { panels.last_statement->ShowStatement(sql, ""); });
        TDebugMessageRow row{3, QStringLiteral("Loop"),
                             QStringLiteral("Looping, count: %1.").arg(pass)};
        queue.Post([&, row = std::move(row)] { panels.messages->AddMessage(row); });
      }
    });
    worker.join();
    state.ResumeTiming();
    while (panels.messages->Model().rowCount() < passes) QApplication::processEvents();
    QApplication::processEvents();  // the scroll and the layout of the last statement
  }
  state.SetItemsProcessed(state.iterations() * passes * 3);
}
BENCHMARK(BM_RunFloodTakenIn)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
