/*
 * Runs a transaction on the session of a MySQL client and notices when that session is replaced.
 * StartTransaction remembers the client's connect generation in session_, CheckSession compares it
 * before statements and commits, and a finished commit or rollback sets it back to 0. A passive
 * transaction sends no start, commit or rollback of its own.
 */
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
  // Stored only after the server has taken the change; if the query throws, the flag keeps its old
  // value.
  auto_commit_ = flag;
}

void TXNR_MySQLTransaction::StartTransaction() {
  if (auto_commit_) SetAutoCommit(false);
  if (GetPassive()) return;
  TXNR_MySQLConnection& connection = XNR_AsMySQLConnection(GetConnection());
  auto& client = connection.Client();
  {
    // Held across all three steps, so that no other user of this mutex can put a statement between
    // the isolation level and the START it is meant for, and the generation read belongs to the
    // session that started.
    std::lock_guard lock(client.Mutex());
    // Without SESSION the level holds for the next transaction only. Without a chosen level
    // the session's own holds, the one a routine run by the server would see.
    if (GetIsolationChosen()) {
      if (GetIsolation().Kind == ikReadCommitted) {
        client.Query("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
      } else if (GetIsolation().Kind == ikRepeatableRead) {
        client.Query("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
      }
    }
    client.Query("START TRANSACTION");
    session_ = client.Generation();
  }
  connection.NotifyTransactionsChanged();
}

void TXNR_MySQLTransaction::CheckSession() const {
  if (session_ == 0) return;
  TXNR_MySQLConnection* connection = MySQLConnection();
  // If the transaction began in generation 3 and the client now reports 4, it has reconnected and
  // the check throws. With no connection at all it passes; ServerCommit handles that case itself.
  if (!connection || connection->Client().Generation() == session_) return;
  throw EMyError(CR_SERVER_GONE_ERROR, "HY000",
                 "The connection to the MySQL server was lost or reopened since the transaction "
                 "started; the server rolled its work back.");
}

void TXNR_MySQLTransaction::ServerCommit() {
  if (GetPassive()) return;
  TXNR_MySQLConnection* connection = MySQLConnection();
  if (!connection || !connection->GetConnected()) {
    // Without work done nothing is lost, so the commit just ends the transaction.
    if (GetWorkDone()) {
      throw EMyError(CR_SERVER_GONE_ERROR, "HY000",
                     "Cannot commit: the connection to the MySQL server is closed.");
    }
    session_ = 0;
    return;
  }
  // Needed before Commit, which in a reopened session would succeed with nothing to commit and
  // hide the loss.
  CheckSession();
  connection->Client().Commit();
  session_ = 0;
  connection->NotifyTransactionsChanged();
}

void TXNR_MySQLTransaction::ServerRollback() {
  if (GetPassive()) return;
  TXNR_MySQLConnection* connection = MySQLConnection();
  if (!connection || !connection->GetConnected()) {
    session_ = 0;  // the server rolled back when the session ended
    return;
  }
  // No session check here: rollback is the way out of a lost session, and the server has already
  // undone that work.
  connection->Client().Rollback();
  session_ = 0;
  connection->NotifyTransactionsChanged();
}

void XNR_CheckTransactionSession(const TXNR_Transaction* transaction) {
  // A null transaction or one of another type gives a null cast and passes unchecked.
  if (const auto* mysql = dynamic_cast<const TXNR_MySQLTransaction*>(transaction)) {
    mysql->CheckSession();
  }
}

}  // namespace quelmo
