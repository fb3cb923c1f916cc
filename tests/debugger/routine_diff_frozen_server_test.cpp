// The routine_diff driver against a server that stops answering (SIGSTOP) while a side runs: the
// driver still ends soon after its time limit, without waiting for the server to come back, and
// reports the limit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "db/connectivity_factory.h"
#include "db/mysql/mysql_error.h"
#include "debugger/debug_routines.h"
#include "foundation/file_io.h"
#include "routine_diff.h"
#include "schema/schema_factory.h"

namespace quelmo::test {
namespace {

using namespace std::chrono_literals;

// A private server of the test's own, which it may freeze; stopped and removed at the end. The
// parameter: the freeze lands in the first of two debugger runs (--rerun-after).
class FrozenServerTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() / ("quelmo-frozen-" + std::to_string(::getpid()));
    const std::string start =
        std::string(QUELMO_TEST_SERVER_SCRIPT) + " start " + folder_.string() + " >/dev/null";
    ASSERT_EQ(std::system(start.c_str()), 0) << "the test's own server did not start";
    std::map<std::string, std::string> env;
    std::ifstream file(folder_ / "env");
    for (std::string line; std::getline(file, line);) {
      const std::size_t equals = line.find('=');
      if (line.starts_with("export ") && equals != std::string::npos) {
        env[line.substr(7, equals - 7)] = line.substr(equals + 1);
      }
    }
    server_.host = env["QUELMO_TEST_MYSQL_HOST"];
    server_.port = static_cast<unsigned>(std::stoul(env["QUELMO_TEST_MYSQL_PORT"]));
    server_.user = env["QUELMO_TEST_MYSQL_USER"];
    server_.password = env["QUELMO_TEST_MYSQL_PASSWORD"];
    pid_ = static_cast<pid_t>(std::stol(ReadFileBytes((folder_ / "mariadbd.pid").string())));
    observer_.Connect(server_);
  }

  void TearDown() override {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
    observer_.Close();
    TXNR_SchemaFactory::Instance().Unregister(kDatasourceKindMySQL);
    TDebugRoutines::SetRoutinesClass(nullptr);
    XNR_FreeConnectivityFactory();
    const std::string stop =
        std::string(QUELMO_TEST_SERVER_SCRIPT) + " stop " + folder_.string() + " >/dev/null";
    EXPECT_EQ(std::system(stop.c_str()), 0);
  }

  // Whether another session runs a statement for a while.
  bool Running(const std::string&) {
    return !observer_
                .Query(
                    "SELECT 1 FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() "
                    "AND COMMAND IN ('Query', 'Execute') AND TIME_MS > 200")
                .results.at(0)
                .rows.empty();
  }

  std::filesystem::path folder_;
  mysql::TMySQLConnectOptions server_;
  pid_t pid_ = 0;
  mysql::TMySQLClient observer_;
};

TEST_P(FrozenServerTest, TheDriverEndsSoonAfterItsLimitWhenTheServerFreezes) {
  observer_.Query("CREATE DATABASE frozen");
  observer_.Query("USE frozen");
  observer_.Query(
      "CREATE PROCEDURE spin(IN n BIGINT, OUT t BIGINT) BEGIN DECLARE i BIGINT DEFAULT 0; "
      "WHILE i < n DO SET i = i + 1; END WHILE; SET t = i; END");
  observer_.Query("CREATE PROCEDURE spin_outer(OUT r BIGINT) CALL spin(1000000000000, r)");
  // The debugger's side runs first: the server freezes while its CALL runs.
  {
    const std::string side = "debugger";
    TDiffOptions options;
    options.Schema = "frozen";
    options.Routine = "spin_outer";
    options.Arguments.push_back(TDiffArgument::Parse("out"));
    if (GetParam()) {
      options.RerunAfterFile = (folder_ / "rerun_after.sql").string();
      std::ofstream(options.RerunAfterFile) << "DO 1;\n";
    }
    // Long enough that the freeze lands before the limit even on a loaded machine: a freeze
    // after it would find the debugger's side interrupted already and the native connect frozen.
    options.TimeoutSeconds = 20;
    auto run = std::async(std::launch::async, [&] { return RunRoutineDiff(options, server_); });
    for (int i = 0; i < 600 && !Running(side); ++i) {
      if (run.wait_for(100ms) == std::future_status::ready) {
        try {
          run.get();
          FAIL() << "the run ended before the server was frozen";
        } catch (const std::exception& error) {
          FAIL() << "the run ended before the server was frozen: " << error.what();
        }
      }
    }
    ASSERT_TRUE(Running(side));
    ASSERT_EQ(::kill(pid_, SIGSTOP), 0);
    // Bounded far above the limit and the interrupt's own connect; a driver that waits for the
    // server would wait for ever.
    const bool ended = run.wait_for(120s) == std::future_status::ready;
    ::kill(pid_, SIGCONT);
    ASSERT_TRUE(ended) << "the driver waited for the frozen server";
    // The limit is what the report says, for both sides: the other one could not run.
    const TDiffReport report = run.get();
    EXPECT_EQ(report.ExitCode, kDiffLimitReached) << report.Json.Write();
    EXPECT_FALSE(report.Json["equal"].AsBoolean());
    for (const std::string name : {"native", "debugger"}) {
      EXPECT_EQ(report.Json[name]["outcome"].AsString(), "time_limit") << name;
    }
    EXPECT_NE(report.Json[side]["message"].AsString().find("did not answer the interrupt"),
              std::string::npos)
        << report.Json.Write();
    EXPECT_EQ(report.Json["native"]["message"].AsString(),
              "Not run: the server stopped answering during the debugger's run.");
    EXPECT_GE(report.Json[side]["wall_ms"].AsInteger(), options.TimeoutSeconds * 1000);
    observer_.Close();
    observer_.Connect(server_);
    // The cut session's statement runs on until it answers: it goes with a kill.
    const auto left = observer_.Query(
        "SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE 'CALL%' AND "
        "ID <> CONNECTION_ID()");
    for (const auto& row : left.results.at(0).rows) {
      try {
        observer_.Query("KILL " + row.at(0).value());
      } catch (const mysql::EMyError&) {
        // It ended meanwhile.
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, FrozenServerTest, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "InTheFirstOfTwoRuns" : "InTheOnlyRun");
});

}  // namespace
}  // namespace quelmo::test
