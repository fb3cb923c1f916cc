// The engine's own cost per step while a routine runs: a WHILE of 10,000 passes with two SETs
// and an IF, stepped to its end on the private server (QUELMO_TEST_MYSQL_*). The engine time is
// the total minus the statements sent times the measured round-trip time of the same SELECTs;
// the process's CPU time per step (the engine and the client library's side of each statement)
// bounds it from above where the server's wake-up after each pause makes the wall clock noisy.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "bench_server.h"
#include "db/connection.h"
#include "db/connectivity_factory.h"
#include "db/mysql/mysql_client.h"
#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_connectivity.h"
#include "db/name_value_list.h"
#include "debugger/conditional_statements.h"
#include "debugger/flow_statements.h"
#include "debugger/loop_statements.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_debug_routines.h"
#include "debugger/mysql/mysql_declared_type.h"

namespace {

using namespace quelmo;
using Clock = std::chrono::steady_clock;

constexpr int kPasses = 10000;

using quelmo::bench::ConnectToTestServer;

void Declare(TDebugProcedure& root, const std::string& name, const std::string& type,
             const std::string& default_text) {
  TDebugVariable& variable = root.AddVariable();
  static_cast<TDebugDatatype&>(variable) = MySQLDeclaredType(type);
  variable.Name = name;
  variable.DefaultText = default_text;
}

TDebugAssignmentStatement& Set(TDebugMultiStatement& parent, TDebugProcedure& root,
                               const std::string& name, const std::string& expression) {
  auto& set = AddDebugStatement<TDebugAssignmentStatement>(parent, nullptr, expression, "");
  set.Variable = root.TDebugBeginEndBlock::FindVariable(name);
  return set;
}

// WHILE i < 10000 DO SET a = a + i; SET i = i + 1; IF a > 100 THEN SET b = 1; END IF; END WHILE
void BuildRoutine(TDebugProcedureMySQL& root) {
  Declare(root, "i", "INT", "0");
  Declare(root, "a", "BIGINT", "0");
  Declare(root, "b", "INT", "");
  auto& loop = AddDebugStatement<TDebugWhileDoStatement>(root, nullptr,
                                                         "?i < " + std::to_string(kPasses), "");
  Set(loop, root, "a", "a + i");
  Set(loop, root, "i", "i + 1");
  auto& branch = AddDebugStatement<TDebugIfThenStatement>(loop, nullptr, "?a > 100", "");
  auto& then = AddDebugStatement<TDebugStatementBlock>(branch, nullptr, "BLOCK", "");
  Set(then, root, "b", "1");
}

void BM_WhileWithTwoSetsAndAnIf(benchmark::State& state) {
  auto connection = ConnectToTestServer(state);
  if (!connection) return;
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(connection.get()).Client();
  const double round_trip = bench::LoopRoundTripSeconds(client);
  double engine_per_step = 0;
  double cpu_per_step = 0;
  double round_trips_per_pass = 0;
  for (auto _ : state) {
    TDebugProcedureMySQL root;
    root.Connection = connection.get();
    BuildRoutine(root);
    root.Evaluate("1 + 1", nullptr);  // the session settings, before the clock runs
    const std::uint64_t sent = client.StatementsSent();
    std::int64_t steps = 0;
    const auto start = Clock::now();
    const double cpu_start = bench::ProcessCpuSeconds();
    for (TInterpretedDebugStatement* at = root.Step(); at != nullptr; at = at->Step()) ++steps;
    const double total = std::chrono::duration<double>(Clock::now() - start).count();
    cpu_per_step = (bench::ProcessCpuSeconds() - cpu_start) / static_cast<double>(steps);
    const auto round_trips = static_cast<double>(client.StatementsSent() - sent);
    engine_per_step = (total - round_trips * round_trip) / static_cast<double>(steps);
    round_trips_per_pass = round_trips / kPasses;
  }
  state.counters["round_trip_us"] = round_trip * 1e6;
  state.counters["round_trips_per_pass"] = round_trips_per_pass;
  state.counters["engine_us_per_step"] = engine_per_step * 1e6;
  state.counters["cpu_us_per_step"] = cpu_per_step * 1e6;
}
BENCHMARK(BM_WhileWithTwoSetsAndAnIf)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
