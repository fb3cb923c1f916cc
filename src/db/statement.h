#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "db/listener_set.h"
#include "db/param_access.h"
#include "db/statement_kind.h"

namespace quelmo {

class TXNR_Connection;
class TXNR_Statement;
class TXNR_Transaction;

enum TXNR_StatementEventKind : std::uint8_t {
  sekDestroying = 0,  // a cursor or dataset being destroyed
  sekOpen = 1,
  sekClose = 2,
  sekExecute = 3,
  sekPropertiesChanged = 4,  // a dataset's indicator fields or description changed
  sekBeforeScroll = 5,
  sekAfterScroll = 6,
  sekUnused = 7,
  sekChanged = 8,  // prepared anew
  sekFetchAllDone = 9,
};

// One notification of a statement. Valid only during the call that receives it; during kind 0
// the statement may only be compared by address.
class TXNR_StatementEvent {
 public:
  TXNR_StatementEvent(TXNR_StatementEventKind kind, TXNR_Statement* statement)
      : kind_(kind), statement_(statement) {}
  TXNR_StatementEventKind GetKind() const { return kind_; }
  TXNR_Statement* GetStatement() const { return statement_; }

 private:
  TXNR_StatementEventKind kind_;
  TXNR_Statement* statement_;
};

class IXNR_StatementListener {
 public:
  virtual void StatementNotify(const TXNR_StatementEvent& event) = 0;

 protected:
  ~IXNR_StatementListener() = default;
};

// A statement sent to a server; a product supplies the concrete class. Cursors and datasets
// extend it.
//
// The statement keeps plain pointers to its connection and transaction. SetConnection registers
// it with the connection and the destructor unregisters it; a connection destroyed first
// detaches it (GetConnection and GetTransaction then answer null). Changing the SQL text
// unprepares it.
class TXNR_Statement : public TXNR_ParamAccess {
 public:
  TXNR_Statement() = default;
  TXNR_Statement(const TXNR_Statement&) = delete;
  TXNR_Statement& operator=(const TXNR_Statement&) = delete;
  ~TXNR_Statement() override;

  std::function<void(TXNR_Statement&)> OnChange;

  // Only while set does Log reach the connection; off at creation.
  bool GetLogEnabled() const { return logEnabled_; }
  void SetLogEnabled(bool value) { logEnabled_ = value; }
  // While set NotifyListeners sends nothing; off at creation.
  bool GetNotificationsSuspended() const { return notificationsSuspended_; }
  void SetNotificationsSuspended(bool value) { notificationsSuspended_ = value; }
  const std::vector<IXNR_StatementListener*>& Listeners() const { return listeners_.Items(); }

  virtual void DoChange();
  virtual TXNR_Transaction* GetTransaction() const { return transaction_; }
  virtual void SetTransaction(TXNR_Transaction* transaction) { transaction_ = transaction; }
  virtual TXNR_Connection* GetConnection() const { return connection_; }
  // Moves the registration from the old connection to the new one.
  virtual void SetConnection(TXNR_Connection* connection);
  virtual const std::vector<std::string>& GetSQL() const { return sql_; }
  virtual void SetSQL(const std::vector<std::string>& lines);
  virtual bool GetPrepared() const = 0;
  virtual TXNR_StatementKind GetStatementKind() const = 0;
  // Whether parameters are taken from the SQL text.
  virtual bool GetParamCheck() const = 0;
  virtual void SetParamCheck(bool value) = 0;
  virtual void SetParamDataType(int index, TFieldType type) = 0;
  virtual void SetParamDirection(int index, TParamType direction) = 0;
  virtual void SetParamSize(int index, int size) = 0;
  virtual void SetParamSizeByName(std::string_view name, int size) = 0;
  virtual void Log(std::string_view text);
  virtual void LogLines(std::string_view prefix, std::string_view text);
  // Notifies kind 3, then marks work done on the transaction; a product runs the statement
  // and then calls this.
  virtual void Execute();
  virtual void Prepare() = 0;
  virtual void Unprepare() = 0;
  virtual bool GetStatementFlagA() const { return false; }
  virtual bool GetStatementFlagB() const { return false; }
  virtual void LoadParamFromStream(std::string_view name, std::istream& stream) = 0;
  // An execution plan as text.
  virtual std::string GetPlan() = 0;
  virtual std::string GetExtraText() const { return {}; }
  virtual std::int64_t GetRowsAffected() const = 0;
  // Products pick the options they know ("TIMEOUT" for MySQL).
  virtual void SetOption(std::string_view name, std::string_view value);

  // The SQL as one text: exactly as SetSQLText gave it, or the lines joined by line feeds.
  std::string GetSQLText() const { return sqlText_; }
  void SetSQLText(std::string_view text);

  void AddListener(IXNR_StatementListener* listener) { listeners_.Add(listener); }
  void RemoveListener(IXNR_StatementListener* listener) { listeners_.Remove(listener); }
  void NotifyListeners(TXNR_StatementEventKind kind);

 protected:
  // Tells the product that the connection is gone; the base pointer is already cleared.
  virtual void ConnectionDetached() {}
  // Sends kind 0 once; a cursor's destructor calls it, and a product may call it earlier
  // in its own destructor so listeners still see the whole object.
  void NotifyDestroying();

 private:
  friend class TXNR_Connection;
  void DetachFromConnection();
  // With `containedAs` an exception of a listener is reported under that name and the others
  // are still told; without, it is passed on.
  void SendEvent(TXNR_StatementEventKind kind, std::string_view containedAs);

  bool logEnabled_ = false;
  bool notificationsSuspended_ = false;
  bool destroyingSent_ = false;
  TListenerSet<IXNR_StatementListener> listeners_;
  std::vector<std::string> sql_;
  std::string sqlText_;
  const std::string_view* wholeText_ = nullptr;  // set while SetSQLText runs
  TXNR_Connection* connection_ = nullptr;
  TXNR_Transaction* transaction_ = nullptr;
};

}  // namespace quelmo
