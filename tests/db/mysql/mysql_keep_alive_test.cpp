#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "db/connection_worker.h"
#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_keep_alive_thread.h"
#include "mysql_test_support.h"
#include "support/freezable_proxy.h"
#include "support/load_bounds.h"

namespace quelmo::test {
namespace {

using mysql::TMySQLKeepAliveThread;
using namespace std::chrono_literals;

class MySQLKeepAlive : public MySQLClientTest {
 protected:
  void SetUp() override {
    MySQLClientTest::SetUp();
    TMySQLKeepAliveThread::SetIntervalForTesting(300ms);
  }
  void TearDown() override {
    TMySQLKeepAliveThread::SetIntervalForTesting(0ms);
    TMySQLKeepAliveThread::SetPingLimitForTesting(0ms);
    MySQLClientTest::TearDown();
  }
};

TEST_F(MySQLKeepAlive, KeepsAConnectionAlivePastTheServersWaitTimeout) {
  auto idle = Connect();
  for (auto* client : {client_.get(), idle.get()}) client->Query("SET SESSION wait_timeout = 2");
  TMySQLKeepAliveThread keep_alive(*client_, nullptr);
  keep_alive.Start();
  std::this_thread::sleep_for(3500ms);
  EXPECT_GT(keep_alive.PingCount(), 0u);
  EXPECT_EQ(QueryCell("SELECT 1"), "1");
  // The same wait without pings loses the connection, so the pings above are what kept it.
  try {
    idle->Query("SELECT 1");
    ADD_FAILURE() << "the idle connection survived its wait_timeout";
  } catch (const mysql::EMyError& error) {
    EXPECT_TRUE(error.IsConnectionLost()) << error.what();
  }
}

TEST_F(MySQLKeepAlive, SkipsWhileTheConnectionIsBusyOrAnExecutionIsActive) {
  std::atomic<bool> executing{true};
  TMySQLKeepAliveThread keep_alive(*client_, [&] { return executing.load(); });
  keep_alive.Start();
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(keep_alive.PingCount(), 0u);
  EXPECT_GT(keep_alive.SkipCount(), 0u);

  executing = false;
  {
    std::lock_guard busy(client_->Mutex());
    const unsigned skipped = keep_alive.SkipCount();
    std::this_thread::sleep_for(800ms);
    EXPECT_EQ(keep_alive.PingCount(), 0u);
    EXPECT_GT(keep_alive.SkipCount(), skipped);
  }
  std::this_thread::sleep_for(800ms);
  EXPECT_GT(keep_alive.PingCount(), 0u);
}

// A server that stops answering (its traffic passes a proxy that freezes): the ping gives up at
// its limit and cuts the connection off, which is then lost and reported; a Terminate that
// comes while the ping waits cuts it off at once and reports nothing.
TEST_F(MySQLKeepAlive, APingTheServerDoesNotAnswerIsCutOffAndReportedLost) {
  for (const bool terminated : {false, true}) {
    SCOPED_TRACE(terminated ? "terminated while the ping waits" : "the ping's limit");
    TMySQLKeepAliveThread::SetIntervalForTesting(100ms);
    TMySQLKeepAliveThread::SetPingLimitForTesting(terminated ? 60s : 500ms);
    TFreezableProxy proxy(server_.port);
    mysql::TMySQLClient client;
    mysql::TMySQLConnectOptions options = TestConnectOptions(server_);
    options.port = proxy.Port();
    client.Connect(options);
    std::mutex mutex;
    std::condition_variable reported;
    std::vector<std::string> lost;
    auto keep_alive = std::make_unique<TMySQLKeepAliveThread>(
        client, nullptr, [&](const std::string& error) {
          std::lock_guard lock(mutex);
          lost.push_back(error);
          reported.notify_all();
        });
    keep_alive->Start();
    std::this_thread::sleep_for(300ms);
    ASSERT_GT(keep_alive->PingCount(), 0u);
    proxy.Freeze();
    const auto frozen = std::chrono::steady_clock::now();
    if (terminated) {
      // The next ping is well into its wait by now.
      std::this_thread::sleep_for(500ms);
      const auto started = std::chrono::steady_clock::now();
      keep_alive.reset();
      EXPECT_LT(std::chrono::steady_clock::now() - started, LoadedBound(1s));
      EXPECT_TRUE(lost.empty());
    } else {
      std::unique_lock lock(mutex);
      ASSERT_TRUE(reported.wait_for(lock, 60s, [&] { return !lost.empty(); }));
      EXPECT_LT(std::chrono::steady_clock::now() - frozen, LoadedBound(1s));
      EXPECT_NE(lost.front().find("did not answer within 500 ms"), std::string::npos)
          << lost.front();
    }
    EXPECT_TRUE(client.IsLost());
    keep_alive.reset();
    EXPECT_LE(lost.size(), 1u);
  }
}

// Ping, Commit and Rollback with a limit, and any work within one: answered in time they work;
// a server that stops answering has the connection cut off at the limit, the call failing as a
// lost connection, also when the work gave up on the server quietly.
TEST_F(MySQLClientTest, ALimitedCallTheServerDoesNotAnswerCutsTheConnectionOff) {
  using Call = std::function<void(mysql::TMySQLClient&, std::chrono::milliseconds)>;
  const auto within = [](void (mysql::TMySQLClient::*call)()) {
    return Call([call](mysql::TMySQLClient& client, auto limit) {
      client.WithinLimit(limit, [&client, call] { (client.*call)(); });
    });
  };
  const std::pair<const char*, Call> calls[] = {
      {"ping", [](mysql::TMySQLClient& client, auto limit) { client.Ping(limit); }},
      {"commit", within(&mysql::TMySQLClient::Commit)},
      {"rollback", within(&mysql::TMySQLClient::Rollback)},
      {"work that swallows its error",
       [](mysql::TMySQLClient& client, auto limit) {
         client.WithinLimit(limit, [&client] {
           try {
             client.Query("SELECT 1");
           } catch (const mysql::EMyError&) {
           }
         });
       }}};
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    TFreezableProxy proxy(server_.port);
    mysql::TMySQLClient client;
    mysql::TMySQLConnectOptions options = TestConnectOptions(server_);
    options.port = proxy.Port();
    client.Connect(options);
    call(client, 500ms);
    proxy.Freeze();
    const auto started = std::chrono::steady_clock::now();
    try {
      call(client, 500ms);
      ADD_FAILURE() << "a frozen server answered";
    } catch (const mysql::EMyError& error) {
      EXPECT_TRUE(error.IsConnectionLost()) << error.what();
      EXPECT_NE(std::string(error.what()).find("did not answer within 500 ms"), std::string::npos)
          << error.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, LoadedBound(500ms));
    EXPECT_TRUE(client.IsLost());
    // Without a limit a statement fails at once on the cut connection.
    EXPECT_THROW(client.Query("SELECT 1"), mysql::EMyError);
  }
}

// The debugger reaches the flag through the base class, without naming the product.
TEST_F(MySQLConnectivityTest, AnActiveExecutionKeepsTheConnectionsPingsOff) {
  TMySQLKeepAliveThread::SetIntervalForTesting(300ms);
  std::unique_ptr<TXNR_Connection> connection = NewConnection();
  TMySQLKeepAliveThread::SetIntervalForTesting(0ms);
  const TMySQLKeepAliveThread& keep_alive =
      *XNR_AsMySQLConnection(connection.get()).KeepAliveThread();
  connection->SetExecutionActive(true);
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(keep_alive.PingCount(), 0u);
  EXPECT_GT(keep_alive.SkipCount(), 0u);
  connection->SetExecutionActive(false);
  std::this_thread::sleep_for(800ms);
  EXPECT_GT(keep_alive.PingCount(), 0u);
}

// The ping is the connection's background turn: it never comes inside a job of the connection's
// worker, even one that leaves the connection free between its statements.
TEST_F(MySQLConnectivityTest, APingWaitsForTheJobOfTheConnectionsWorker) {
  TMySQLKeepAliveThread::SetIntervalForTesting(60ms);
  std::unique_ptr<TXNR_Connection> connection = NewConnection();
  TMySQLKeepAliveThread::SetIntervalForTesting(0ms);
  const TMySQLKeepAliveThread& keep_alive =
      *XNR_AsMySQLConnection(connection.get()).KeepAliveThread();
  TConnectionWorker worker(*connection);
  unsigned pings_during_job = 0;
  worker
      .Submit([&] {
        const unsigned before = keep_alive.PingCount();
        connection->ExecuteImmediate("SELECT 1", false);
        std::this_thread::sleep_for(800ms);  // many intervals
        connection->ExecuteImmediate("SELECT 1", false);
        pings_during_job = keep_alive.PingCount() - before;
      })
      .get();
  EXPECT_EQ(pings_during_job, 0u);
  EXPECT_GT(keep_alive.SkipCount(), 0u);
  const unsigned after_job = keep_alive.PingCount();
  for (int wait = 0; wait < 600 && keep_alive.PingCount() == after_job; ++wait)
    std::this_thread::sleep_for(50ms);
  EXPECT_GT(keep_alive.PingCount(), after_job) << "idle again: it pings";
}

}  // namespace
}  // namespace quelmo::test
