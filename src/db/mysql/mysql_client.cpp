#include "db/mysql/mysql_client.h"

#include <errmsg.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "db/mysql/mysql_diagnostics.h"
#include "db/mysql/mysql_error.h"
#include "foundation/file_io.h"

namespace quelmo::mysql {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The number of a MariaDB progress report, sent in the place of an error packet.
constexpr unsigned kProgressErrorNumber = 65535;

// The client whose Connect runs on this thread, for the library's socket wait.
thread_local TMySQLClient* t_connecting = nullptr;

// The end of this thread's waits for the server during one bounded call.
struct TWaitLimit {
  std::chrono::steady_clock::time_point deadline;
  bool reached = false;
};
thread_local TWaitLimit* t_wait_limit = nullptr;

std::string LimitText(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " seconds";
  return std::to_string(limit.count()) + " ms";
}

void InitLibraryOnce() {
  // mysql_init would initialise the library too, but not thread-safely.
  static std::once_flag once;
  std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

// Connector/C reports an unreadable certificate file only as a vague TLS failure (or not at all
// when the server has no TLS), so the files are checked first.
void CheckReadable(const std::string& path, const char* what) {
  if (path.empty()) return;
  const std::string failure = std::string("Cannot read the SSL ") + what + " file \"" + path + "\".";
  try {
    // Only a regular file: the library's own open of a FIFO would wait for a writer.
    if (!ReadFileHead(path, 1).empty()) return;
  } catch (const EFOpenError& error) {
    throw EMyError(CR_SSL_CONNECTION_ERROR, "HY000", failure + " " + error.what());
  }
  throw EMyError(CR_SSL_CONNECTION_ERROR, "HY000", failure + " It is empty.");
}

void SetOption(MYSQL* handle, mysql_option option, const void* value) {
  if (mysql_optionsv(handle, option, value) != 0) {
    throw EMyError(CR_UNKNOWN_ERROR, "HY000", "The MySQL client library refused an option.");
  }
}

}  // namespace

TMySQLClient::TMySQLClient() {
  InitLibraryOnce();
}

TMySQLClient::~TMySQLClient() {
  Close();
}

void TMySQLClient::Connect(const TMySQLConnectOptions& options) {
  Lock lock(mutex_);
  Close();
  if (options.use_ssl) {
    CheckReadable(options.ssl_key, "key");
    CheckReadable(options.ssl_cert, "certificate");
    CheckReadable(options.ssl_ca, "CA certificate");
  }
  MYSQL* handle = mysql_init(nullptr);
  if (!handle) throw EMyError(CR_OUT_OF_MEMORY, "HY000", "MySQL client out of memory.");
  {
    std::lock_guard socket_lock(socket_mutex_);
    connecting_ = true;
    connect_aborted_ = false;
  }
  struct TConnecting {
    TMySQLClient& client;
    ~TConnecting() {
      t_connecting = nullptr;
      std::lock_guard socket_lock(client.socket_mutex_);
      client.connecting_ = false;
    }
  } connecting{*this};
  try {
    const unsigned protocol = MYSQL_PROTOCOL_TCP;
    const my_bool off = 0;
    const my_bool on = 1;
    const unsigned connect_timeout = options.timeout_seconds != 0 ? options.timeout_seconds : 15;
    SetOption(handle, MYSQL_OPT_PROTOCOL, &protocol);
    SetOption(handle, MYSQL_OPT_RECONNECT, &off);
    // A server must not be able to read files of the user's machine.
    SetOption(handle, MYSQL_OPT_LOCAL_INFILE, &off);
    SetOption(handle, MYSQL_OPT_CONNECT_TIMEOUT, &connect_timeout);
    if (options.timeout_seconds != 0) {
      SetOption(handle, MYSQL_OPT_READ_TIMEOUT, &options.timeout_seconds);
      SetOption(handle, MYSQL_OPT_WRITE_TIMEOUT, &options.timeout_seconds);
    }
    SetOption(handle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (options.use_ssl) {
      auto set_text = [&](mysql_option option, const std::string& value) {
        if (!value.empty()) SetOption(handle, option, value.c_str());
      };
      set_text(MYSQL_OPT_SSL_KEY, options.ssl_key);
      set_text(MYSQL_OPT_SSL_CERT, options.ssl_cert);
      set_text(MYSQL_OPT_SSL_CA, options.ssl_ca);
      set_text(MYSQL_OPT_SSL_CIPHER, options.ssl_cipher);
      SetOption(handle, MYSQL_OPT_SSL_ENFORCE, &on);
      SetOption(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, options.ssl_ca.empty() ? &off : &on);
    }
    // Kept for the handle's life: the limits of WithinLimit go through it.
    SetOption(handle, MARIADB_OPT_IO_WAIT, reinterpret_cast<const void*>(&WaitForSocket));
    const unsigned long flags = CLIENT_MULTI_RESULTS | CLIENT_PS_MULTI_RESULTS;
    t_connecting = this;
    if (!mysql_real_connect(handle, options.host.c_str(), options.user.c_str(),
                            options.password.c_str(),
                            options.database.empty() ? nullptr : options.database.c_str(),
                            options.port, nullptr, flags)) {
      throw EMyError(mysql_errno(handle), mysql_sqlstate(handle), mysql_error(handle));
    }
    t_connecting = nullptr;
    // Kept before the first statement: a server that stops answering now can be cut off too.
    KeepAbortSocket(static_cast<int>(mysql_get_socket(handle)));
    if (mysql_set_character_set(handle, "utf8mb4") != 0) {
      throw EMyError(mysql_errno(handle), mysql_sqlstate(handle), mysql_error(handle));
    }
  } catch (...) {
    KeepAbortSocket(-1);
    mysql_close(handle);
    throw;
  }
  handle_ = handle;
  lost_ = false;
  ++generation_;
  thread_id_ = mysql_thread_id(handle);
  is_mariadb_ =
      std::string_view(mysql_get_server_info(handle)).find("MariaDB") != std::string_view::npos;
  std::lock_guard options_lock(options_mutex_);
  options_ = options;
}

TMySQLConnectOptions TMySQLClient::ConnectOptions() const {
  std::lock_guard lock(options_mutex_);
  return options_;
}

void TMySQLClient::Close() {
  Lock lock(mutex_);
  KeepAbortSocket(-1);
  if (handle_) mysql_close(handle_);
  handle_ = nullptr;
  thread_id_ = 0;
}

void TMySQLClient::KeepAbortSocket(int socket) {
  std::lock_guard socket_lock(socket_mutex_);
  KeepAbortSocketLocked(socket);
}

void TMySQLClient::KeepAbortSocketLocked(int socket) {
  if (socket_ >= 0) ::close(socket_);
  // A descriptor of our own: the client library closes its socket when a read fails, and the
  // number may then be given to another connection before Close.
  socket_ = socket >= 0 ? ::fcntl(socket, F_DUPFD_CLOEXEC, 0) : -1;
  kept_socket_ = socket_ >= 0 ? socket : -1;
  if (socket_ >= 0 && connecting_ && connect_aborted_) ::shutdown(socket_, SHUT_RDWR);
}

int TMySQLClient::WaitForSocket(my_socket socket, my_bool is_read, int timeout) {
  if (TMySQLClient* client = t_connecting) {
    std::lock_guard socket_lock(client->socket_mutex_);
    if (client->kept_socket_ != static_cast<int>(socket))
      client->KeepAbortSocketLocked(static_cast<int>(socket));
  }
  // As the library waits by itself: 0 (or less) is no limit.
  int wait = timeout > 0 ? timeout : -1;
  TWaitLimit* limit = t_wait_limit;
  bool limited = false;
  if (limit != nullptr) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                          limit->deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      limit->reached = true;
      errno = ETIMEDOUT;
      return 0;
    }
    if (wait < 0 || left < wait) {
      wait = static_cast<int>(left);
      limited = true;
    }
  }
  pollfd watched{static_cast<int>(socket), static_cast<short>(is_read ? POLLIN : POLLOUT), 0};
  int ready;
  do {
    ready = ::poll(&watched, 1, wait);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) {
    errno = ETIMEDOUT;
    if (limited) limit->reached = true;
  }
  return ready;
}

