// Data statements on the private server (QUELMO_TEST_MYSQL_*): the statements each kind sends,
// and a cursor loop over 10,000 rows with the process's CPU time per statement (the engine and
// the client library's side of what it sends), which bounds the engine's own time from above.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "bench_server.h"
#include "db/mysql/mysql_client.h"
#include "db/mysql/mysql_connection.h"
#include "debugger/conditional_statements.h"
#include "debugger/data_statements.h"
#include "debugger/flow_statements.h"
#include "debugger/loop_statements.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_declared_type.h"
#include "debugger/mysql/mysql_get_diagnostics.h"

namespace {

using namespace quelmo;
using Clock = std::chrono::steady_clock;
using quelmo::bench::ConnectToTestServer;

constexpr int kRows = 10000;

void Declare(TDebugProcedure& root, const std::string& name, const std::string& type) {
  TDebugVariable& variable = root.AddVariable();
  static_cast<TDebugDatatype&>(variable) = MySQLDeclaredType(type);
  variable.Name = name;
}

void PrepareTables(mysql::TMySQLClient& client) {
  client.Query("CREATE DATABASE IF NOT EXISTS quelmo_bench");
  client.Query("USE quelmo_bench");
  client.Query("DROP TABLE IF EXISTS bench_rows");
  client.Query("CREATE TABLE bench_rows (id INT PRIMARY KEY, name VARCHAR(20))");
  client.Query("INSERT INTO bench_rows SELECT seq, CONCAT('row', seq) FROM seq_1_to_" +
               std::to_string(kRows));
  client.Query("DROP PROCEDURE IF EXISTS bench_callee");
  client.Query("CREATE PROCEDURE bench_callee(IN a INT, OUT b INT) SET b = a + 1");
}

// One statement of each kind stepped once, after an OPEN where the kind needs an open cursor.
struct TKind {
  const char* Name;
  std::function<void(TDebugProcedureMySQL&)> Build;
};

void BM_StatementsSentPerKind(benchmark::State& state) {
  auto connection = ConnectToTestServer(state);
  if (!connection) return;
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(connection.get()).Client();
  PrepareTables(client);
  using enum TDebugVariableKind;
  const TKind kinds[] = {
      {"select_into",
       [](auto& r) {
         AddDebugStatement<TDebugSelectIntoDMLStatement>(
             r, nullptr, "SELECT id FROM bench_rows WHERE id = v", std::vector<std::string>{"v"});
       }},
      {"dml",
       [](auto& r) {
         AddDebugStatement<TDebugDMLStatement>(r, nullptr, "",
                                               "UPDATE bench_rows SET name = name WHERE id = v");
       }},
      {"call_in_only",
       [](auto& r) {
         AddDebugStatement<TDebugExecuteProcedureStatement>(
             r, nullptr, "bench_callee", std::vector<std::string>{"v", "@bench_out"},
             std::vector<TDebugVariableKind>{In, Out});
       }},
      {"call_out_local",
       [](auto& r) {
         AddDebugStatement<TDebugExecuteProcedureStatement>(
             r, nullptr, "bench_callee", std::vector<std::string>{"v", "v"},
             std::vector<TDebugVariableKind>{In, Out});
       }},
      {"get_diagnostics",
       [](auto& r) {
         auto& get = AddDebugStatement<TMyDebugGetDiagnosticsStatement>(r, nullptr, "", "");
         get.AddItem("ROW_COUNT", "v");
       }},
      {"open_fetch_close",
       [](auto& r) {
         AddDebugStatement<TDebugCursorOpenStatement>(r, nullptr, "c", "OPEN c");
         AddDebugStatement<TDebugCursorFetchStatement>(r, nullptr, "c",
                                                       std::vector<std::string>{"v"});
         AddDebugStatement<TDebugCursorCloseStatement>(r, nullptr, "c", "CLOSE c");
       }},
      {"rollback",
       [](auto& r) {
         AddDebugStatement<TDebugTransRollbackStatement>(r, nullptr, "", "ROLLBACK");
       }},
  };
  for (auto _ : state) {
    for (const TKind& kind : kinds) {
      TDebugProcedureMySQL root;
      root.Connection = connection.get();
      Declare(root, "v", "INT");
      TCursorInfo& cursor = root.AddCursor();
      cursor.Name = "c";
      cursor.SelectText = "SELECT id FROM bench_rows WHERE id < 3";
      kind.Build(root);
      client.Query("START TRANSACTION");
      root.Evaluate("1 + 1", nullptr);  // the session settings (and savepoint) first
      root.Variables[0]->Value = TSqlValue::FromInt64(1);
      const std::uint64_t sent = client.StatementsSent();
      for (TInterpretedDebugStatement* at = root.Step(); at != nullptr; at = at->Step()) {
      }
      state.counters[kind.Name] = static_cast<double>(client.StatementsSent() - sent);
      client.Query("ROLLBACK");
    }
  }
}
BENCHMARK(BM_StatementsSentPerKind)->Unit(benchmark::kMillisecond)->Iterations(1);

// OPEN c; l: LOOP FETCH c INTO v, w; IF done THEN LEAVE l; END IF; END LOOP; CLOSE c, with a
// CONTINUE HANDLER FOR NOT FOUND SET done = 1.
void BM_CursorLoopOver10000Rows(benchmark::State& state) {
  auto connection = ConnectToTestServer(state);
  if (!connection) return;
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(connection.get()).Client();
  PrepareTables(client);
  const double round_trip =
      bench::RoundTripSeconds(client, {"SELECT id FROM bench_rows WHERE id = 5"});
  double round_trips = 0;
  double cpu_per_statement = 0;
  for (auto _ : state) {
    TDebugProcedureMySQL root;
    root.Connection = connection.get();
    Declare(root, "done", "INT");
    Declare(root, "v", "INT");
    Declare(root, "w", "VARCHAR(20)");
    TCursorInfo& cursor = root.AddCursor();
    cursor.Name = "c";
    cursor.SelectText = "SELECT id, name FROM bench_rows ORDER BY id";
    auto& handler = AddDebugStatement<TDebugExceptionHandler>(root, nullptr, "", "");
    handler.ConditionFlags = TDebugExceptionHandler::kNotFound;
    auto& set = AddDebugStatement<TDebugAssignmentStatement>(handler, nullptr, "1", "");
    set.Variable = root.TDebugBeginEndBlock::FindVariable("done");
    AddDebugStatement<TDebugCursorOpenStatement>(root, nullptr, "c", "OPEN c");
    AddDebugStatement<TDebugLabelStatement>(root, nullptr, "l", "l:");
    auto& loop = AddDebugStatement<TDebugLoopStatement>(root, nullptr, "", "LOOP");
    AddDebugStatement<TDebugCursorFetchStatement>(loop, nullptr, "c",
                                                  std::vector<std::string>{"v", "w"});
    auto& branch = AddDebugStatement<TDebugIfThenStatement>(loop, nullptr, "?done = 1", "");
    auto& then = AddDebugStatement<TDebugStatementBlock>(branch, nullptr, "BLOCK", "");
    AddDebugStatement<TDebugBreakStatement>(then, nullptr, "l", "LEAVE l");
    AddDebugStatement<TDebugCursorCloseStatement>(root, nullptr, "c", "CLOSE c");
    root.Evaluate("1 + 1", nullptr);
    const std::uint64_t sent = client.StatementsSent();
    std::int64_t steps = 0;
    const double cpu_start = bench::ProcessCpuSeconds();
    for (TInterpretedDebugStatement* at = root.Step(); at != nullptr; at = at->Step()) ++steps;
    cpu_per_statement = (bench::ProcessCpuSeconds() - cpu_start) / static_cast<double>(steps);
    round_trips = static_cast<double>(client.StatementsSent() - sent);
  }
  state.counters["round_trip_us"] = round_trip * 1e6;
  state.counters["statements_sent"] = round_trips;
  state.counters["cpu_us_per_statement"] = cpu_per_statement * 1e6;
}
BENCHMARK(BM_CursorLoopOver10000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
