// The MySQL schema's lists on a generated schema of the private test server (start one with
// `scripts/test-server start DIR && source DIR/env`): 600 procedures with 3 parameters, 400
// functions with 2 arguments, 100 tables (7 columns, an index, a foreign key to the previous
// table, one trigger each). The counter "statements" is what the session sent (its Questions
// status), the reads of that status left out.
//
// BM_ConnectAndListLargeSchema connects to schemas of 250 to 2,000 tables (1,000 routines and
// 200 triggers each) and lists what the main window lists on a connect. Making those schemas
// takes minutes; with QUELMO_BENCH_KEEP_SCHEMAS=1 they are kept on the server and used again by
// the next run (and by bench/connect_and_list, which does one such connect as a whole process).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "bench_server.h"
#include "db/connectivity_factory.h"
#include "db/cursor.h"
#include "db/mysql/mysql_client.h"
#include "db/mysql/mysql_connectivity.h"
#include "schema/database_session.h"
#include "schema/mysql/mysql_schema.h"

namespace quelmo {
namespace {

constexpr const char* kDatabase = "qb_schema_bench";

struct TServer {
  std::string host;
  unsigned port = 0;
  std::string user;
  std::string password;
};

const TServer* Server() {
  static const std::unique_ptr<TServer> server = []() -> std::unique_ptr<TServer> {
    const char* host = std::getenv("QUELMO_TEST_MYSQL_HOST");
    const char* port = std::getenv("QUELMO_TEST_MYSQL_PORT");
    const char* user = std::getenv("QUELMO_TEST_MYSQL_USER");
    const char* password = std::getenv("QUELMO_TEST_MYSQL_PASSWORD");
    if (!host || !port || !user || !password) return nullptr;
    return std::make_unique<TServer>(
        TServer{host, static_cast<unsigned>(std::strtoul(port, nullptr, 10)), user, password});
  }();
  return server.get();
}

std::unique_ptr<mysql::TMySQLClient> Client() {
  mysql::TMySQLConnectOptions options;
  options.host = Server()->host;
  options.port = Server()->port;
  options.user = Server()->user;
  options.password = Server()->password;
  auto client = std::make_unique<mysql::TMySQLClient>();
  client->Connect(options);
  return client;
}

// 600 procedures with 3 parameters and 400 functions with 2 arguments, in the current database.
void CreateRoutines(mysql::TMySQLClient& client) {
  for (int i = 0; i < 600; ++i) {
    client.Query("CREATE PROCEDURE p" + std::to_string(i) +
                 "(IN a INT, OUT b VARCHAR(20), INOUT c DECIMAL(10,2)) SET b = a");
  }
  for (int i = 0; i < 400; ++i) {
    client.Query("CREATE FUNCTION f" + std::to_string(i) +
                 "(a INT, b VARCHAR(10)) RETURNS INT DETERMINISTIC RETURN a");
  }
}

void CreateSchema() {
  auto client = Client();
  client->Query(std::string("DROP DATABASE IF EXISTS ") + kDatabase);
  client->Query(std::string("CREATE DATABASE ") + kDatabase);
  client->Query(std::string("USE ") + kDatabase);
  for (int i = 0; i < 100; ++i) {
    const std::string n = std::to_string(i);
    std::string sql = "CREATE TABLE t" + n +
                      " (id INT PRIMARY KEY, prev_id INT, a VARCHAR(20), b DECIMAL(10,2), "
                      "c DATETIME, d TEXT, e INT, KEY ix_e (e)";
    if (i > 0) sql += ", FOREIGN KEY (prev_id) REFERENCES t" + std::to_string(i - 1) + " (id)";
    client->Query(sql + ") ENGINE=InnoDB");
    client->Query("CREATE TRIGGER tr" + n + " BEFORE INSERT ON t" + n +
                  " FOR EACH ROW SET NEW.e = 1");
  }
  CreateRoutines(*client);
}

// A connection to a generated schema, its session and schema.
class TOpenSchema {
 public:
  explicit TOpenSchema(const std::string& database = kDatabase) {
    connection_ = XNR_CreateConnection(ctMySQL);
    connection_->SetServer(Server()->host);
    connection_->SetUserName(Server()->user);
    connection_->SetPassword(Server()->password);
    connection_->SetDatabase(database);
    connection_->Params().SetValue("PORT", std::to_string(Server()->port));
    connection_->Connect();
    session_ = TXNR_DatabaseSession::Create(connection_.get());
    database_ = session_->GetDatabase();
    schema_ = dynamic_cast<TMySQLSchema*>(database_->GetDefaultSchema());
  }
  ~TOpenSchema() {
    database_.reset();
    session_.reset();
  }
  TMySQLSchema& Schema() { return *schema_; }
  long Questions() {
    auto cursor = connection_->CreateCursor();
    cursor->SetSQLText("SHOW SESSION STATUS LIKE 'Questions'");
    cursor->Open();
    const long count = std::stol(cursor->FieldAsString(1));
    cursor->Close();
    return count - ++status_reads_;
  }

