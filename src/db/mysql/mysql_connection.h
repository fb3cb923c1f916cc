// TXNR_MySQLConnection: the MySQL product's connection.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "db/connection.h"
#include "db/mysql/mysql_client.h"
#include "db/mysql/mysql_keep_alive_thread.h"
#include "db/mysql/mysql_literal_writer.h"
#include "db/sql_value.h"

namespace quelmo {

// Reads its options from Params at every connect: "PORT", "USE_SSL" (exactly "1"),
// "SSL_CLIENT_KEY", "SSL_CLIENT_CERT", "SSL_CA_CERT", "SSL_CIPHER", "CHARSET", "SERVER_CHARSET",
// "NAMES". While connected a keep-alive thread pings the idle server.
class TXNR_MySQLConnection : public TXNR_Connection {
 public:
  TXNR_MySQLConnection();
  ~TXNR_MySQLConnection() override;

  void RefreshServerInfo() override;
  std::string GetPassword() const override { return password_; }
  std::string GetUserName() const override { return user_; }
  std::string GetServer() const override { return server_; }
  std::string GetRole() const override { return {}; }
  std::string GetDatabase() const override { return database_; }
  int GetIntegerSetting() const override { return -1; }
  void SetPassword(std::string_view password) override { password_ = password; }
  void SetUserName(std::string_view user) override { user_ = user; }
  void SetServer(std::string_view server) override { server_ = server; }
  void SetRole(std::string_view) override {}
  void SetDatabase(std::string_view database) override { database_ = database; }
  void SetIntegerSetting(int) override {}
  TXNR_ConnectionType GetConnectionType() const override { return ctMySQL; }
  bool GetConnected() const override { return client_->IsOpen(); }
  bool IsLost() const override { return client_->IsLost(); }
  std::string GetServerVersion() const override { return client_->ServerVersion(); }
  // The TMySQLClient.
  void* GetNativeConnection() override { return client_.get(); }
  bool GetCapabilityA() const override { return false; }
  bool GetCapabilityB() const override { return false; }
  void Connect() override;
  void Disconnect() override;
  void DropDatabase() override;
  void CreateDatabase() override;
  bool SupportsStatementKind(TXNR_StatementKind kind) const override;
  // "SQLCODE", "MYSQLCODE" and "MESSAGE" of a MySQL error; only "MESSAGE" of any other.
  std::string GetErrorInfo(const std::exception& error, std::string_view key) const override;
  // Through LiteralWriter: escaped for the session's character set and sql_mode.
  std::string ValueLiteral(const TSqlValue& value) const override;

  quelmo::mysql::TMySQLClient& Client() const { return *client_; }
  // Writes values into SQL as this connection's session needs them.
  const quelmo::mysql::TMySQLLiteralWriter& LiteralWriter() const { return literal_writer_; }
  // Servers before 4.1 cannot prepare statements.
  bool SupportsPrepare() const;
  void NotifyTransactionsChanged();
  // Set by the debugger while it executes, so the keep-alive ping does not disturb ROW_COUNT()
  // and the diagnostics area of the routine being stepped.
  void SetExecutionActive(bool active) override { execution_active_ = active; }
  bool GetExecutionActive() const { return execution_active_; }
  // KILL QUERY from a short-lived second connection (mysql_statement_cancel.h).
  void CancelRunningStatement() override;
  std::uint64_t RunningStatementId() const override { return client_->RunningStatement(); }
  void CancelStatement(std::uint64_t statement) override;
  void AbortConnection() override { client_->AbortConnection(); }
  void RunWithinLimit(std::chrono::milliseconds limit,
                      const std::function<void()>& call) override {
    client_->WithinLimit(limit, call);
  }
  quelmo::mysql::TMySQLKeepAliveThread* KeepAliveThread() const { return keep_alive_.get(); }

 private:
  void EndKeepAliveThread();
  void ApplyCharacterSetParams();

  std::unique_ptr<quelmo::mysql::TMySQLClient> client_;
  quelmo::mysql::TMySQLLiteralWriter literal_writer_;
  std::string server_;
  std::string user_;
  std::string password_;
  std::string database_;
  std::atomic<bool> execution_active_{false};
  std::unique_ptr<quelmo::mysql::TMySQLKeepAliveThread> keep_alive_;
};

// A statement, dataset or procedure attached to a connection of another product is a
// programming error.
TXNR_MySQLConnection& XNR_AsMySQLConnection(TXNR_Connection* connection);

}  // namespace quelmo
