// TMySQLClient: our thin layer over one Connector/C connection handle.
#pragma once

#include <mysql.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "db/mysql/mysql_diagnostics.h"
#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_result.h"

namespace quelmo::mysql {

struct TMySQLConnectOptions {
  std::string host;
  unsigned port = 0;  // 0: the client library's default port
  std::string user;
  std::string password;
  std::string database;
  bool use_ssl = false;
  std::string ssl_key;
  std::string ssl_cert;
  std::string ssl_ca;
  std::string ssl_cipher;
  // Bounds the connect and every read and write, in seconds; 0: the connect gives up after 15
  // seconds, reads and writes wait as long as the server takes.
  unsigned timeout_seconds = 0;
};

// Always TCP to the given host and port, utf8mb4, no multi-statements, no automatic reconnect,
// every result buffered and drained. One recursive mutex guards every use of the handle; callers
// that need several calls to stay together (a prepared statement's execute and fetch) hold
// Mutex() around them. Errors raise EMyError.
class TMySQLClient {
 public:
  TMySQLClient();
  ~TMySQLClient();
  TMySQLClient(const TMySQLClient&) = delete;
  TMySQLClient& operator=(const TMySQLClient&) = delete;

  void Connect(const TMySQLConnectOptions& options);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }
  // Set once an operation failed because the server connection went away.
  bool IsLost() const { return lost_; }
  // Counts successful connects, so a prepared statement can tell that its handle is stale.
  unsigned Generation() const { return generation_; }
  // Statements sent with Query since the client was created (tests count round trips with it).
  std::uint64_t StatementsSent() const { return statements_sent_; }

  // The server's id of this session, kept at connect so another thread can name it (to cancel
  // its statement) without waiting for the handle's mutex; 0 while not connected.
  unsigned long ThreadId() const { return thread_id_; }
  // What the last Connect used, for a second, short-lived connection to the same server.
  TMySQLConnectOptions ConnectOptions() const;
  // Whether the server is MariaDB (it names a statement by its query id), known at connect.
  bool IsMariaDB() const { return is_mariadb_; }
  // Cuts the link to the server from any thread without waiting for the handle's mutex: a
  // statement waiting for its answer fails at once (2013), and the server ends the session,
  // rolling its transaction back, when it next reads or writes it. The handle stays to be
  // closed. A Connect under way on another thread fails as soon as it has a socket (at once
  // when it waits for the server); otherwise nothing happens while not connected.
  void AbortConnection();

  // Marks a statement the server runs for this client, from its sending to its last result. A
  // new one waits while a cancel is being sent (see WhileStatementRuns), so a kill of the
  // session's current statement cannot reach a later one.
  class TStatementScope {
   public:
    explicit TStatementScope(TMySQLClient& client);
    ~TStatementScope();
    TStatementScope(const TStatementScope&) = delete;
    TStatementScope& operator=(const TStatementScope&) = delete;

   private:
    TMySQLClient& client_;
    std::uint64_t outer_;
  };
  // The number of the statement running now (they are numbered from 1 as they start), 0 when
  // none runs.
  std::uint64_t RunningStatement() const { return running_statement_; }
  // Calls `kill` while no new statement can start, if a statement runs (and it is `only`, where
  // that is not 0); answers whether it was called.
  bool WhileStatementRuns(const std::function<void()>& kill, std::uint64_t only = 0) const;

  std::recursive_mutex& Mutex() { return mutex_; }
  // The raw handle, for our own client layer only; use it while holding Mutex().
  MYSQL* Handle();

