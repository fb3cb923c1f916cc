#include <gtest/gtest.h>

#include <thread>

#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_keep_alive_thread.h"
#include "mysql_test_support.h"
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
    TMySQLKeepAliveThread::SetGuiThreadPoster(nullptr);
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

TEST_F(MySQLKeepAlive, TerminatesPromptlyEvenWhenTheGuiNeverRunsThePing) {
  // A GUI thread that is itself waiting for the termination never runs the posted call.
  std::vector<std::function<void()>> never_run;
  std::mutex posted_mutex;
  TMySQLKeepAliveThread::SetGuiThreadPoster([&](std::function<void()> call) {
    std::lock_guard lock(posted_mutex);
    never_run.push_back(std::move(call));
  });
  auto keep_alive = std::make_unique<TMySQLKeepAliveThread>(*client_, nullptr);
  keep_alive->Start();
  std::this_thread::sleep_for(500ms);
  {
    std::lock_guard lock(posted_mutex);
    ASSERT_FALSE(never_run.empty());
  }
  const auto start = std::chrono::steady_clock::now();
  keep_alive.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, LoadedBound(1s));
  // A call that arrives after the thread has gone does nothing.
  for (auto& call : never_run) call();
  EXPECT_EQ(QueryCell("SELECT 1"), "1");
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

}  // namespace
}  // namespace quelmo::test
