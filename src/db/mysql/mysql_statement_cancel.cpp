#include "db/mysql/mysql_statement_cancel.h"

#include <string>

#include "db/mysql/mysql_client.h"
#include "db/mysql/mysql_error.h"

namespace quelmo::mysql {

namespace {

constexpr unsigned kNoSuchThread = 1094;
constexpr unsigned kNoSuchQuery = 1957;
// The caller waits for the cancel (a Reset in the window): a server that does not answer must
// not hold it for long.
constexpr unsigned kCancelTimeoutSeconds = 2;

}  // namespace

void CancelRunningStatement(const TMySQLClient& client) {
  const unsigned long thread_id = client.ThreadId();
  if (thread_id == 0) return;
  TMySQLClient killer;
  TMySQLConnectOptions options = client.ConnectOptions();
  options.timeout_seconds = kCancelTimeoutSeconds;
  killer.Connect(options);
  const std::string id = std::to_string(thread_id);
  try {
    if (!client.IsMariaDB()) {
      killer.Query("KILL QUERY " + id);
      return;
    }
    // A prepared statement runs as 'Execute' (a CALL with OUT arguments is sent that way).
    const TMySQLOutcome found =
        killer.Query("SELECT QUERY_ID FROM information_schema.PROCESSLIST WHERE ID = " + id +
                     " AND COMMAND IN ('Query', 'Execute')");
    if (found.results.empty() || found.results[0].rows.empty()) return;
    const std::optional<std::string>& query_id = found.results[0].rows[0].at(0);
    if (!query_id) return;
    killer.Query("KILL QUERY ID " + *query_id);
  } catch (const EMyError& error) {
    // The statement ended (or the session went) between the look-up and the kill.
    if (error.ErrorNumber() != kNoSuchThread && error.ErrorNumber() != kNoSuchQuery) throw;
  }
}

}  // namespace quelmo::mysql
