/*
 * Declares the classes behind that product, built in layers: one template adds parameter storage
 * to a base class, a second adds the prepared state and options, and the statement and dataset
 * derive from both, while the stored procedure uses only the first. A test sets results and the
 * failure switch on the connection, runs objects attached to it, then reads the log. Much state is
 * public so that tests can set and inspect it directly. The fixture must have registered the
 * product before a connection is asked for.
 */
#pragma once

// A small in-memory database product for the tests of the database layer: it registers under a
// connectivity id of its own, records every call that would reach a server, and answers
// queries from result sets the test puts on the connection.

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/connectivity_factory.h"
#include "db/dataset.h"
#include "db/db_errors.h"
#include "db/name_value_list.h"
#include "db/statement.h"
#include "db/stored_procedure.h"
#include "db/transaction.h"

namespace quelmo {

// Both the registered record and NewConnection use this id, and the cast in NewConnection relies
// on the two agreeing.
inline constexpr TXNR_ConnectionType kTestConnectionType = ctInterBase;

struct TTestColumn {
  std::string name;
  TFieldType type = ftString;
  int size = 0;
};

// Each row should hold its values in the order of the columns, since FieldAsVariant picks them by
// position. A row that is too short shows up only when that method throws std::out_of_range.
struct TTestResult {
  std::vector<TTestColumn> columns;
  std::vector<std::vector<TSqlValue>> rows;
};

struct TTestParam {
  std::string name;
  TFieldType type = ftUnknown;
  TParamType direction = ptInput;
  TSqlValue value;
};

class TTestConnection : public TXNR_Connection {
 public:
  // Called here and not left to the base destructor, because by then the members and overrides of
  // this class are gone.
  ~TTestConnection() override { NotifyDestroying(); }

  // What reached the "server", in order: "CONNECT", "START", "COMMIT", "ROLLBACK", SQL texts.
  std::vector<std::string> serverLog;
  // One flag for the whole connection: every transaction attached to it reads and writes the same
  // value, so two of them cannot be open independently.
  bool serverInTransaction = false;
  bool failServerCalls = false;                // every server call throws while set
  // The key must match the SQL text exactly, including case and spacing. A text without an entry
  // gives an empty result, not an error.
  std::map<std::string, TTestResult> results;  // by SQL text

  void ServerCall(const std::string& what);

  void RefreshServerInfo() override;
  std::string GetPassword() const override { return password_; }
  std::string GetUserName() const override { return userName_; }
  std::string GetServer() const override { return server_; }
  std::string GetRole() const override { return role_; }
  std::string GetDatabase() const override { return database_; }
  int GetIntegerSetting() const override { return integerSetting_; }
  void SetPassword(std::string_view value) override { password_ = value; }
  void SetUserName(std::string_view value) override { userName_ = value; }
  void SetServer(std::string_view value) override { server_ = value; }
  void SetRole(std::string_view value) override { role_ = value; }
  void SetDatabase(std::string_view value) override { database_ = value; }
  void SetIntegerSetting(int value) override { integerSetting_ = value; }
  TXNR_ConnectionType GetConnectionType() const override { return kTestConnectionType; }
  bool GetConnected() const override { return connected_; }
  std::string GetServerVersion() const override { return "1.0-test"; }
  void* GetNativeConnection() override { return this; }
  void Connect() override;
  void Disconnect() override;
  // Only logged, like CreateDatabase: the results and the connected state stay as they are.
  void DropDatabase() override { ServerCall("DROP DATABASE"); }
  void CreateDatabase() override { ServerCall("CREATE DATABASE"); }

 private:
  std::string password_, userName_, server_, role_, database_;
  int integerSetting_ = 0;
  bool connected_ = false;
};

class TTestTransaction : public TXNR_Transaction {
 public:
  bool InTransaction() const override;
  // This flag and the autocommit flag are only stored. The server methods of this class do not
  // look at them, so deciding whether a command goes out is up to the caller.
  bool GetTransactionFlag() const override { return flag_; }
  void SetTransactionFlag(bool flag) override { flag_ = flag; }
  bool GetAutoCommit() const override { return autoCommit_; }
  void SetAutoCommit(bool flag) override { autoCommit_ = flag; }
  void StartTransaction() override;
  void ServerRollback() override;
  void ServerCommit() override;
  void ServerCommitRetaining() override;
  unsigned GetSupportedIsolations() const override { return 0b1001; }

