#pragma once

#include <array>
#include <functional>
#include <memory>

#include "db/connection_type.h"

namespace quelmo {

class TXNR_Connection;
class TXNR_Cursor;
class TXNR_Dataset;
class TXNR_SQLMonitor;
class TXNR_Script;
class TXNR_Statement;
class TXNR_StoredProcedure;
class TXNR_Transaction;

// A database product's registration: its connectivity id and its eight creators, in this
// order. A creator only constructs the object; the factory functions attach it to the
// connection. A product without stored procedures leaves that creator empty.
struct TXNR_ConnectivityRecord {
  TXNR_ConnectionType ConnectionType = ctODBC;
  std::function<std::unique_ptr<TXNR_Connection>()> CreateConnection;
  std::function<std::unique_ptr<TXNR_Transaction>(TXNR_Connection&)> CreateTransaction;
  std::function<std::unique_ptr<TXNR_Statement>(TXNR_Connection&)> CreateStatement;
  std::function<std::unique_ptr<TXNR_StoredProcedure>(TXNR_Connection&)> CreateStoredProcedure;
  std::function<std::unique_ptr<TXNR_Cursor>(TXNR_Connection&)> CreateCursor;
  std::function<std::unique_ptr<TXNR_Dataset>(TXNR_Connection&)> CreateDataset;
  std::function<std::unique_ptr<TXNR_Script>(TXNR_Connection&)> CreateScript;
  std::function<std::unique_ptr<TXNR_SQLMonitor>()> CreateMonitor;
};

// The registered products, one slot per connectivity id. Products register explicitly at
// start-up (and in test set-up); the process frees the factory with
// XNR_FreeConnectivityFactory at shutdown.
class TXNR_ConnectivityFactory {
 public:
  // A later registration for the same id replaces the earlier one.
  void Register(const TXNR_ConnectivityRecord& record);
  bool IsRegistered(TXNR_ConnectionType type) const;
  // Throws EDatabaseError when no product registered the id.
  const TXNR_ConnectivityRecord& Get(TXNR_ConnectionType type) const;

 private:
  std::array<TXNR_ConnectivityRecord, XNR_ConnectionTypeCount> records_{};
  std::array<bool, XNR_ConnectionTypeCount> registered_{};
};

// The process-wide factory, created on first call.
TXNR_ConnectivityFactory& XNR_GetConnectivityFactory();
// Frees the factory and every registration; the next XNR_GetConnectivityFactory starts empty.
void XNR_FreeConnectivityFactory();

void XNR_RegisterConnectivity(const TXNR_ConnectivityRecord& record);
TXNR_ConnectivityRecord XNR_GetConnectivity(TXNR_ConnectionType type);

// Every creation function throws EDatabaseError for an id that no product registered.
std::unique_ptr<TXNR_Connection> XNR_CreateConnection(TXNR_ConnectionType type);
// A connection of the same product with the same parameters, credentials, server, database,
// role, integer setting and owner, marked as a clone; connected when `connect` is true.
std::unique_ptr<TXNR_Connection> XNR_CloneConnection(TXNR_Connection& connection, bool connect);
// A passive transaction never starts, commits or rolls back on the server.
std::unique_ptr<TXNR_Transaction> XNR_CreateTransaction(TXNR_Connection& connection, bool passive);
std::unique_ptr<TXNR_Statement> XNR_CreateStatement(TXNR_Connection& connection);
std::unique_ptr<TXNR_Cursor> XNR_CreateCursor(TXNR_Connection& connection);
std::unique_ptr<TXNR_Dataset> XNR_CreateDataset(TXNR_Connection& connection);
// Fails an assertion when the product registered no stored-procedure creator.
std::unique_ptr<TXNR_StoredProcedure> XNR_CreateStoredProcedure(TXNR_Connection& connection);

}  // namespace quelmo
