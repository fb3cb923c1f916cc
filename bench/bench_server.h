// The connection of the benchmarks that need the private server (QUELMO_TEST_MYSQL_*).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "db/connection.h"
#include "db/connectivity_factory.h"
#include "db/mysql/mysql_connectivity.h"
#include "db/name_value_list.h"
#include "debugger/mysql/mysql_debug_routines.h"

namespace quelmo::bench {

// A connection to the test server with the MySQL rules registered; null (the benchmark
// skipped with a hint) when no server runs.
inline std::unique_ptr<TXNR_Connection> ConnectToTestServer(benchmark::State& state) {
  const char* host = std::getenv("QUELMO_TEST_MYSQL_HOST");
  if (host == nullptr) {
    state.SkipWithError("No server: start one with scripts/test-server and source its env.");
    return nullptr;
  }
  XNR_RegisterMySQLConnectivity();
  RegisterMySQLDebugRoutines();
  auto connection = XNR_CreateConnection(ctMySQL);
  connection->SetServer(host);
  connection->SetUserName(std::getenv("QUELMO_TEST_MYSQL_USER"));
  connection->SetPassword(std::getenv("QUELMO_TEST_MYSQL_PASSWORD"));
  connection->Params().SetValue("PORT", std::getenv("QUELMO_TEST_MYSQL_PORT"));
  connection->Connect();
  return connection;
}

}  // namespace quelmo::bench
