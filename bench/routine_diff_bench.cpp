// A timed routine_diff run: a WHILE of 10,000 passes run natively and stepped by the debugger
// to its end through the driver, on the private server (QUELMO_TEST_MYSQL_*). The debugger's
// wall time is set against its round trips times the round-trip time measured in the same run
// (the server is the floor), and its stepped statements per second are counted.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "bench_server.h"
#include "db/mysql/mysql_client.h"
#include "routine_diff.h"

namespace {

using namespace quelmo;
using Clock = std::chrono::steady_clock;

constexpr const char* kSchema = "quelmo_bench_routine_diff";

void BM_RoutineDiffLoopRunToEnd(benchmark::State& state) {
  mysql::TMySQLConnectOptions server;
  try {
    server = test::DiffConnectOptionsFromEnvironment();
  } catch (const std::exception&) {
    state.SkipWithError("No server: start one with scripts/test-server and source its env.");
    return;
  }
  mysql::TMySQLClient client;
  client.Connect(server);
  client.Query(std::string("DROP DATABASE IF EXISTS ") + kSchema);
  client.Query(std::string("CREATE DATABASE ") + kSchema);
  client.Query(std::string("USE ") + kSchema);
  client.Query(
      "CREATE PROCEDURE loop_passes(OUT n INT) BEGIN DECLARE i INT DEFAULT 0; "
      "WHILE i < 10000 DO SET i = i + 1; END WHILE; SET n = i; END");
  test::TDiffOptions options;
  options.Schema = kSchema;
  options.Routine = "loop_passes";
  options.Arguments.push_back(test::TDiffArgument::Parse("out"));
  options.MaxSteps = 10000000;
  options.TimeoutSeconds = 600;

  double wall = 0, floor = 0, steps = 0, trips = 0, native = 0, round_trip = 0, cpu = 0;
  bench::TCpuSeconds split, select1_split;
  double select1_samples = 0;
  // A SELECT 1 round trip, with the CPU it costs the process (the client library's and the
  // kernel's part of any statement).
  auto select1 = [&] {
    const bench::TCpuSeconds before = bench::ProcessCpuSplit();
    const double seconds = bench::RoundTripSeconds(client, {"SELECT 1"}, 2000);
    const bench::TCpuSeconds used = bench::ProcessCpuSplit() - before;
    select1_split.User += used.User;
    select1_split.Kernel += used.Kernel;
    select1_samples += 2000;
    return seconds;
  };
  for (auto _ : state) {
    const double round_trip_before = select1();
    const double cpu_start = bench::ProcessCpuSeconds();
    const bench::TCpuSeconds split_start = bench::ProcessCpuSplit();
    const test::TDiffReport report = test::RunRoutineDiff(options, server);
    cpu += bench::ProcessCpuSeconds() - cpu_start;
    const bench::TCpuSeconds used = bench::ProcessCpuSplit() - split_start;
    split.User += used.User;
    split.Kernel += used.Kernel;
    if (report.ExitCode != test::kDiffEqual) {
      state.SkipWithError(("Not equal: " + report.Json.Write()).c_str());
      break;
    }
    // Measured on both sides of the run: the machine's load moves it.
    round_trip = (round_trip_before + select1()) / 2;
    const test::TJsonValue& debugger = report.Json["debugger"];
    const double seconds = static_cast<double>(debugger["wall_ms"].AsInteger()) / 1000;
    state.SetIterationTime(seconds);
    wall += seconds;
    trips += static_cast<double>(debugger["round_trips"].AsInteger());
    steps += static_cast<double>(debugger["steps"].AsInteger());
    floor += static_cast<double>(debugger["round_trips"].AsInteger()) * round_trip;
    native += static_cast<double>(report.Json["native"]["wall_ms"].AsInteger()) / 1000;
  }
  client.Query(std::string("DROP DATABASE IF EXISTS ") + kSchema);
  const double runs = static_cast<double>(state.iterations());
  if (runs == 0) return;
  state.counters["round_trips"] = trips / runs;
  state.counters["steps"] = steps / runs;
  state.counters["round_trip_us"] = round_trip * 1e6;
  state.counters["wall_over_floor"] = wall / floor;
  state.counters["steps_per_s"] = steps / wall;
  state.counters["native_ms"] = native / runs * 1000;
  // The whole driver run, both sides and the comparison, on the client's side.
  state.counters["cpu_us_per_step"] = cpu / steps * 1e6;
  state.counters["user_us_per_step"] = split.User / steps * 1e6;
  state.counters["kernel_us_per_step"] = split.Kernel / steps * 1e6;
  // What one SELECT 1 costs the process, and the CPU per step beyond the statements' own share
  // of that (the engine's work on the step).
  const double select1_cpu = (select1_split.User + select1_split.Kernel) / select1_samples;
  state.counters["select1_cpu_us"] = select1_cpu * 1e6;
  state.counters["select1_user_us"] = select1_split.User / select1_samples * 1e6;
  state.counters["cpu_us_per_step_beyond_round_trips"] =
      (cpu - trips * select1_cpu) / steps * 1e6;
}
BENCHMARK(BM_RoutineDiffLoopRunToEnd)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
