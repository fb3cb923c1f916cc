#include "db/mysql/mysql_connection.h"

#include <charconv>
#include <cstdint>

#include "db/db_errors.h"
#include "db/listener_errors.h"
#include "db/lost_connection_reporter.h"
#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_statement_cancel.h"
#include "db/mysql/mysql_value_conversion.h"
#include "db/transaction.h"
#include "foundation/ascii_text.h"
#include "foundation/qualified_name.h"

namespace quelmo {

using quelmo::mysql::EMyError;
using quelmo::mysql::TMySQLClient;
using quelmo::mysql::TMySQLConnectOptions;
using quelmo::mysql::TMySQLKeepAliveThread;

namespace {

// Character-set names go into SQL text, so only plain names pass.
bool IsPlainCharsetName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) return false;
  }
  return true;
}

// Text that is no port number (also one beyond 65535, which the client library would wrap
// around) gives the default port.
unsigned PortFromParam(const std::string& text) {
  std::uint16_t port = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (ec != std::errc() || end != text.data() + text.size()) return 3306;
  return port;
}

}  // namespace

TXNR_MySQLConnection::TXNR_MySQLConnection()
    : client_(std::make_unique<TMySQLClient>()), literal_writer_(*client_) {}

TXNR_MySQLConnection::~TXNR_MySQLConnection() {
  NotifyDestroying();
  EndKeepAliveThread();
  // The base destructor would detach the statements still attached only after the client is
  // gone; they must let go of it first.
  DetachStatements();
  try {
    client_->Close();
  } catch (...) {
    // Closing on the way out: nothing to report to.
  }
}

void TXNR_MySQLConnection::Connect() {
  DoBeforeConnect();
  const TNameValueList& params = Params();
  TMySQLConnectOptions options;
  options.host = server_;
  options.user = user_;
  options.password = password_;
  options.database = database_;
  const std::string port = params.GetValue("PORT");
  if (!port.empty()) options.port = PortFromParam(port);
  if (params.GetValue("USE_SSL") == "1") {
    options.use_ssl = true;
    options.ssl_key = params.GetValue("SSL_CLIENT_KEY");
    options.ssl_cert = params.GetValue("SSL_CLIENT_CERT");
    options.ssl_ca = params.GetValue("SSL_CA_CERT");
    options.ssl_cipher = params.GetValue("SSL_CIPHER");
  }
  client_->Connect(options);
  ApplyCharacterSetParams();
  try {
    DoAfterConnect();
  } catch (...) {
    // A connection its own listeners refused is no connection: Connect fails as a whole, and
    // those that heard of the connect hear of the disconnect.
    client_->Close();
    XNR_NotifyContained("a refused connect", [this] { DoAfterDisconnect(); });
    throw;
  }
  if (!keep_alive_) {
    keep_alive_ = std::make_unique<TMySQLKeepAliveThread>(
        *client_, [this] { return execution_active_.load(); },
        [this](const std::string& error) { XNR_ReportLostConnection(this, error); },
        [this](const std::function<void()>& ping) { return TakeBackgroundTurn(ping); });
    keep_alive_->Start();
  }
}

void TXNR_MySQLConnection::ApplyCharacterSetParams() {
  const TNameValueList& params = Params();
  // The wire stays utf8mb4, so every string the engine holds is UTF-8 and round-trips: of
  // "SET CHARACTER SET" only its session part is kept (literals take the database's collation),
  // and "NAMES" (always latin1) would change nothing but the wire, so it is left out. Failures
  // leave the connection as it is.
  try {
    if (IsPlainCharsetName(params.GetValue("CHARSET"))) {
      client_->Query("SET collation_connection = @@collation_database");
    }
  } catch (const EMyError&) {
  }
  const std::string server_charset = params.GetValue("SERVER_CHARSET");
  try {
    if (IsPlainCharsetName(server_charset)) {
      client_->Query("set character_set_connection = " + server_charset);
    }
  } catch (const EMyError&) {
  }
}

void TXNR_MySQLConnection::Disconnect() {
  EndKeepAliveThread();
  client_->Close();
  DoAfterDisconnect();
}

void TXNR_MySQLConnection::EndKeepAliveThread() {
  if (!keep_alive_) return;
  keep_alive_->Terminate();
  keep_alive_.reset();
}

void TXNR_MySQLConnection::RefreshServerInfo() {
  ServerInfo().Clear();
  ServerInfo().Add("SERVER_VERSION=" + GetServerVersion());
  ServerInfo().Add("CLIENT_VERSION=" + TMySQLClient::ClientVersion());
}

void TXNR_MySQLConnection::CancelRunningStatement() {
  quelmo::mysql::CancelRunningStatement(*client_);
}

void TXNR_MySQLConnection::CancelStatement(std::uint64_t statement) {
  quelmo::mysql::CancelRunningStatement(*client_, statement);
}

void TXNR_MySQLConnection::DropDatabase() {
  const std::string name = QuoteIdentifierAlways(GetDatabase());
  try {
    client_->Query("DROP DATABASE " + name);
  } catch (const EMyError&) {
    try {
      client_->Query("USE " + name);
    } catch (const EMyError&) {
      // The DROP's error is the one to report.
    }
    throw;
  }
}

void TXNR_MySQLConnection::CreateDatabase() {
  throw EDatabaseError("Method not supported for MySQL connectivity.");
}

bool TXNR_MySQLConnection::SupportsStatementKind(TXNR_StatementKind kind) const {
  return kind == skInsert || kind == skUpdate || kind == skDelete;
}

std::string TXNR_MySQLConnection::GetErrorInfo(const std::exception& error,
                                               std::string_view key) const {
  const auto* mysql_error = dynamic_cast<const EMyError*>(&error);
  if (mysql_error) {
    if (SameTextAscii(key, "SQLCODE")) return mysql_error->SqlState();
    if (SameTextAscii(key, "MYSQLCODE")) return std::to_string(mysql_error->ErrorNumber());
    if (SameTextAscii(key, "MESSAGE")) return mysql_error->ErrorText();
    return {};
  }
  return SameTextAscii(key, "MESSAGE") ? error.what() : std::string();
}

std::string TXNR_MySQLConnection::ValueLiteral(const TSqlValue& value) const {
  return quelmo::mysql::ValueToLiteral(literal_writer_, value);
}

bool TXNR_MySQLConnection::SupportsPrepare() const {
  return !GetServerVersion().starts_with("4.0");
}

void TXNR_MySQLConnection::NotifyTransactionsChanged() {
  // A snapshot: a change handler may attach or detach transactions.
  const std::vector<TXNR_Transaction*> transactions = Transactions();
  for (TXNR_Transaction* transaction : transactions) transaction->DoChange();
}

TXNR_MySQLConnection& XNR_AsMySQLConnection(TXNR_Connection* connection) {
  auto* mysql_connection = dynamic_cast<TXNR_MySQLConnection*>(connection);
  Assert(mysql_connection != nullptr);
  return *mysql_connection;
}

}  // namespace quelmo