void TMySQLClient::AbortConnection() {
  std::lock_guard socket_lock(socket_mutex_);
  if (connecting_) connect_aborted_ = true;
  if (socket_ < 0) return;
  lost_ = true;
  ::shutdown(socket_, SHUT_RDWR);
}

TMySQLClient::TStatementScope::TStatementScope(TMySQLClient& client) : client_(client) {
  std::lock_guard gate(client.cancel_gate_);
  outer_ = client.running_statement_;
  client.running_statement_ = ++client.statements_started_;
}

TMySQLClient::TStatementScope::~TStatementScope() {
  client_.running_statement_ = outer_;
}

bool TMySQLClient::WhileStatementRuns(const std::function<void()>& kill, std::uint64_t only) const {
  std::lock_guard gate(cancel_gate_);
  const std::uint64_t running = running_statement_;
  if (running == 0 || (only != 0 && running != only)) return false;
  kill();
  return true;
}

MYSQL* TMySQLClient::Handle() {
  if (!handle_) throw NotConnectedError();
  return handle_;
}

TMySQLOutcome TMySQLClient::Query(std::string_view sql) {
  TMySQLOutcome outcome;
  QueryInto(sql, outcome);
  return outcome;
}

void TMySQLClient::QueryInto(std::string_view sql, TMySQLOutcome& outcome) {
  Lock lock(mutex_);
  MYSQL* handle = Handle();
  ++statements_sent_;
  TStatementScope running(*this);
  if (mysql_real_query(handle, sql.data(), sql.size()) != 0) RaiseError();
  try {
    ReadQueryResults(handle, outcome);
  } catch (...) {
    DropPendingResults();
    throw;
  }
}

