#include "db/mysql/mysql_transaction.h"

#include <errmsg.h>

#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_error.h"

namespace quelmo {

using quelmo::mysql::EMyError;

TXNR_MySQLConnection* TXNR_MySQLTransaction::MySQLConnection() const {
  return GetConnection() ? &XNR_AsMySQLConnection(GetConnection()) : nullptr;
}

bool TXNR_MySQLTransaction::InTransaction() const {
  TXNR_MySQLConnection* connection = MySQLConnection();
  return connection && connection->Client().InTransaction();
}

void TXNR_MySQLTransaction::SetAutoCommit(bool flag) {
  TXNR_MySQLConnection& connection = XNR_AsMySQLConnection(GetConnection());
  connection.Client().Query(flag ? "SET AUTOCOMMIT = 1" : "SET AUTOCOMMIT = 0");
  connection.NotifyTransactionsChanged();
  auto_commit_ = flag;
}

void TXNR_MySQLTransaction::StartTransaction() {
  if (auto_commit_) SetAutoCommit(false);
  if (GetPassive()) return;
  TXNR_MySQLConnection& connection = XNR_AsMySQLConnection(GetConnection());
  auto& client = connection.Client();
  {
    std::lock_guard lock(client.Mutex());
    // Without SESSION the level holds for the next transaction only.
    switch (GetIsolation().Kind) {
      case ikReadCommitted:
        client.Query("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
        break;
      case ikRepeatableRead:
        client.Query("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
        break;
      default:
        break;
    }
    client.Query("START TRANSACTION");
  }
  connection.NotifyTransactionsChanged();
}

void TXNR_MySQLTransaction::ServerCommit() {
  if (GetPassive()) return;
  TXNR_MySQLConnection* connection = MySQLConnection();
  if (!connection || !connection->GetConnected()) {
    if (GetWorkDone()) {
      throw EMyError(CR_SERVER_GONE_ERROR, "HY000",
                     "Cannot commit: the connection to the MySQL server is closed.");
    }
    return;
  }
  connection->Client().Commit();
  connection->NotifyTransactionsChanged();
}

void TXNR_MySQLTransaction::ServerRollback() {
  if (GetPassive()) return;
  TXNR_MySQLConnection* connection = MySQLConnection();
  if (!connection || !connection->GetConnected()) return;
  connection->Client().Rollback();
  connection->NotifyTransactionsChanged();
}

}  // namespace quelmo
