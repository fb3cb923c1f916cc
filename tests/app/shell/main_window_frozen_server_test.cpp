// The main window against a server that stops answering (its connections pass through a proxy
// that is frozen): nothing the window's end does waits for the server.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "app/shell/registration_connector.h"
#include "db/connection.h"
#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_keep_alive_thread.h"
#include "db/mysql/test_server.h"
#include "main_window_fixture.h"
#include "modal_answerer.h"
#include "support/freezable_proxy.h"
#include "support/load_bounds.h"

namespace quelmo {
namespace {

using namespace std::chrono_literals;
using app_test::MainWindowTest;

// Closing while a connect waits on the server, for its greeting or for the lists read after
// the connect: the connect is cut off and the registration stays disconnected.
TEST_F(MainWindowTest, ClosingCutsOffAConnectThatWaitsOnAFrozenServer) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  for (const bool frozen_before_connect : {true, false}) {
    SCOPED_TRACE(frozen_before_connect ? "the greeting" : "the lists");
    test::TFreezableProxy proxy(server.port);
    TDBRegistration* registration =
        Register(frozen_before_connect ? "Frozen at once" : "Frozen after the connect",
                 proxy.Port(), server.user, server.password);
    std::atomic<bool> reading{false};
    if (frozen_before_connect) {
      proxy.Freeze();
    } else {
      SetRoutineGroupLoaderForTesting([&](TDBRegistration& connected) {
        proxy.Freeze();
        reading = true;
        connected.GetConnection()->ExecuteImmediate("SELECT 1", false);
        return std::vector<TRoutineGroup>{};
      });
    }
    DoubleClick(registration);
    ASSERT_TRUE(Window().IsConnecting(registration));
    for (int wait = 0; wait < 200 && !frozen_before_connect && !reading; ++wait) QTest::qWait(50);
    // The worker is well into its wait on the server by now.
    QTest::qWait(300);
    ASSERT_TRUE(Window().IsConnecting(registration));

    // A close that waited for the server would wait for ever: the server comes back after a
    // while, far beyond the bound.
    std::chrono::steady_clock::duration took;
    {
      const test::TThawLater thaw(proxy, 60s);
      const auto started = std::chrono::steady_clock::now();
      window_.reset();
      took = std::chrono::steady_clock::now() - started;
    }
    EXPECT_LT(took, test::LoadedBound(1s));
    EXPECT_FALSE(registration->IsConnected());
    SetRoutineGroupLoaderForTesting({});
  }
}

// A keep-alive ping meets a server that stopped answering: the window goes on (its timer keeps
// ticking), the ping gives up at its limit, and the registration shows as disconnected with a
// message that says why.
TEST_F(MainWindowTest, AKeepAlivePingOnAFrozenServerHoldsNothingAndTheLossIsReported) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  constexpr auto kPingLimit = 5s;
  mysql::TMySQLKeepAliveThread::SetIntervalForTesting(100ms);
  mysql::TMySQLKeepAliveThread::SetPingLimitForTesting(kPingLimit);
  test::TFreezableProxy proxy(server.port);
  TDBRegistration* registration =
      Register("Frozen while idle", proxy.Port(), server.user, server.password);
  ConnectByDoubleClick(registration);
  ASSERT_TRUE(registration->IsConnected());
  auto* connection = dynamic_cast<TXNR_MySQLConnection*>(registration->GetConnection());
  ASSERT_NE(connection, nullptr);
  const mysql::TMySQLKeepAliveThread* keep_alive = connection->KeepAliveThread();
  ASSERT_NE(keep_alive, nullptr);
  for (int wait = 0; wait < 200 && keep_alive->PingCount() == 0; ++wait) QTest::qWait(50);
  ASSERT_GT(keep_alive->PingCount(), 0u);

  app_test::ModalAnswerer error(app_test::ModalAnswerer::Action::kClick, QMessageBox::Ok, false);
  QTimer ticker;
  QElapsedTimer since_tick;
  qint64 longest_gap = 0;
  int ticks = 0;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longest_gap = std::max(longest_gap, since_tick.restart());
    ++ticks;
  });
  ticker.start(10);
  since_tick.start();
  proxy.Freeze();
  for (int wait = 0; wait < 1200 && error.times_shown() == 0; ++wait) QTest::qWait(50);
  ticker.stop();
  EXPECT_EQ(error.times_shown(), 1);
  EXPECT_TRUE(error.seen().text.contains("Frozen while idle")) << error.seen().text.toStdString();
  EXPECT_TRUE(error.seen().text.contains("did not answer within 5 seconds"))
      << error.seen().text.toStdString();
  EXPECT_FALSE(registration->IsConnected());
  // The ping's wait never held the GUI thread: no gap between ticks came near its limit.
  EXPECT_GT(ticks, 10);
  EXPECT_LT(longest_gap, test::LoadedBound(250ms).count());
  mysql::TMySQLKeepAliveThread::SetIntervalForTesting(0ms);
  mysql::TMySQLKeepAliveThread::SetPingLimitForTesting(0ms);
}

}  // namespace
}  // namespace quelmo