void TMySQLClient::ReadQueryResults(MYSQL* handle, TMySQLOutcome& outcome) {
  for (;;) {
    // The rows go straight from the connection into the result set as they arrive, so the
    // library keeps no second copy of them; all of them are read before anything else is sent.
    MYSQL_RES* result = mysql_use_result(handle);
    // No result is also what a connection lost before the rows looks like (the field count
    // then reads 0, and mysql_next_result would clear the error): the error decides.
    if (!result && (mysql_errno(handle) != 0 || mysql_field_count(handle) != 0)) {
      // A statement that fails after its columns were sent (a subquery found to give more than
      // one row while the rows are made) has given an empty result set before its error.
      if (mysql_errno(handle) != 0 && handle->fields != nullptr) {
        TMySQLResultSet& partial = outcome.results.emplace_back();
        for (unsigned i = 0; i < mysql_field_count(handle); ++i) {
          partial.columns.push_back(ColumnFromField(handle->fields[i]));
        }
      }
      RaiseError();
    }
    if (result) {
      TMySQLResultSet set;
      bool failed = false;
      try {
        set = ReadTextResult(result);
        failed = mysql_errno(handle) != 0;
      } catch (...) {
        mysql_free_result(result);  // reads past the rows left, so the connection stays in step
        throw;
      }
      mysql_free_result(result);
      if (failed) {
        // Failed while its rows arrived (the same statement error, or the connection lost):
        // an empty result set before the error, as when it fails before them.
        set.rows.clear();
        outcome.results.push_back(std::move(set));
        RaiseError();
      }
      outcome.results.push_back(std::move(set));
    } else {
      outcome.affected_rows = mysql_affected_rows(handle);
      outcome.insert_id = mysql_insert_id(handle);
    }
    const int next = mysql_next_result(handle);
    if (next < 0) break;
    if (next > 0) RaiseError();
  }
  outcome.warning_count = mysql_warning_count(handle);
}

