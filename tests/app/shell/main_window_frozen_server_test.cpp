// The main window against a server that stops answering (its connections pass through a proxy
// that is frozen): nothing the window's end does waits for the server.
#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "app/shell/registration_connector.h"
#include "db/connection.h"
#include "db/mysql/test_server.h"
#include "freezable_proxy.h"
#include "main_window_fixture.h"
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
    app_test::TFreezableProxy proxy(server.port);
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
    std::promise<void> closed;
    auto thaw = std::async(std::launch::async, [&proxy, ended = closed.get_future()] {
      if (ended.wait_for(60s) == std::future_status::timeout) proxy.Thaw();
    });
    const auto started = std::chrono::steady_clock::now();
    window_.reset();
    const auto took = std::chrono::steady_clock::now() - started;
    closed.set_value();
    thaw.get();
    EXPECT_LT(took, test::LoadedBound(1s));
    EXPECT_FALSE(registration->IsConnected());
    SetRoutineGroupLoaderForTesting({});
  }
}

}  // namespace
}  // namespace quelmo
