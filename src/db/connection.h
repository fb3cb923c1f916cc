#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection_type.h"
#include "db/listener_set.h"
#include "db/name_value_list.h"
#include "db/statement_kind.h"

namespace quelmo {

class TXNR_Connection;
class TXNR_Cursor;
class TXNR_Dataset;
class TXNR_Statement;
class TXNR_StoredProcedure;
class TXNR_Transaction;
class TXNR_ConnectionOwner;
class TSqlValue;

enum TXNR_ConnectionEventKind : std::uint8_t {
  cekDestroying = 0,  // sent once, first thing in the destructor
  cekLog = 1,
  cekCreated = 2,  // reserved; never sent
  cekStatementRegistered = 3,
  cekStatementRemoved = 4,
  cekAfterConnect = 5,
  cekAfterDisconnect = 6,
};

// One notification of a connection. Valid only during the call that receives it.
class TXNR_ConnectionEvent {
 public:
  TXNR_ConnectionEvent(TXNR_Connection* connection, TXNR_ConnectionOwner* owner,
                       TXNR_ConnectionEventKind kind, std::string_view text, TXNR_Statement* data)
      : connection_(connection), owner_(owner), kind_(kind), text_(text), data_(data) {}

  TXNR_Connection* GetConnection() const { return connection_; }
  TXNR_ConnectionOwner* GetOwner() const { return owner_; }
  TXNR_ConnectionEventKind GetKind() const { return kind_; }
  const std::string& GetText() const { return text_; }
  // The statement for kinds 3 and 4; during kind 4 from a statement's destructor it may only be
  // compared by address.
  TXNR_Statement* GetData() const { return data_; }

 private:
  TXNR_Connection* connection_;
  TXNR_ConnectionOwner* owner_;
  TXNR_ConnectionEventKind kind_;
  std::string text_;
  TXNR_Statement* data_;
};

class IXNR_ConnectionListener {
 public:
  virtual void ConnectionNotify(const TXNR_ConnectionEvent& event) = 0;

 protected:
  ~IXNR_ConnectionListener() = default;
};

// An object that owns a connection in the product's sense: it hears every notification after
// the listeners and is told to forget the connection when the connection goes away.
class TXNR_ConnectionOwner {
 public:
  virtual void ConnectionNotification(TXNR_Connection& connection, TXNR_ConnectionEventKind kind,
                                      TXNR_Statement* data, std::string_view text) = 0;
  virtual void ForgetConnection(TXNR_Connection& connection) = 0;

 protected:
  ~TXNR_ConnectionOwner() = default;
};

// One connection to one database server; a product supplies the concrete class.
//
// The connection does not own the statements, stored procedures and transactions attached to
// it: it keeps plain pointers to them, and each detaches itself in its destructor. A connection
// destroyed first detaches whatever is still attached (their connection becomes empty) instead
// of leaving them pointing at it, and a transaction destroyed first is replaced by none in the
// statements and procedures that use it.
class TXNR_Connection {
 public:
  using NotifyHook = std::function<void(TXNR_Connection& connection,
                                        const std::vector<IXNR_ConnectionListener*>& listeners,
                                        const TXNR_ConnectionEvent& event)>;

  TXNR_Connection() = default;
  TXNR_Connection(const TXNR_Connection&) = delete;
  TXNR_Connection& operator=(const TXNR_Connection&) = delete;
  virtual ~TXNR_Connection();

  std::function<void(TXNR_Connection&)> OnAfterConnect;
  std::function<void(TXNR_Connection&)> OnAfterDisconnect;
  std::function<void(TXNR_Connection&)> OnBeforeConnect;
  // When set, replaces the dispatch to the listeners.
  NotifyHook OnNotifyListeners;

  TNameValueList& Params() { return params_; }
  const TNameValueList& Params() const { return params_; }
  TNameValueList& ServerInfo() { return serverInfo_; }
  const TNameValueList& ServerInfo() const { return serverInfo_; }
  const std::vector<IXNR_ConnectionListener*>& Listeners() const { return listeners_.Items(); }
  bool IsClone() const { return isClone_; }
  void SetIsClone(bool value) { isClone_ = value; }
  TXNR_ConnectionOwner* GetOwner() const { return owner_; }
  const std::vector<TXNR_Statement*>& Statements() const { return statements_; }
  const std::vector<TXNR_Transaction*>& Transactions() const { return transactions_; }