 private:
  std::unique_ptr<TXNR_Connection> connection_;
  std::shared_ptr<TXNR_DatabaseSession> session_;
  std::shared_ptr<IXNR_Database> database_;
  TMySQLSchema* schema_ = nullptr;
  long status_reads_ = 0;
};

void BM_ConnectAndLoadDebuggerLists(benchmark::State& state) {
  long statements = 0;
  for (auto _ : state) {
    TOpenSchema open;
    benchmark::DoNotOptimize(open.Schema().GetProcedures());
    benchmark::DoNotOptimize(open.Schema().GetFunctions());
    benchmark::DoNotOptimize(open.Schema().GetTriggers());
    state.PauseTiming();
    statements = open.Questions();
    state.ResumeTiming();
  }
  state.counters["statements"] = static_cast<double>(statements);
}
BENCHMARK(BM_ConnectAndLoadDebuggerLists)->Unit(benchmark::kMillisecond);

void BM_KeysOfAllTables(benchmark::State& state) {
  long statements = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TOpenSchema open;
    open.Schema().GetTables();
    const long before = open.Questions();
    state.ResumeTiming();
    benchmark::DoNotOptimize(open.Schema().GetIndices());
    benchmark::DoNotOptimize(open.Schema().GetPrimaryKeys());
    benchmark::DoNotOptimize(open.Schema().GetConstraints());
    state.PauseTiming();
    statements = open.Questions() - before;
    state.ResumeTiming();
  }
  state.counters["statements"] = static_cast<double>(statements);
}
BENCHMARK(BM_KeysOfAllTables)->Unit(benchmark::kMillisecond);

void BM_SynchronizeAfter100NewRoutines(benchmark::State& state) {
  auto client = Client();
  client->Query(std::string("USE ") + kDatabase);
  long statements = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TOpenSchema open;
    open.Schema().GetProcedures();
    for (int i = 0; i < 100; ++i) {
      client->Query("CREATE PROCEDURE new" + std::to_string(i) + "(IN a INT) SELECT a");
    }
    const long before = open.Questions();
    state.ResumeTiming();
    open.Schema().SynchronizeObjects(TXNR_ObjectType::Procedure);
    state.PauseTiming();
    statements = open.Questions() - before;
    for (int i = 0; i < 100; ++i) client->Query("DROP PROCEDURE new" + std::to_string(i));
    state.ResumeTiming();
  }
  state.counters["statements"] = static_cast<double>(statements);
}
BENCHMARK(BM_SynchronizeAfter100NewRoutines)->Unit(benchmark::kMillisecond);

std::string LargeSchemaName(int tables) {
  return "qb_schema_" + std::to_string(tables);
}

bool KeepLargeSchemas() {
  const char* keep = std::getenv("QUELMO_BENCH_KEEP_SCHEMAS");
  return keep != nullptr && std::string(keep) == "1";
}

// `tables` tables of a few columns, 600 procedures with 3 parameters, 400 functions with 2
// arguments and a trigger on each of the first 200 tables; kept when a run left it whole.
void EnsureLargeSchema(int tables) {
  const std::string name = LargeSchemaName(tables);
  auto client = Client();
  // The objects of each kind in the schema, by the view and its schema column.
  const auto count = [&](const std::string& view, const std::string& schema_column) {
    const auto outcome = client->Query("SELECT COUNT(*) FROM information_schema." + view +
                                       " WHERE " + schema_column + " = '" + name + "'");
    return std::stol(outcome.results.at(0).rows.at(0).at(0).value_or("0"));
  };
  if (count("TABLES", "TABLE_SCHEMA") == tables && count("ROUTINES", "ROUTINE_SCHEMA") == 1000 &&
      count("TRIGGERS", "EVENT_OBJECT_SCHEMA") == 200) {
    return;
  }
  client->Query("DROP DATABASE IF EXISTS " + name);
  client->Query("CREATE DATABASE " + name);
  client->Query("USE " + name);
  for (int i = 0; i < tables; ++i) {
    const std::string n = std::to_string(i);
    client->Query("CREATE TABLE t" + n +
                  " (id INT PRIMARY KEY, a VARCHAR(20), b DECIMAL(10,2), c DATETIME, e INT) "
                  "ENGINE=InnoDB");
    if (i < 200) {
      client->Query("CREATE TRIGGER tr" + n + " BEFORE INSERT ON t" + n +
                    " FOR EACH ROW SET NEW.e = 1");
    }
  }
  CreateRoutines(*client);
}

// Connect, then the procedure, function and trigger lists (the triggers load the tables and
// views first), as the main window does on a connect. `cpu_ms` is the process's CPU per connect.
void BM_ConnectAndListLargeSchema(benchmark::State& state) {
  const int tables = static_cast<int>(state.range(0));
  EnsureLargeSchema(tables);
  long statements = 0;
  double cpu = 0;
  for (auto _ : state) {
    const double start = bench::ProcessCpuSeconds();
    TOpenSchema open(LargeSchemaName(tables));
    benchmark::DoNotOptimize(open.Schema().GetProcedures());
    benchmark::DoNotOptimize(open.Schema().GetFunctions());
    benchmark::DoNotOptimize(open.Schema().GetTriggers());
    cpu += bench::ProcessCpuSeconds() - start;
    state.PauseTiming();
    statements = open.Questions();
    state.ResumeTiming();
  }
  state.counters["statements"] = static_cast<double>(statements);
  state.counters["cpu_ms"] = cpu * 1e3 / static_cast<double>(state.iterations());
  state.SetComplexityN(tables);
}
BENCHMARK(BM_ConnectAndListLargeSchema)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
}  // namespace quelmo

int main(int argc, char** argv) {
  if (quelmo::Server() == nullptr) {
    std::cerr << "No test server: start one with `scripts/test-server start DIR && source "
                 "DIR/env`.\n";
    return 1;
  }
  quelmo::XNR_RegisterMySQLConnectivity();
  quelmo::RegisterMySQLSchemaType();
  quelmo::CreateSchema();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  quelmo::Client()->Query(std::string("DROP DATABASE IF EXISTS ") + quelmo::kDatabase);
  if (!quelmo::KeepLargeSchemas()) {
    for (const int tables : {250, 500, 1000, 2000}) {
      quelmo::Client()->Query("DROP DATABASE IF EXISTS " + quelmo::LargeSchemaName(tables));
    }
  }
  quelmo::XNR_FreeConnectivityFactory();
  return 0;
}
