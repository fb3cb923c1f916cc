// What a statement costs on the wire: the text protocol against the one-shot prepared statement
// (prepare and execute in one round trip) that unprepared statements use so that FLOAT values
// arrive exact. Needs a server: the QUELMO_TEST_MYSQL_* variables of scripts/test-server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "db/mysql/mysql_client.h"
#include "db/mysql/mysql_command.h"

namespace quelmo::mysql {
namespace {

const char* const kStatements[] = {
    "SELECT 1",
    "SELECT NAME_CONST('v', 41) + 1",
    "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 1000) "
    "SELECT n, n * 1.5, CONCAT('row ', n) FROM s",
};

// One connection for the whole run; nullptr (and the benchmark skipped) without a server.
TMySQLClient* Client() {
  static std::unique_ptr<TMySQLClient> client = [] {
    std::unique_ptr<TMySQLClient> made;
    const char* host = std::getenv("QUELMO_TEST_MYSQL_HOST");
    if (host == nullptr) return made;
    TMySQLConnectOptions options;
    options.host = host;
    options.port = static_cast<unsigned>(std::atoi(std::getenv("QUELMO_TEST_MYSQL_PORT")));
    options.user = std::getenv("QUELMO_TEST_MYSQL_USER");
    options.password = std::getenv("QUELMO_TEST_MYSQL_PASSWORD");
    made = std::make_unique<TMySQLClient>();
    made->Connect(options);
    return made;
  }();
  return client.get();
}

void BM_TextProtocol(benchmark::State& state) {
  TMySQLClient* client = Client();
  if (client == nullptr) return state.SkipWithError("no server: source scripts/test-server's env");
  const std::string sql = kStatements[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(client->Query(sql));
  state.SetLabel(sql);
}

void BM_OneShotPrepared(benchmark::State& state) {
  TMySQLClient* client = Client();
  if (client == nullptr) return state.SkipWithError("no server: source scripts/test-server's env");
  TMySQLCommand command;
  command.SetClient(client);
  command.SetParamCheck(true);
  command.SetSQL(kStatements[state.range(0)]);
  for (auto _ : state) benchmark::DoNotOptimize(command.Execute());
  state.SetLabel(command.SQL());
}

BENCHMARK(BM_TextProtocol)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneShotPrepared)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quelmo::mysql

BENCHMARK_MAIN();
