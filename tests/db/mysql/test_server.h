// Where the private test server is. scripts/test starts it and exports QUELMO_TEST_MYSQL_*.
// Without those variables a test that needs the server fails: a missing server is never a pass.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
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

// The account that may create, change and drop accounts and grant rights, for the few tests
// that make accounts of their own: the test account cannot. Its user name and password are in
// the file that QUELMO_TEST_MYSQL_USER_ADMIN names (DIR/user-admin, the user's alone), which
// only such tests read; empty without it.
inline std::optional<TestServer> FindUserAdminServer() {
  std::optional<TestServer> server = FindTestServer();
  const char* file = std::getenv("QUELMO_TEST_MYSQL_USER_ADMIN");
  if (!server || !file) return std::nullopt;
  server->user.clear();
  server->password.clear();
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("user=", 0) == 0) server->user = line.substr(5);
    if (line.rfind("password=", 0) == 0) server->password = line.substr(9);
  }
  if (server->user.empty() || server->password.empty()) return std::nullopt;
  return server;
}

inline constexpr const char* kNoServerMessage =
    "No test server: run scripts/test, or start one with "
    "`scripts/test-server start DIR && source DIR/env`.";

inline constexpr const char* kNoUserAdminMessage =
    "No account that may make accounts (QUELMO_TEST_MYSQL_USER_ADMIN and the file it names): "
    "the test server predates it; start a new one: `scripts/test-server stop DIR && "
    "scripts/test-server start DIR && source DIR/env`.";

}  // namespace quelmo::test

// Declares `server` (a TestServer) or fails the test.
#define QUELMO_REQUIRE_TEST_SERVER(server)                                              \
  auto server##_found = ::quelmo::test::FindTestServer();                               \
  if (!server##_found) FAIL() << ::quelmo::test::kNoServerMessage;                      \
  const ::quelmo::test::TestServer& server = *server##_found

// Declares `server` (the TestServer of the account that makes accounts) or fails the test.
#define QUELMO_REQUIRE_USER_ADMIN(server)                                               \
  auto server##_found = ::quelmo::test::FindUserAdminServer();                          \
  if (!server##_found) FAIL() << ::quelmo::test::kNoUserAdminMessage;                   \
  const ::quelmo::test::TestServer& server = *server##_found
