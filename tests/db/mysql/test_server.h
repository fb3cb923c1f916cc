// Where the private test server is. scripts/test starts it and exports QUELMO_TEST_MYSQL_*.
// Without those variables a test that needs the server fails: a missing server is never a pass.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quelmo::test {

struct TestServer {
  std::string host;
  unsigned port = 0;
  std::string user;
  std::string password;
};

inline std::optional<TestServer> FindTestServer() {
  const char* host = std::getenv("QUELMO_TEST_MYSQL_HOST");
  const char* port = std::getenv("QUELMO_TEST_MYSQL_PORT");
  const char* user = std::getenv("QUELMO_TEST_MYSQL_USER");
  const char* password = std::getenv("QUELMO_TEST_MYSQL_PASSWORD");
  if (!host || !port || !user || !password) return std::nullopt;
  return TestServer{host, static_cast<unsigned>(std::strtoul(port, nullptr, 10)), user, password};
}

inline constexpr const char* kNoServerMessage =
    "No test server: run scripts/test, or start one with "
    "`scripts/test-server start DIR && source DIR/env`.";

}  // namespace quelmo::test

// Declares `server` (a TestServer) or fails the test.
#define QUELMO_REQUIRE_TEST_SERVER(server)                                              \
  auto server##_found = ::quelmo::test::FindTestServer();                               \
  if (!server##_found) FAIL() << ::quelmo::test::kNoServerMessage;                      \
  const ::quelmo::test::TestServer& server = *server##_found
