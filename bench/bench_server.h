// The connection of the benchmarks that need the private server (QUELMO_TEST_MYSQL_*).
#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/connectivity_factory.h"
#include "db/mysql/mysql_client.h"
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

// The CPU time the process has used so far.
inline double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The CPU time the process has used so far, in user mode and in the kernel (the socket's
// sends, waits and receives are the kernel's).
struct TCpuSeconds {
  double User = 0;
  double Kernel = 0;
  TCpuSeconds operator-(const TCpuSeconds& earlier) const {
    return {User - earlier.User, Kernel - earlier.Kernel};
  }
};
inline TCpuSeconds ProcessCpuSplit() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
  };
  return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

// The mean wall time of one of the statements, sent in turn `samples` times in all.
inline double RoundTripSeconds(mysql::TMySQLClient& client,
                               std::initializer_list<const char*> statements, int samples = 2000) {
  const std::vector<std::string> texts(statements.begin(), statements.end());
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < samples; ++i) client.Query(texts[i % texts.size()]);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / samples;
}

// The mean time of one statement of the shapes a parsed routine's WHILE loop of SETs and an IF
// sends when every variable holds an integer: plain SELECTs, each variable written as a literal.
inline double ParsedLoopRoundTripSeconds(mysql::TMySQLClient& client) {
  return RoundTripSeconds(client, {"SELECT NAME_CONST('a',5) + NAME_CONST('i',5)",
                                   "SELECT NAME_CONST('i',5) < 10000"});
}

// The same for a loop built without the parser's frame: the condition's truth read in a
// derived table.
inline double LoopRoundTripSeconds(mysql::TMySQLClient& client) {
  return RoundTripSeconds(
      client, {"SELECT NAME_CONST('a',5) + NAME_CONST('i',5)",
               "SELECT q.c, q.c IS TRUE FROM (SELECT (NAME_CONST('i',5) < 10000) AS c) AS q"});
}

}  // namespace quelmo::bench