 private:
  TTestConnection* TestConnection() const;
  bool flag_ = false;
  bool autoCommit_ = false;
};

// Parameters kept in memory, for the statement, the dataset and the stored procedure alike.
template <typename Base>
class TTestParamsOf : public Base {
 public:
  // No method here adds entries from the SQL text, so a test fills this vector itself. Indexes
  // start at 0, and one out of range throws std::out_of_range through At.
  std::vector<TTestParam> params;

  TTestParam& At(int index) { return params.at(static_cast<std::size_t>(index)); }
  const TTestParam& At(int index) const { return params.at(static_cast<std::size_t>(index)); }
  // Ignores ASCII case and returns the first match, so a later duplicate can be reached only by
  // index. An unknown name throws, which spares the callers a null check.
  const TTestParam& ByName(std::string_view name) const {
    for (const TTestParam& param : params) {
      if (SameTextAscii(param.name, name)) return param;
    }
    throw EDatabaseError("Parameter \"" + std::string(name) + "\" not found.");
  }

  int GetParamCount() const override { return static_cast<int>(params.size()); }
  std::string GetParamName(int index) const override { return At(index).name; }
  TFieldType GetParamDataType(int index) const override { return At(index).type; }
  TParamType GetParamDirection(int index) const override { return At(index).direction; }
  TSqlValue GetParamValue(int index) const override { return At(index).value; }
  void SetParamValue(int index, const TSqlValue& value) override { At(index).value = value; }
  TSqlValue GetParamValueByName(std::string_view name) const override { return ByName(name).value; }
  void SetParamValueByName(std::string_view name, const TSqlValue& value) override {
    // The cast is legal because this method is not const and params is not a const member. It lets
    // the setter share the lookup and its exception with the getter.
    const_cast<TTestParam&>(ByName(name)).value = value;
  }
};

// What a statement and a dataset of the test product share.
template <typename Base>
class TTestStatementOf : public TTestParamsOf<Base> {
 public:
  bool prepared = false;
  // Counts calls, not changes of state: unpreparing something that was never prepared raises it
  // too.
  int unprepareCount = 0;
  std::map<std::string, std::string> options;

  TTestConnection* TestConnection() const {
    // The base class depends on the template parameter, so without this-> the compiler would not
    // look for GetConnection there.
    return dynamic_cast<TTestConnection*>(this->GetConnection());
  }
  bool GetPrepared() const override { return prepared; }
  // Stays true whatever SetParamCheck is given.
  bool GetParamCheck() const override { return true; }
  void SetParamCheck(bool) override {}
  void SetParamDataType(int index, TFieldType type) override { this->At(index).type = type; }
  void SetParamDirection(int index, TParamType direction) override {
    this->At(index).direction = direction;
  }
  // Sizes are dropped, by index and by name alike, and neither call checks that the parameter
  // exists.
  void SetParamSize(int, int) override {}
  void SetParamSizeByName(std::string_view, int) override {}
  void LoadParamFromStream(std::string_view name, std::istream& stream) override {
    // Reads from the stream's current position to its end and keeps whitespace and zero bytes. The
    // parentheses around the first iterator stop the line from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    this->SetParamValueByName(name, TSqlValue::FromBytes(std::move(bytes)));
  }
  std::string GetPlan() override { return {}; }
  void SetOption(std::string_view name, std::string_view value) override {
    options[std::string(name)] = std::string(value);
  }
};

class TTestStatement : public TTestStatementOf<TXNR_Statement> {
 public:
  // Worked out from the text on each call, so it follows a change of the SQL without any reset.
  TXNR_StatementKind GetStatementKind() const override {
    return XNR_StatementKindFromText(GetSQLText(), false);
  }
  // Sends the SQL text to the "server", then the base behaviour.
  void Execute() override;
  void Prepare() override { prepared = true; }
  void Unprepare() override {
    prepared = false;
    ++unprepareCount;
  }
  std::int64_t GetRowsAffected() const override { return 0; }
};

// Serves as the cursor too, like a product whose cursor is a dataset in cursor mode.
class TTestDataset : public TTestStatementOf<TXNR_Dataset> {
 public:
  // The mode is only recorded; the methods of this class act the same in both.
  explicit TTestDataset(bool cursorMode) : cursorMode(cursorMode) {}
  // As for the connection, this has to run while the dataset's own members still exist.
  ~TTestDataset() override { NotifyDestroying(); }

