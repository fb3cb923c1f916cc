// The debugger's Run to the end of a parsed routine, on a worker thread as the user interface
// runs it: a WHILE of 10,000 passes with two SETs and an IF, on the private server
// (QUELMO_TEST_MYSQL_*). Against the server as the floor: the statements sent times the
// round-trip time of the same SELECTs, and of a SELECT 1, measured in the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench_server.h"
#include "db/connection_worker.h"
#include "db/mysql/mysql_client.h"
#include "db/mysql/mysql_connection.h"
#include "db/transaction.h"
#include "debugger/debug_procedure.h"
#include "debugger/mysql/mysql_debugger.h"
#include "debugger/mysql/parser/parser_registration.h"
#include "schema/database_session.h"
#include "schema/interface_list.h"
#include "schema/mysql/mysql_schema.h"
#include "schema/schema_container_interfaces.h"

namespace {

using namespace quelmo;
using Clock = std::chrono::steady_clock;

constexpr const char* kDatabase = "quelmo_bench_control";
constexpr const char* kRoutine =
    "CREATE PROCEDURE loop10k() BEGIN\n"
    "  DECLARE i INT DEFAULT 0;\n"
    "  DECLARE a BIGINT DEFAULT 0;\n"
    "  DECLARE b INT;\n"
    "  WHILE i < 10000 DO\n"
    "    SET a = a + i;\n"
    "    SET i = i + 1;\n"
    "    IF a > 100 THEN SET b = 1; END IF;\n"
    "  END WHILE;\n"
    "END";

void BM_RunToEndOfA10000PassLoop(benchmark::State& state) {
  std::unique_ptr<TXNR_Connection> connection = bench::ConnectToTestServer(state);
  if (connection == nullptr) return;
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(connection.get()).Client();
  client.Query(std::string("DROP DATABASE IF EXISTS ") + kDatabase);
  client.Query(std::string("CREATE DATABASE ") + kDatabase);
  connection->Disconnect();
  connection->SetDatabase(kDatabase);
  connection->Connect();
  client.Query(kRoutine);
  RegisterMySQLSchemaType();
  RegisterMySQLRoutineParser();
  auto session = TXNR_DatabaseSession::Create(connection.get());
  IXNR_Schema* schema = session->GetDatabase()->GetDefaultSchema();
  auto* routine = dynamic_cast<IXNR_SchemaObject*>(schema->GetProcedures()->GetItem(0));
  std::unique_ptr<TXNR_Transaction> transaction = connection->CreateTransaction();
  TMySQLDebugger debugger;
  debugger.Transaction = transaction.get();
  debugger.SetDebuggedRoutine(routine);
  debugger.PrepareInternals();

  double wall = 0;
  double round_trip = 0;
  double select1 = 0;
  std::uint64_t sent = 0;
  std::uint64_t steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    round_trip = bench::ParsedLoopRoundTripSeconds(client);
    select1 = bench::RoundTripSeconds(client, {"SELECT 1"});
    debugger.ResetExecute();
    const std::uint64_t before = client.StatementsSent();
    state.ResumeTiming();
    const auto start = Clock::now();
    TConnectionWorker worker(*connection);
    std::future<void> command;
    command = worker.Submit([&] { debugger.Run(kRunToEnd); });
    command.get();
    wall = std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    sent = client.StatementsSent() - before;
    // On both sides of the run: the machine's load moves it.
    select1 = (select1 + bench::RoundTripSeconds(client, {"SELECT 1"})) / 2;
    steps = debugger.StepsTaken();
    if (!debugger.IsFinished()) state.SkipWithError("The run did not finish.");
    debugger.AbortExecute();
    state.ResumeTiming();
  }
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["statements_sent"] = static_cast<double>(sent);
  state.counters["round_trip_us"] = round_trip * 1e6;
  state.counters["steps_per_s"] = static_cast<double>(steps) / wall;
  // The server is the floor: 1.0 would be a debugger that adds nothing to the round trips.
  state.counters["wall_over_round_trips"] = wall / (static_cast<double>(sent) * round_trip);
  // The cheapest statement there is: 1.0 would be a step that costs the server and the client
  // no more than a SELECT 1.
  state.counters["select1_round_trip_us"] = select1 * 1e6;
  state.counters["wall_per_statement_over_select1"] =
      wall / (static_cast<double>(sent) * select1);
  debugger.StopDebugger();
  client.Query(std::string("DROP DATABASE ") + kDatabase);
}
BENCHMARK(BM_RunToEndOfA10000PassLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
