// TXNR_MySQLStoredProcedure: a call of a MySQL stored procedure.
#pragma once

#include "db/mysql/mysql_command.h"
#include "db/stored_procedure.h"

namespace quelmo {

class TXNR_MySQLConnection;

// Naming the procedure describes its parameters from information_schema.PARAMETERS (in ordinal
// order) once the connection is open. Execute runs a prepared CALL with the IN and INOUT
// values bound, reads the OUT and INOUT values back from the server's OUT-parameter result and
// drains every result set; those are kept as the native data.
class TXNR_MySQLStoredProcedure : public TXNR_StoredProcedure {
 public:
  TXNR_Transaction* GetTransaction() const override { return transaction_; }
  void SetTransaction(TXNR_Transaction* transaction) override { transaction_ = transaction; }
  TXNR_Connection* GetConnection() const override;
  void SetConnection(TXNR_Connection* connection) override;
  bool GetPrepared() const override { return command_.Prepared(); }
  std::string GetProcedureName() const override { return name_; }
  void SetProcedureName(std::string_view name) override;
  // The result sets of the last execution (a TMySQLOutcome).
  void* GetNativeDataSet() override { return &outcome_; }
  void Execute() override;
  void Prepare() override {}
  void Unprepare() override { command_.Unprepare(); }

  int GetParamCount() const override;
  std::string GetParamName(int index) const override { return Param(index).name; }
  TFieldType GetParamDataType(int index) const override { return Param(index).data_type; }
  TParamType GetParamDirection(int index) const override { return Param(index).direction; }
  TSqlValue GetParamValue(int index) const override { return Param(index).value; }
  void SetParamValue(int index, const TSqlValue& value) override;
  TSqlValue GetParamValueByName(std::string_view name) const override;
  void SetParamValueByName(std::string_view name, const TSqlValue& value) override;

 protected:
  void ConnectionDetached() override;

 private:
  void DescribeIfNeeded() const;
  const quelmo::mysql::TMySQLParam& Param(int index) const;
  quelmo::mysql::TMySQLParam& MutableParam(int index);

  TXNR_MySQLConnection* connection_ = nullptr;
  TXNR_Transaction* transaction_ = nullptr;
  std::string name_;
  mutable bool described_ = false;
  mutable quelmo::mysql::TMySQLCommand command_;
  quelmo::mysql::TMySQLOutcome outcome_;
};

}  // namespace quelmo
