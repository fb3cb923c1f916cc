/*
 * Fills one connectivity record with creators for the MySQL classes and hands it to the factory,
 * which is how the rest of the program gets MySQL objects without naming their types.
 */
#include "db/mysql/mysql_connectivity.h"

#include <memory>

#include "db/connectivity_factory.h"
#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_dataset.h"
#include "db/mysql/mysql_statement.h"
#include "db/mysql/mysql_stored_procedure.h"
#include "db/mysql/mysql_transaction.h"

namespace quelmo {

void XNR_RegisterMySQLConnectivity() {
  TXNR_ConnectivityRecord record;
  record.ConnectionType = ctMySQL;
  record.CreateConnection = [] { return std::make_unique<TXNR_MySQLConnection>(); };
  // The connection argument is ignored here and in the creators below, so the new object is not
  // yet attached to it.
  record.CreateTransaction = [](TXNR_Connection&) {
    return std::make_unique<TXNR_MySQLTransaction>();
  };
  record.CreateStatement = [](TXNR_Connection&) { return std::make_unique<TXNR_MySQLStatement>(); };
  record.CreateStoredProcedure = [](TXNR_Connection&) {
    return std::make_unique<TXNR_MySQLStoredProcedure>();
  };
  // A cursor is the dataset class in cursor mode: read-only and forward-only.
  record.CreateCursor = [](TXNR_Connection&) {
    auto cursor = std::make_unique<TXNR_MySQLDataset>();
    cursor->SetCursorMode(true);
    return cursor;
  };
  record.CreateDataset = [](TXNR_Connection&) { return std::make_unique<TXNR_MySQLDataset>(); };
  // Scripts and SQL monitors are never created in this system; their creators stay empty.
  XNR_RegisterConnectivity(record);
}

}  // namespace quelmo