  virtual void DoAfterConnect();
  virtual void DoAfterDisconnect();
  virtual void DoBeforeConnect();
  virtual void NotifyListeners(TXNR_ConnectionEventKind kind, std::string_view text = {},
                               TXNR_Statement* data = nullptr);
  virtual void Log(std::string_view text);
  virtual void LogLines(std::string_view prefix, std::string_view text);
  virtual void RefreshServerInfo() = 0;
  virtual std::string GetPassword() const = 0;
  virtual std::string GetUserName() const = 0;
  virtual std::string GetServer() const = 0;  // host name
  virtual std::string GetRole() const = 0;
  virtual std::string GetDatabase() const = 0;
  virtual int GetIntegerSetting() const = 0;
  virtual void SetPassword(std::string_view password) = 0;
  virtual void SetUserName(std::string_view userName) = 0;
  virtual void SetServer(std::string_view server) = 0;
  virtual void SetRole(std::string_view role) = 0;
  virtual void SetDatabase(std::string_view database) = 0;
  virtual void SetIntegerSetting(int value) = 0;
  virtual void SetOwner(TXNR_ConnectionOwner* owner);
  virtual TXNR_ConnectionType GetConnectionType() const = 0;
  virtual bool GetConnected() const = 0;
  virtual std::string GetServerVersion() const = 0;
  // The product's own connection object; only code that knows the product casts it.
  virtual void* GetNativeConnection() = 0;
  virtual bool GetCapabilityA() const { return false; }
  virtual bool GetCapabilityB() const { return true; }
  // When true the SQL editor works on its own clone of the connection.
  virtual bool SupportsMultipleConnections() const { return true; }
  // Connect runs DoBeforeConnect before opening and DoAfterConnect after success;
  // Disconnect runs DoAfterDisconnect after closing.
  virtual void Connect() = 0;
  virtual void Disconnect() = 0;
  virtual void DropDatabase() = 0;
  virtual void CreateDatabase() = 0;
  virtual bool SupportsStatementKind(TXNR_StatementKind kind) const;
  // A cursor given every NAME=VALUE line of `options` through SetOption, in order.
  virtual std::unique_ptr<TXNR_Cursor> CreateCursorWithOptions(const TNameValueList& options,
                                                               std::string_view description);
  virtual std::string ConvertTextA(std::string_view text) const { return std::string(text); }
  virtual std::string ConvertTextB(std::string_view text) const { return std::string(text); }
  // Parts of an error by key ("SQLCODE", "MYSQLCODE", "MESSAGE" for MySQL); empty by default.
  virtual std::string GetErrorInfo(const std::exception& error, std::string_view key) const;
  virtual void StringHookA(std::string_view, std::string_view) {}
  // Runs one statement; with `ownTransaction` inside a transaction of its own that is
  // committed, or rolled back when the statement fails.
  virtual void ExecuteImmediate(std::string_view sql, bool ownTransaction);
  virtual std::string GetStringHook(std::string_view) const { return {}; }
  virtual void StringHookB(std::string_view, std::string_view) {}
  // The SQL literal of a value, written as this connection's session reads it (strings escaped
  // for its character set and sql_mode). Every value that goes into SQL text goes through here;
  // a product without a literal writer raises EDatabaseError.
  virtual std::string ValueLiteral(const TSqlValue& value) const;
  // Set while a debugging execution runs on this connection, so the product keeps its own
  // background traffic (keep-alive pings) off it; nothing by default.
  virtual void SetExecutionActive(bool) {}
  // Stops the statement the server is running for this connection, from any thread and without
  // waiting for the connection's own use to end: the statement fails with the server's
  // "interrupted" error. Nothing happens when none runs. Raises EDatabaseError where the product
  // cannot.
  virtual void CancelRunningStatement();
  // Cuts the link to the server from any thread, without waiting for the connection's own use
  // or for the server: a statement still waiting for its answer fails as a lost connection, and
  // the server rolls the open transaction back when it notices. The connection is lost after
  // it. Raises EDatabaseError where the product cannot.
  virtual void AbortConnection();
  // Runs `call` (on this thread, using this connection) with every wait for the server bounded
  // by `limit` in all: a server that has not answered by then has the link cut off as by
  // AbortConnection, and the call fails as on a lost connection. Where the product cannot bound
  // its waits the call runs unbounded.
  virtual void RunWithinLimit(std::chrono::milliseconds limit, const std::function<void()>& call);
  // Whether an operation found the link to the server gone (or it was cut off); false where the
  // product does not tell.
  virtual bool IsLost() const { return false; }
  // The number of the statement the server runs for this connection now, 0 when none runs or
  // the product does not tell. Any thread, without waiting.
  virtual std::uint64_t RunningStatementId() const { return 0; }
  // CancelRunningStatement, only while the statement running is `statement` (a number from
  // RunningStatementId; 0 stands for whichever runs): a later statement is never hit.
  virtual void CancelStatement(std::uint64_t statement);

