// The routine parser's throughput over the 48 sys routine bodies of the private server
// (QUELMO_TEST_MYSQL_*), each parsed into a fresh root; bytes per second over the bodies. Once
// with the data statements stepped over as they stand, once read by the parser's data forms.
// And the parse time over nesting depth: loops inside loops, which must grow linearly.
// A thread keeps the tokens of the texts it read (another activation of a routine reads them
// again from there), so each pass over the sys routines runs on a thread of its own, as the
// first parse of a debugger command; `Again` parses on one thread, as a later activation did
// before activations took the tree an ended one left (`BM_ActivateSysRoutines`).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_server.h"
#include "db/mysql/mysql_connection.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/parser/parser_registration.h"
#include "debugger/mysql/parser/routine_parser.h"

namespace {

using namespace quelmo;

// Every data statement as it stands: the control forms and the reading are what is measured.
class TSkipDataStatement : public IDataStatementForms {
 public:
  bool ParseDataStatement(TMySQLRoutineParser& parser, TDebugMultiStatement&) override {
    parser.SkipToStatementEnd();
    return true;
  }
};

// A pass as the first of a run: no text read before.
template <typename Pass>
void OnFreshThread(Pass pass) {
  std::thread(pass).join();
}

// The sys routines' bodies with their sql_mode; `bytes` their size. False without a server.
bool ReadSysBodies(benchmark::State& state, std::vector<std::pair<std::string, std::string>>& bodies,
                   std::int64_t& bytes) {
  auto connection = bench::ConnectToTestServer(state);
  if (!connection) return false;
  const auto outcome = XNR_AsMySQLConnection(connection.get())
                           .Client()
                           .Query("SELECT body, sql_mode FROM mysql.proc WHERE db = 'sys'");
  bytes = 0;
  for (const auto& row : outcome.results.at(0).rows) {
    bodies.emplace_back(row[0].value_or(""), row[1].value_or(""));
    bytes += static_cast<std::int64_t>(bodies.back().first.size());
  }
  return true;
}

// `forms` null: the parser's own data forms.
void BM_ParseSysRoutines(benchmark::State& state, IDataStatementForms* forms, bool fresh) {
  std::vector<std::pair<std::string, std::string>> bodies;
  std::int64_t bytes = 0;
  if (!ReadSysBodies(state, bodies, bytes)) return;
  const auto pass = [&] {
    for (const auto& [body, mode] : bodies) {
      TDebugProcedureMySQL root;
      root.SqlMode = mode;
      benchmark::DoNotOptimize(FbDebug_ParseExecutionTree(root, body, forms));
    }
  };
  for (auto _ : state) {
    if (fresh) {
      OnFreshThread(pass);
    } else {
      pass();
    }
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["routines"] = static_cast<double>(bodies.size());
  state.counters["body_bytes"] = static_cast<double>(bytes);
}
TSkipDataStatement skip_data_statements;
BENCHMARK_CAPTURE(BM_ParseSysRoutines, ControlForms, &skip_data_statements, true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseSysRoutines, DataForms, nullptr, true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ParseSysRoutines, DataFormsAgain, nullptr, false)
    ->Unit(benchmark::kMillisecond);

// One activation of each sys routine, as a traced call or a new start makes it from the open
// routine: `kept` takes the tree an ended activation left, else (as before) each parses anew.
void BM_ActivateSysRoutines(benchmark::State& state, bool kept) {
  std::vector<std::pair<std::string, std::string>> bodies;
  std::int64_t bytes = 0;
  if (!ReadSysBodies(state, bodies, bytes)) return;
  RegisterMySQLRoutineParser();
  std::vector<std::unique_ptr<TDebugProcedureMySQL>> open;
  for (const auto& [body, mode] : bodies) {
    open.push_back(std::make_unique<TDebugProcedureMySQL>());
    open.back()->SourceText = body;
    open.back()->SqlMode = mode;
    open.back()->Prepare();
  }
  for (auto _ : state) {
    for (const auto& routine : open) {
      if (kept) {
        routine->KeepActivationTree(routine->NewActivation());
      } else {
        benchmark::DoNotOptimize(routine->Clone());
      }
    }
  }
  UnregisterMySQLRoutineParser();
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["us_per_activation"] = benchmark::Counter(
      static_cast<double>(open.size()) * 1e-6,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_ActivateSysRoutines, ParsedAgain, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ActivateSysRoutines, KeptTree, true)->Unit(benchmark::kMillisecond);

enum class TNesting { Loop, LabelledLoop, While };

// A body the server accepts: `depth` loops, each inside the one before, each counting.
std::string NestedBody(TNesting nesting, std::int64_t depth) {
  std::string body = "BEGIN DECLARE i INT DEFAULT 0;\n";
  for (std::int64_t level = 0; level < depth; ++level) {
    const std::string label = "l" + std::to_string(level);
    switch (nesting) {
      case TNesting::Loop:
        body += "LOOP SET i = i + 1;\n";
        break;
      case TNesting::LabelledLoop:
        body += label + ": LOOP SET i = i + 1;\n";
        break;
      case TNesting::While:
        body += "WHILE i < 10 DO SET i = i + 1;\n";
        break;
    }
  }
  for (std::int64_t level = depth - 1; level >= 0; --level) {
    const std::string label = "l" + std::to_string(level);
    switch (nesting) {
      case TNesting::Loop:
        body += "END LOOP;\n";
        break;
      case TNesting::LabelledLoop:
        body += "LEAVE " + label + "; END LOOP " + label + ";\n";
        break;
      case TNesting::While:
        body += "END WHILE;\n";
        break;
    }
  }
  return body + "END";
}

void BM_ParseNested(benchmark::State& state, TNesting nesting) {
  const std::string body = NestedBody(nesting, state.range(0));
  // On one thread: after the first pass the tokens are kept, and what grows is the tree.
  for (auto _ : state) {
    TDebugProcedureMySQL root;
    benchmark::DoNotOptimize(FbDebug_ParseExecutionTree(root, body));
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK_CAPTURE(BM_ParseNested, Loop, TNesting::Loop)
    ->RangeMultiplier(2)
    ->Range(1250, 10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_ParseNested, LabelledLoop, TNesting::LabelledLoop)
    ->RangeMultiplier(2)
    ->Range(1250, 10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_ParseNested, While, TNesting::While)
    ->RangeMultiplier(2)
    ->Range(1250, 10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
