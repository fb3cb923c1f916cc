/*
 * Builds database objects for whichever product a connection belongs to. Products put a record of
 * creators into one process-wide table, indexed by connectivity id, and the creation functions
 * look the record up by id and call the matching creator. Objects that belong to a connection are
 * then attached to it here, so callers receive them ready for use. A product has to be registered
 * before anything of its type is created, and freeing the factory forgets the registrations.
 */
#include "db/connectivity_factory.h"

#include <string>

#include "db/connection.h"
#include "db/cursor.h"
#include "db/dataset.h"
#include "db/db_errors.h"
#include "db/script_monitor.h"
#include "db/statement.h"
#include "db/stored_procedure.h"
#include "db/transaction.h"

namespace quelmo {

namespace {

// The holder is a local static, so it exists from the first call on, even one made while other
// statics are being initialised. It is null until XNR_GetConnectivityFactory fills it, and again
// after XNR_FreeConnectivityFactory.
std::unique_ptr<TXNR_ConnectivityFactory>& FactoryInstance() {
  static std::unique_ptr<TXNR_ConnectivityFactory> instance;
  return instance;
}

// `creator` points to a member of the record, which lets one template serve several kinds of
// object; `Object` is deduced from it. The chosen creator must be filled, since calling an empty
// std::function throws std::bad_function_call.
template <typename Object>
std::unique_ptr<Object> CreateAttached(
    TXNR_Connection& connection,
    std::function<std::unique_ptr<Object>(TXNR_Connection&)> TXNR_ConnectivityRecord::*creator) {
  const TXNR_ConnectivityRecord& record =
      XNR_GetConnectivityFactory().Get(connection.GetConnectionType());
  std::unique_ptr<Object> object = (record.*creator)(connection);
  object->SetConnection(&connection);
  return object;
}

}  // namespace

void TXNR_ConnectivityFactory::Register(const TXNR_ConnectivityRecord& record) {
  // The id is checked before it indexes the arrays. The creators for stored procedures, scripts
  // and monitors are not required, so code that uses them has to allow for an empty one.
  Assert(record.ConnectionType < XNR_ConnectionTypeCount && record.CreateConnection &&
                 record.CreateTransaction && record.CreateStatement && record.CreateCursor &&
                 record.CreateDataset);
  records_[record.ConnectionType] = record;
  registered_[record.ConnectionType] = true;
}

bool TXNR_ConnectivityFactory::IsRegistered(TXNR_ConnectionType type) const {
  // The range test comes first, so an id past the end never reaches the array.
  return type < XNR_ConnectionTypeCount && registered_[type];
}

const TXNR_ConnectivityRecord& TXNR_ConnectivityFactory::Get(TXNR_ConnectionType type) const {
  if (!IsRegistered(type)) {
    // An id without a name is reported by number, for example "No database connectivity is
    // registered for id 42."
    const std::string name = XNR_ConnectionTypeName(type);
    throw EDatabaseError("No database connectivity is registered for " +
                         (name.empty() ? "id " + std::to_string(type) : name) + ".");
  }
  return records_[type];
}

TXNR_ConnectivityFactory& XNR_GetConnectivityFactory() {
  std::unique_ptr<TXNR_ConnectivityFactory>& instance = FactoryInstance();
  if (!instance) instance = std::make_unique<TXNR_ConnectivityFactory>();
  return *instance;
}

void XNR_FreeConnectivityFactory() {
  FactoryInstance().reset();
}

void XNR_RegisterConnectivity(const TXNR_ConnectivityRecord& record) {
  XNR_GetConnectivityFactory().Register(record);
}

TXNR_ConnectivityRecord XNR_GetConnectivity(TXNR_ConnectionType type) {
  // Returns a copy, which stays valid after the id is registered again or the factory is freed; a
  // reference from Get does not survive the latter.
  return XNR_GetConnectivityFactory().Get(type);
}

std::unique_ptr<TXNR_Connection> XNR_CreateConnection(TXNR_ConnectionType type) {
  return XNR_GetConnectivityFactory().Get(type).CreateConnection();
}

std::unique_ptr<TXNR_Connection> XNR_CloneConnection(TXNR_Connection& connection, bool connect) {
  std::unique_ptr<TXNR_Connection> clone = XNR_CreateConnection(connection.GetConnectionType());
  clone->Params().Assign(connection.Params());
  clone->SetPassword(connection.GetPassword());
  clone->SetUserName(connection.GetUserName());
  clone->SetDatabase(connection.GetDatabase());
  clone->SetRole(connection.GetRole());
  clone->SetServer(connection.GetServer());
  clone->SetIntegerSetting(connection.GetIntegerSetting());
  // Again: a product's setters may have written parameters of their own.
  clone->Params().Assign(connection.Params());
  clone->SetOwner(connection.GetOwner());
  clone->SetIsClone(true);
  // Connecting comes last, when every setting is in place. If it throws, the clone is destroyed
  // and the caller gets the exception.
  if (connect) clone->Connect();
  return clone;
}

std::unique_ptr<TXNR_Transaction> XNR_CreateTransaction(TXNR_Connection& connection, bool passive) {
  const TXNR_ConnectivityRecord& record =
      XNR_GetConnectivityFactory().Get(connection.GetConnectionType());
  std::unique_ptr<TXNR_Transaction> transaction = record.CreateTransaction(connection);
  // The flag is set before the transaction is attached, so it already holds when SetConnection
  // runs.
  transaction->SetPassive(passive);
  transaction->SetConnection(&connection);
  return transaction;
}

std::unique_ptr<TXNR_Statement> XNR_CreateStatement(TXNR_Connection& connection) {
  return CreateAttached(connection, &TXNR_ConnectivityRecord::CreateStatement);
}

std::unique_ptr<TXNR_Cursor> XNR_CreateCursor(TXNR_Connection& connection) {
  return CreateAttached(connection, &TXNR_ConnectivityRecord::CreateCursor);
}

std::unique_ptr<TXNR_Dataset> XNR_CreateDataset(TXNR_Connection& connection) {
  return CreateAttached(connection, &TXNR_ConnectivityRecord::CreateDataset);
}

std::unique_ptr<TXNR_StoredProcedure> XNR_CreateStoredProcedure(TXNR_Connection& connection) {
  const TXNR_ConnectivityRecord& record =
      XNR_GetConnectivityFactory().Get(connection.GetConnectionType());
  // Checked before CreateAttached calls the creator, because a product may leave this one empty.
  Assert(static_cast<bool>(record.CreateStoredProcedure));
  return CreateAttached(connection, &TXNR_ConnectivityRecord::CreateStoredProcedure);
}

}  // namespace quelmo
