// Connecting fails with a clear error and leaves nothing half-open.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>

#include "db/mysql/mysql_error.h"
#include "mysql_test_support.h"
#include "support/silent_listener.h"
#include "support/limited_child.h"
#include "support/load_bounds.h"

namespace quelmo::test {
namespace {

using mysql::EMyError;

// A loopback port that nothing listens on: bound, then released.
unsigned ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// The error of a connect that must fail (none, and a failure, when it connects); the client is
// left closed either way.
std::optional<EMyError> FailedConnect(mysql::TMySQLClient& client,
                                      const mysql::TMySQLConnectOptions& options) {
  std::optional<EMyError> failed;
  try {
    client.Connect(options);
    ADD_FAILURE() << "connected";
  } catch (const EMyError& error) {
    failed = error;
  }
  EXPECT_FALSE(client.IsOpen());
  return failed;
}

// A connect to a server that does not answer ends as a lost connection within a second.
void ExpectConnectLostWithinASecond(mysql::TMySQLClient& client,
                                    const mysql::TMySQLConnectOptions& options) {
  const auto start = std::chrono::steady_clock::now();
  if (const std::optional<EMyError> error = FailedConnect(client, options)) {
    EXPECT_TRUE(error->IsConnectionLost()) << error->what();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, LoadedBound(std::chrono::seconds(1)));
}

// A bounded connect (a statement's cancel uses one) gives up on a server that does not answer.
TEST(MySQLConnectFailure, ABoundedConnectGivesUpOnAServerThatDoesNotAnswer) {
  SilentListener silent;
  mysql::TMySQLConnectOptions options;
  options.host = "127.0.0.1";
  options.port = silent.Port();
  options.user = "nobody";
  options.timeout_seconds = 1;
  mysql::TMySQLClient client;
  ExpectConnectLostWithinASecond(client, options);
}

// A connect waiting for a server that does not answer ends at once when another thread cuts it
// off, without waiting for the connect's own time limit; the client connects again afterwards.
TEST(MySQLConnectFailure, AbortConnectionEndsAConnectThatWaitsForTheServer) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  SilentListener silent;
  mysql::TMySQLClient client;
  auto options = TestConnectOptions(server);
  options.port = silent.Port();
  std::atomic<bool> ended{false};
  std::thread cutter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    client.AbortConnection();
    // Again once the connect has surely begun waiting: the first cut may come before it.
    for (int i = 0; i < 20 && !ended; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      client.AbortConnection();
    }
  });
  // The connect's own limit is 15 seconds.
  ExpectConnectLostWithinASecond(client, options);
  ended = true;
  cutter.join();
  client.Connect(TestConnectOptions(server));
  EXPECT_EQ(client.Query("SELECT 'again'").results.at(0).rows.at(0).at(0).value(), "again");
}

// Each in a child: a CA file that is a FIFO, opened as the library would, waits for a writer.
TEST(MySQLConnectFailure, WrongPasswordClosedPortAndUnreadableCAGiveClearErrors) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  char folder_name[] = "/tmp/quelmo-ca-XXXXXX";
  ASSERT_NE(::mkdtemp(folder_name), nullptr);
  const std::string fifo = std::string(folder_name) + "/ca.pem";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::function<void(mysql::TMySQLConnectOptions&)> change;
    unsigned number;
    const char* text_part;
  };
  const Case cases[] = {
      {"wrong password", [](auto& o) { o.password += "x"; }, 1045, "Access denied"},
      {"closed port", [](auto& o) { o.port = ClosedPort(); }, 2002, "Can't connect"},
      {"unreadable CA",
       [](auto& o) {
         o.use_ssl = true;
         o.ssl_ca = "/nonexistent/quelmo-ca.pem";
       },
       2026, "/nonexistent/quelmo-ca.pem"},
      {"a CA that is a FIFO",
       [&](auto& o) {
         o.use_ssl = true;
         o.ssl_ca = fifo;
       },
       2026, "It is a named pipe (FIFO), not a regular file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto options = TestConnectOptions(server);
    c.change(options);
    const int outcome = RunLimited({.seconds = 60}, [&] {
      mysql::TMySQLClient client;
      try {
        client.Connect(options);
        return 1;
      } catch (const EMyError& error) {
        if (error.ErrorNumber() == static_cast<int>(c.number) &&
            std::string(error.what()).find(c.text_part) != std::string::npos && !client.IsOpen())
          return 0;
        std::fprintf(stderr, "%d %s\n", error.ErrorNumber(), error.what());
        return 2;
      }
    });
    EXPECT_EQ(outcome, 0) << "1: connected, 2: another error (above), 126: hung";
  }
  ::unlink(fifo.c_str());
  ::rmdir(folder_name);
}

}  // namespace
}  // namespace quelmo::test
