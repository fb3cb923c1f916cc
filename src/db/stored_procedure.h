#pragma once

#include <string>
#include <string_view>

#include "db/param_access.h"

namespace quelmo {

class TXNR_Connection;
class TXNR_Transaction;

// A stored-procedure call; a product supplies the concrete class. Naming the procedure makes
// the product describe its parameters; the caller sets the input values by index, executes
// and reads the output values.
//
// Like a statement it keeps plain pointers to its connection and transaction, and is told when
// either goes: the product's SetConnection calls AttachToConnection, a transaction freed first
// is replaced by none, and a connection freed first detaches it (ConnectionDetached).
class TXNR_StoredProcedure : public TXNR_ParamAccess {
 public:
  TXNR_StoredProcedure() = default;
  TXNR_StoredProcedure(const TXNR_StoredProcedure&) = delete;
  TXNR_StoredProcedure& operator=(const TXNR_StoredProcedure&) = delete;
  ~TXNR_StoredProcedure() override;

  virtual TXNR_Transaction* GetTransaction() const = 0;
  virtual void SetTransaction(TXNR_Transaction* transaction) = 0;
  virtual TXNR_Connection* GetConnection() const = 0;
  virtual void SetConnection(TXNR_Connection* connection) = 0;
  virtual bool GetPrepared() const = 0;
  virtual std::string GetProcedureName() const = 0;
  virtual void SetProcedureName(std::string_view name) = 0;
  virtual std::string GetName() const { return GetProcedureName(); }
  virtual void SetName(std::string_view name) { SetProcedureName(name); }
  virtual bool GetActive() const { return false; }
  // The product's own object; only code that knows the product casts it.
  virtual void* GetNativeDataSet() = 0;
  virtual void Execute() = 0;
  virtual void Prepare() = 0;
  virtual void Unprepare() = 0;
  virtual void ProcedureHookA() {}
  using TXNR_ParamAccess::SetParamNull;
  virtual void SetParamNull(std::string_view name) { SetParamValueByName(name, TSqlValue()); }
  virtual void ProcedureHookB(std::string_view, std::string_view) {}
  virtual void ProcedureHookC(std::string_view, std::string_view) {}

 protected:
  // Moves the registration from the connection attached so far to this one (or none).
  void AttachToConnection(TXNR_Connection* connection);
  // Tells the product that its connection is gone; the transaction is already none.
  virtual void ConnectionDetached() = 0;

 private:
  friend class TXNR_Connection;
  void DetachFromConnection();

  TXNR_Connection* attached_ = nullptr;
};

}  // namespace quelmo