void TMySQLClient::DropPendingResults(MYSQL_STMT* statement) noexcept {
  MYSQL* handle = handle_;
  if (handle == nullptr) return;
  // Over the text protocol the caller frees the result it holds.
  if (statement != nullptr) mysql_stmt_free_result(statement);
  const auto more = [&] {
    return statement != nullptr ? mysql_stmt_more_results(statement) : mysql_more_results(handle);
  };
  const auto next = [&] {
    return statement != nullptr ? mysql_stmt_next_result(statement) : mysql_next_result(handle);
  };
  while (more() && next() == 0) {
    if (statement != nullptr) {
      mysql_stmt_free_result(statement);
    } else if (mysql_field_count(handle) > 0) {
      // Read as it arrives and let go: a result too large to hold is passed over all the same.
      if (MYSQL_RES* rest = mysql_use_result(handle)) mysql_free_result(rest);
    }
  }
}

void TMySQLClient::Ping() {
  Lock lock(mutex_);
  if (mysql_ping(Handle()) != 0) RaiseError();
}

void TMySQLClient::Commit() {
  Lock lock(mutex_);
  if (mysql_commit(Handle()) != 0) RaiseError();
}

void TMySQLClient::Rollback() {
  Lock lock(mutex_);
  if (mysql_rollback(Handle()) != 0) RaiseError();
}

void TMySQLClient::Ping(std::chrono::milliseconds limit) {
  WithinLimit(limit, [this] { Ping(); });
}

void TMySQLClient::WithinLimit(std::chrono::milliseconds limit,
                               const std::function<void()>& call) {
  Lock lock(mutex_);
  TWaitLimit wait{std::chrono::steady_clock::now() + limit};
  // Within an outer limit the earlier end holds.
  if (t_wait_limit != nullptr) wait.deadline = std::min(wait.deadline, t_wait_limit->deadline);
  struct TBounded {
    explicit TBounded(TWaitLimit* limit) : outer(t_wait_limit) { t_wait_limit = limit; }
    ~TBounded() { t_wait_limit = outer; }
    TWaitLimit* outer;
  } bounded(&wait);
  try {
    call();
  } catch (...) {
    if (!wait.reached) throw;
  }
  // A call that went on past a wait cut short (a rollback that gives up quietly) is no
  // different: the protocol may stand in its middle.
  if (!wait.reached) return;
  // The answer may still come, and the protocol stands in its middle: the link is no use now.
  AbortConnection();
  lost_ = true;
  throw EMyError(CR_SERVER_LOST, "HY000",
                 "The server did not answer within " + LimitText(limit) +
                     ": the connection to it was cut off.");
}

void TMySQLClient::SetCharacterSet(const std::string& name) {
  Lock lock(mutex_);
  if (mysql_set_character_set(Handle(), name.c_str()) != 0) RaiseError();
}

unsigned TMySQLClient::ServerStatus() {
  unsigned status = 0;
  mariadb_get_infov(Handle(), MARIADB_CONNECTION_SERVER_STATUS, &status);
  return status;
}

bool TMySQLClient::InTransaction() {
  Lock lock(mutex_);
  return handle_ && (ServerStatus() & SERVER_STATUS_IN_TRANS);
}

bool TMySQLClient::NoBackslashEscapes() {
  Lock lock(mutex_);
  return handle_ && (ServerStatus() & SERVER_STATUS_NO_BACKSLASH_ESCAPES);
}

std::string TMySQLClient::EscapeString(std::string_view text) {
  Lock lock(mutex_);
  std::string escaped(text.size() * 2 + 1, '\0');
  const unsigned long length =
      mysql_real_escape_string(Handle(), escaped.data(), text.data(), text.size());
  if (length == static_cast<unsigned long>(-1)) {
    throw EMyError(CR_UNKNOWN_ERROR, "HY000", "The text cannot be escaped for this connection.");
  }
  escaped.resize(length);
  return escaped;
}