  bool cursorMode;
  bool editable = true;

  TXNR_StatementKind GetStatementKind() const override {
    return XNR_StatementKindFromText(GetSQLText(), true);
  }
  void Prepare() override;
  void Unprepare() override;
  std::int64_t GetRowsAffected() const override;
  int GetFieldCount() const override;
  std::string GetFieldName(int index) const override;
  TFieldType GetFieldDataType(int index) const override;
  int GetFieldSize(int index) const override;
  int GetFieldPrecision(int) const override { return 0; }
  void Open(bool flag = false) override;
  void Close() override;
  void Next() override;
  TDataSetState GetState() const override;
  bool GetActive() const override { return active_; }
  bool GetEof() const override;
  bool FieldExists(std::string_view name, bool exact) const override;
  TSqlValue FieldAsVariant(int index) const override;
  void* GetNativeDataSet() override { return this; }
  bool GetEditable() const override { return editable; }
  void SetEditable(bool value) override { editable = value; }
  void Reprepare() override;
  void First() override;
  void Prior() override;
  void Insert() override {}
  void Cancel() override {}
  // Removes no row from the stored result. Its only effect is to ask for a transaction, as a real
  // row change would.
  void Delete() override { EnsureTransaction(); }
  void Last() override;

 private:
  const TTestResult& Result() const;
  bool active_ = false;
  // Zero-based, and equal to the row count at the end of the data. Close leaves it alone; Open
  // sets it back to 0.
  int row_ = 0;
};

class TTestStoredProcedure : public TTestParamsOf<TXNR_StoredProcedure> {
 public:
  // Neither this pointer nor the transaction is owned. ConnectionDetached clears this one so that
  // it does not outlive the connection.
  TXNR_Connection* connection = nullptr;
  TXNR_Transaction* transaction = nullptr;
  std::string name;
  bool prepared = false;

  TXNR_Transaction* GetTransaction() const override { return transaction; }
  void SetTransaction(TXNR_Transaction* value) override { transaction = value; }
  TXNR_Connection* GetConnection() const override { return connection; }
  void SetConnection(TXNR_Connection* value) override {
    connection = value;
    // Attaching is what gets ConnectionDetached called later. A null value is passed on as well,
    // so the base hears of a detachment too.
    AttachToConnection(value);
  }
  bool GetPrepared() const override { return prepared; }
  std::string GetProcedureName() const override { return name; }
  void SetProcedureName(std::string_view value) override { name = value; }
  void* GetNativeDataSet() override { return nullptr; }
  // Does nothing and logs nothing, so a procedure call cannot be seen in serverLog.
  void Execute() override {}
  void Prepare() override { prepared = true; }
  void Unprepare() override { prepared = false; }

 protected:
  void ConnectionDetached() override { connection = nullptr; }
};

// The record of the test product; `withStoredProcedures` false leaves that creator empty.
TXNR_ConnectivityRecord TestConnectivityRecord(bool withStoredProcedures = true);
// Registers the test product with the factory.
void RegisterTestConnectivity();

// Registers the test product before each test and frees the factory after it, as start-up
// and shutdown do for the real product.
class TestProductFixture : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestConnectivity(); }
  void TearDown() override { XNR_FreeConnectivityFactory(); }

  // The static cast holds because SetUp registered a record whose creator makes a TTestConnection
  // for this id. Ownership passes straight from one pointer to the other.
  std::unique_ptr<TTestConnection> NewConnection() {
    std::unique_ptr<TXNR_Connection> connection = XNR_CreateConnection(kTestConnectionType);
    return std::unique_ptr<TTestConnection>(static_cast<TTestConnection*>(connection.release()));
  }
};

}  // namespace quelmo
