#include "db/mysql/mysql_statement_cancel.h"

#include <string>

#include "db/mysql/mysql_client.h"
#include "db/mysql/mysql_error.h"

namespace quelmo::mysql {

namespace {

constexpr unsigned kNoSuchThread = 1094;
// The caller waits for the cancel (a Reset in the window): a server that does not answer must
// not hold it for long.
constexpr unsigned kCancelTimeoutSeconds = 2;

}  // namespace

bool CancelRunningStatement(const TMySQLClient& client, std::uint64_t only) {
  const unsigned long thread_id = client.ThreadId();
  if (thread_id == 0 || client.RunningStatement() == 0) return false;
  TMySQLClient killer;
  TMySQLConnectOptions options = client.ConnectOptions();
  options.timeout_seconds = kCancelTimeoutSeconds;
  killer.Connect(options);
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

}  // namespace quelmo::mysql