std::string TMySQLClient::ServerVersion() {
  Lock lock(mutex_);
  return handle_ ? mysql_get_server_info(handle_) : "";
}

std::string TMySQLClient::ClientVersion() {
  return mysql_get_client_info();
}

void TMySQLClient::RaiseError() {
  MYSQL* handle = Handle();
  Raise(mysql_errno(handle), mysql_sqlstate(handle), mysql_error(handle));
}

void TMySQLClient::RaiseStatementError(MYSQL_STMT* statement) {
  // A statement that failed to reach the server (the connection reset under a write) keeps no
  // error of its own: the handle holds it.
  if (mysql_stmt_errno(statement) == 0) RaiseError();
  Raise(mysql_stmt_errno(statement), mysql_stmt_sqlstate(statement), mysql_stmt_error(statement));
}

void TMySQLClient::Raise(unsigned number, const char* sql_state, const char* text) {
  // Copies: asking the server below overwrites the handle's error.
  std::string state = sql_state ? sql_state : "HY000";
  std::string message = text ? text : "";
  TMyErrorOrigin origin = TMyErrorOrigin::Server;
  // Connector/C numbers its own errors 2000-2999 and 5000-5999, but a routine may give the
  // server's error any number (SIGNAL ... MYSQL_ERRNO): such an error came from the server when
  // the server's area holds it. A client error that lost the connection leaves no server to ask.
  if (IsClientErrorNumber(number)) {
    const std::optional<EMyError> server = LastServerError();
    if (server && number == CR_MALFORMED_PACKET &&
        IsReadAsMalformed(static_cast<unsigned>(server->ErrorNumber()))) {
      throw *server;
    }
    // (The client keeps at most 511 bytes of the server's text.)
    if (!server || static_cast<unsigned>(server->ErrorNumber()) != number ||
        !server->ErrorText().starts_with(message)) {
      origin = TMyErrorOrigin::Client;
    }
  }
  EMyError error(number, std::move(state), std::move(message), origin);
  if (error.IsConnectionLost()) lost_ = true;
  throw error;
}

bool TMySQLClient::IsReadAsMalformed(unsigned number) {
  // An error packet with one of Connector/C's own numbers, or MariaDB's progress report number
  // (a MySQL server lets SIGNAL give it), reaches the caller as 2027 "Received malformed
  // packet"; the packet was read whole and the connection goes on.
  return IS_MYSQL_ERROR(number) || IS_MARIADB_ERROR(number) || number == kProgressErrorNumber;
}

std::optional<EMyError> TMySQLClient::LastServerError() {
  if (handle_ == nullptr || lost_) return std::nullopt;
  const auto conditions = ReadConditions();
  if (!conditions) return std::nullopt;
  // The failed statement's error; notes may follow it ("At line 1 in ...").
  for (auto condition = conditions->rbegin(); condition != conditions->rend(); ++condition) {
    if (condition->level != "Error") continue;
    return EMyError(condition->number,
                    condition->sql_state.empty() ? "HY000" : condition->sql_state,
                    condition->message, TMyErrorOrigin::Server);
  }
  return std::nullopt;
}

std::vector<TMySQLCondition> TMySQLClient::ReadDiagnostics() {
  Lock lock(mutex_);
  Handle();  // raises when not connected
  ++statements_sent_;
  TStatementScope running(*this);
  auto conditions = ReadConditions();
  if (!conditions) RaiseError();
  return std::move(*conditions);
}

std::optional<std::vector<TMySQLCondition>> TMySQLClient::ReadConditions() {
  try {
    return ReadServerDiagnostics(Handle(), is_mariadb_);
  } catch (...) {
    DropPendingResults();
    throw;
  }
}

}  // namespace quelmo::mysql