  // A background turn (the keep-alive's ping): runs `turn` on the calling thread unless the
  // connection's worker has a job queued or running, and answers false (nothing ran) then.
  // Without a worker the turn runs at once.
  bool TakeBackgroundTurn(const std::function<void()>& turn);
  // Set by the worker that serves this connection (TConnectionWorker), emptied when it goes.
  using TBackgroundTurnGate = std::function<bool(const std::function<void()>& turn)>;
  void SetBackgroundTurnGate(TBackgroundTurnGate gate);

  std::unique_ptr<TXNR_Statement> CreateStatement();
  std::unique_ptr<TXNR_Cursor> CreateCursor();
  std::unique_ptr<TXNR_Dataset> CreateDataset();
  std::unique_ptr<TXNR_Transaction> CreateTransaction();

  void AddListener(IXNR_ConnectionListener* listener) { listeners_.Add(listener); }
  void RemoveListener(IXNR_ConnectionListener* listener) { listeners_.Remove(listener); }
  // Sends kind 3 the first time a statement registers.
  void RegisterStatement(TXNR_Statement* statement);
  // Sends kind 4 whether or not the statement was registered.
  void UnregisterStatement(TXNR_Statement* statement);
  // The same from the statement's destructor: every listener and the owner hear it, whatever
  // one of them throws (reported, never passed on).
  void UnregisterDestroyedStatement(TXNR_Statement* statement) noexcept;
  void AddTransaction(TXNR_Transaction* transaction);
  // Also gives the statements and procedures still using the transaction none.
  void RemoveTransaction(TXNR_Transaction* transaction);
  void AddProcedure(TXNR_StoredProcedure* procedure);
  void RemoveProcedure(TXNR_StoredProcedure* procedure);

 protected:
  // Sends kind 0 once, to every listener and the owner whatever one of them throws. A product
  // calls it first in its own destructor, so listeners still see the whole object; the base
  // destructor calls it for products that do not.
  void NotifyDestroying();
  // Detaches every statement and stored procedure still attached (their creators free them).
  // The base destructor does it; a product whose statements use parts of it calls it in its own
  // destructor, before those parts go.
  void DetachStatements();

 private:
  // Tells the listeners (or the hook) and then the owner. With `containedAs` (notifications
  // sent while something goes) an exception of one is reported under that name and the others
  // are still told; without, it is passed on.
  void SendEvent(TXNR_ConnectionEventKind kind, std::string_view text, TXNR_Statement* data,
                 std::string_view containedAs);

  TNameValueList params_;
  TNameValueList serverInfo_;
  TListenerSet<IXNR_ConnectionListener> listeners_;
  bool isClone_ = false;
  bool destroyingSent_ = false;
  TXNR_ConnectionOwner* owner_ = nullptr;
  std::vector<TXNR_Statement*> statements_;
  std::vector<TXNR_StoredProcedure*> procedures_;
  std::vector<TXNR_Transaction*> transactions_;
  std::mutex gate_mutex_;
  TBackgroundTurnGate gate_;
};

}  // namespace quelmo
