/*
 * Implements a database product in memory: a call meant for the server goes through one method
 * that either throws or logs it, and queries are answered from results kept on the connection
 * under their SQL text. Transactions, statements and datasets reach that shared state through
 * their connection, so its log shows the order of calls across all of them. A dataset has to be
 * opened before it reports rows, because its end test looks at the active flag first. The record
 * built at the end hands these classes to the factory.
 */
#include "db/support/test_connectivity.h"

#include "db/cursor.h"
#include "db/script_monitor.h"

namespace quelmo {

// The throw comes before the push, so a failed call leaves no log entry. Callers change their own
// state after this call returns, which keeps that state unchanged on failure.
void TTestConnection::ServerCall(const std::string& what) {
  if (failServerCalls) throw EDatabaseError("Lost connection to server", 2013, "HY000");
  serverLog.push_back(what);
}

void TTestConnection::RefreshServerInfo() {
  ServerInfo().Clear();
  ServerInfo().SetValue("SERVER_VERSION", GetServerVersion());
}

void TTestConnection::Connect() {
  DoBeforeConnect();
  ServerCall("CONNECT");
  connected_ = true;
  DoAfterConnect();
}

// Makes no ServerCall, so it works while failServerCalls is set and adds nothing to the log. An
// open transaction ends with the connection.
void TTestConnection::Disconnect() {
  connected_ = false;
  serverInTransaction = false;
  DoAfterDisconnect();
}

// Gives null when no connection is set or it is of another class. InTransaction allows for that;
// the methods that send commands need a test connection in place.
TTestConnection* TTestTransaction::TestConnection() const {
  return dynamic_cast<TTestConnection*>(GetConnection());
}

bool TTestTransaction::InTransaction() const {
  return TestConnection() != nullptr && TestConnection()->serverInTransaction;
}

void TTestTransaction::StartTransaction() {
  TestConnection()->ServerCall("START");
  TestConnection()->serverInTransaction = true;
}

void TTestTransaction::ServerRollback() {
  TestConnection()->ServerCall("ROLLBACK");
  TestConnection()->serverInTransaction = false;
}

void TTestTransaction::ServerCommit() {
  TestConnection()->ServerCall("COMMIT");
  TestConnection()->serverInTransaction = false;
}

// Leaves serverInTransaction alone, because a retaining commit keeps the transaction open.
void TTestTransaction::ServerCommitRetaining() {
  TestConnection()->ServerCall("COMMIT RETAINING");
}

void TTestStatement::Execute() {
  TestConnection()->ServerCall(GetSQLText());
  TXNR_Statement::Execute();
}

// The lookup runs again on each call, so the answer follows the current SQL text. Unknown text or
// a missing connection gives one shared empty result, which lets callers take sizes without a null
// check.
const TTestResult& TTestDataset::Result() const {
  static const TTestResult kEmpty;
  const TTestConnection* connection = TestConnection();
  if (connection == nullptr) return kEmpty;
  const auto found = connection->results.find(GetSQLText());
  return found == connection->results.end() ? kEmpty : found->second;
}

void TTestDataset::Prepare() {
  prepared = true;
  DoChange();
}

void TTestDataset::Unprepare() {
  if (active_) Close();
  prepared = false;
  ++unprepareCount;
}

void TTestDataset::Reprepare() {
  Unprepare();
  Prepare();
}

// Counts the rows of the result set, not rows changed by a command.
std::int64_t TTestDataset::GetRowsAffected() const {
  return active_ ? static_cast<std::int64_t>(Result().rows.size()) : 0;
}

int TTestDataset::GetFieldCount() const {
  return static_cast<int>(Result().columns.size());
}

std::string TTestDataset::GetFieldName(int index) const {
  return Result().columns.at(static_cast<std::size_t>(index)).name;
}

TFieldType TTestDataset::GetFieldDataType(int index) const {
  return Result().columns.at(static_cast<std::size_t>(index)).type;
}

int TTestDataset::GetFieldSize(int index) const {
  return Result().columns.at(static_cast<std::size_t>(index)).size;
}

// A failing server call leaves the dataset as it was. The flag and row are set before the base
// Open, so the dataset already reports Browse on row 0 while that runs.
void TTestDataset::Open(bool flag) {
  TestConnection()->ServerCall(GetSQLText());
  active_ = true;
  row_ = 0;
  TXNR_Dataset::Open(flag);
}

void TTestDataset::Close() {
  TXNR_Dataset::Close();
  active_ = false;
}

// Stops one past the last row: with 2 rows row_ goes 0, 1, 2 and then stays, and GetEof is true at
// 2.
void TTestDataset::Next() {
  if (!GetEof()) ++row_;
}

TDataSetState TTestDataset::GetState() const {
  return active_ ? TDataSetState::Browse : TDataSetState::Inactive;
}

bool TTestDataset::GetEof() const {
  return !active_ || row_ >= static_cast<int>(Result().rows.size());
}

bool TTestDataset::FieldExists(std::string_view name, bool exact) const {
  for (const TTestColumn& column : Result().columns) {
    if (exact ? column.name == name : SameTextAscii(column.name, name)) return true;
  }
  return false;
}

// At the end of the data row_ equals the row count, so at() throws std::out_of_range instead of
// reading past the rows.
TSqlValue TTestDataset::FieldAsVariant(int index) const {
  return Result().rows.at(static_cast<std::size_t>(row_)).at(static_cast<std::size_t>(index));
}

void TTestDataset::First() {
  DoBeforeScroll();
  row_ = 0;
  DoAfterScroll();
}

void TTestDataset::Prior() {
  DoBeforeScroll();
  if (row_ > 0) --row_;
  DoAfterScroll();
}

// Checks the failure switch itself instead of using ServerCall, so a successful move is not
// logged. On failure row_ stays put and the after-scroll event is skipped. With 3 rows row_
// becomes 2; with none it becomes 0.
void TTestDataset::Last() {
  DoBeforeScroll();
  if (TestConnection()->failServerCalls) throw EDatabaseError("Lost connection", 2013, "HY000");
  row_ = Result().rows.empty() ? 0 : static_cast<int>(Result().rows.size()) - 1;
  DoAfterScroll();
}

// The creators ignore the connection they are given, so attaching the new object is left to the
// caller.
TXNR_ConnectivityRecord TestConnectivityRecord(bool withStoredProcedures) {
  TXNR_ConnectivityRecord record;
  record.ConnectionType = kTestConnectionType;
  record.CreateConnection = [] { return std::make_unique<TTestConnection>(); };
  record.CreateTransaction = [](TXNR_Connection&) { return std::make_unique<TTestTransaction>(); };
  record.CreateStatement = [](TXNR_Connection&) { return std::make_unique<TTestStatement>(); };
  if (withStoredProcedures) {
    record.CreateStoredProcedure = [](TXNR_Connection&) {
      return std::make_unique<TTestStoredProcedure>();
    };
  }
  record.CreateCursor = [](TXNR_Connection&) { return std::make_unique<TTestDataset>(true); };
  record.CreateDataset = [](TXNR_Connection&) { return std::make_unique<TTestDataset>(false); };
  record.CreateScript = [](TXNR_Connection&) { return std::make_unique<TXNR_Script>(); };
  record.CreateMonitor = [] { return std::make_unique<TXNR_SQLMonitor>(); };
  return record;
}

void RegisterTestConnectivity() {
  XNR_RegisterConnectivity(TestConnectivityRecord());
}

}  // namespace quelmo