  // Runs one statement over the text protocol; the length is explicit, so NUL bytes survive.
  TMySQLOutcome Query(std::string_view sql);
  // Query into `outcome`: the results that arrived before an error stay there.
  void QueryInto(std::string_view sql, TMySQLOutcome& outcome);
  void Ping();
  void Commit();
  void Rollback();
  // Ping, but a server that has not answered within `limit` has the connection cut off
  // (AbortConnection): the call fails as on a lost connection instead of waiting on.
  void Ping(std::chrono::milliseconds limit);
  // Runs `call` (under the handle's mutex) with every wait of this thread for a server bounded
  // by `limit` in all: when a wait reached it, the connection is cut off and the call fails as
  // on a lost connection (2013), also when `call` itself went on quietly.
  void WithinLimit(std::chrono::milliseconds limit, const std::function<void()>& call);
  void SetCharacterSet(const std::string& name);

  bool InTransaction();
  bool NoBackslashEscapes();
  // The client library's escaping for this connection: quotes, backslash, NUL and control
  // characters, or only quote doubling when the session runs with NO_BACKSLASH_ESCAPES.
  std::string EscapeString(std::string_view text);

  // The conditions the last statement left in the server's area, read without changing it
  // (see ReadServerDiagnostics); a server that cannot be asked raises.
  std::vector<TMySQLCondition> ReadDiagnostics();

  std::string ServerVersion();
  static std::string ClientVersion();

  // After a failure midway through a statement's results: reads and drops the results still
  // pending (of `statement`, or of the text protocol's statement when null), so the next
  // statement finds the connection in step. Raises nothing, so the failure stays the one
  // reported (a connection lost on the way fails the next statement as lost). Use it holding
  // Mutex().
  void DropPendingResults(MYSQL_STMT* statement = nullptr) noexcept;

  // Raises the handle's current error (also for the statement-handle variant).
  [[noreturn]] void RaiseError();
  [[noreturn]] void RaiseStatementError(MYSQL_STMT* statement);

 private:
  unsigned ServerStatus();
  // The results of the statement QueryInto sent, into `outcome`.
  void ReadQueryResults(MYSQL* handle, TMySQLOutcome& outcome);
  [[noreturn]] void Raise(unsigned number, const char* sql_state, const char* text);
  // The error the server's diagnostics area holds last, read with the handle as it stands;
  // empty when the server cannot be asked.
  std::optional<EMyError> LastServerError();
  // ReadServerDiagnostics on this handle; what a failure midway leaves pending is dropped.
  std::optional<std::vector<TMySQLCondition>> ReadConditions();
  // Whether Connector/C reads a server error of that number as a malformed packet (2027).
  static bool IsReadAsMalformed(unsigned number);

  std::recursive_mutex mutex_;
  MYSQL* handle_ = nullptr;
  std::atomic<bool> lost_{false};
  std::atomic<unsigned> generation_{0};
  std::atomic<std::uint64_t> statements_sent_{0};
  std::atomic<unsigned long> thread_id_{0};
  std::atomic<bool> is_mariadb_{false};
  // Held by a cancel while it kills, and by a statement while it starts.
  mutable std::mutex cancel_gate_;
  std::atomic<std::uint64_t> running_statement_{0};
  std::uint64_t statements_started_ = 0;  // guarded by cancel_gate_
  // Replaces the kept duplicate of the handle's socket (-1: none); a Connect that was aborted
  // has the new one shut down at once.
  void KeepAbortSocket(int socket);
  void KeepAbortSocketLocked(int socket);
  // The client library's wait for its socket. During a connect the socket is kept for
  // AbortConnection before the wait starts (the library names no socket until the connect
  // returns), so a server that does not answer cannot hold the connect. Within WithinLimit the
  // wait ends at the limit.
  static int WaitForSocket(my_socket socket, my_bool is_read, int timeout);

  // A duplicate of the handle's socket, for AbortConnection: shutting it down ends the link
  // whatever the library did with its own descriptor. Guarded by socket_mutex_.
  std::mutex socket_mutex_;
  int socket_ = -1;
  int kept_socket_ = -1;           // the library's number of the socket socket_ duplicates
  bool connecting_ = false;        // a Connect is under way
  bool connect_aborted_ = false;   // AbortConnection came during it
  mutable std::mutex options_mutex_;
  TMySQLConnectOptions options_;
};

}  // namespace quelmo::mysql
