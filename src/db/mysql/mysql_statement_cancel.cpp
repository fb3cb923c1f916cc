#include "db/mysql/mysql_statement_cancel.h"

#include <functional>
#include <string>
#include <utility>

#include "db/mysql/mysql_client.h"
#include "db/mysql/mysql_error.h"

namespace quelmo::mysql {

namespace {

constexpr unsigned kNoSuchThread = 1094;
// The caller waits for the cancel (a Reset in the window): a server that does not answer must
// not hold it for long.
constexpr unsigned kCancelTimeoutSeconds = 2;

std::function<void()>& KillConnectedHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

bool CancelRunningStatement(const TMySQLClient& client, std::uint64_t only) {
  const unsigned long thread_id = client.ThreadId();
  // The one running now: the kill's connection takes a while to open, and a statement started
  // meanwhile (the next job's) is not this cancel's.
  const std::uint64_t running = client.RunningStatement();
  if (thread_id == 0 || running == 0) return false;
  if (only == 0) only = running;
  TMySQLClient killer;
  TMySQLConnectOptions options = client.ConnectOptions();
  options.timeout_seconds = kCancelTimeoutSeconds;
  killer.Connect(options);
  if (KillConnectedHook()) KillConnectedHook()();
  // By thread, not by the server's query id: a CALL, or a statement calling a stored function,
  // takes a new query id with every statement inside it.
  const std::string kill = "KILL QUERY " + std::to_string(thread_id);
  try {
    return client.WhileStatementRuns([&] { killer.Query(kill); }, only);
  } catch (const EMyError& error) {
    // The session went between the look and the kill.
    if (error.ErrorNumber() != kNoSuchThread) throw;
  }
  return false;
}

void SetKillConnectedHookForTesting(std::function<void()> hook) {
  KillConnectedHook() = std::move(hook);
}

}  // namespace quelmo::mysql
