// TXNR_MySQLStatement: a MySQL statement that returns no rows.
#pragma once

#include "db/mysql/mysql_command.h"
#include "db/statement.h"

namespace quelmo {

class TXNR_MySQLConnection;

class TXNR_MySQLStatement : public TXNR_Statement, public quelmo::mysql::TMySQLCommandHolder {
 public:
  ~TXNR_MySQLStatement() override;

  void SetConnection(TXNR_Connection* connection) override;
  void SetSQL(const std::vector<std::string>& lines) override;
  bool GetPrepared() const override { return command_.Prepared(); }
  TXNR_StatementKind GetStatementKind() const override;
  bool GetParamCheck() const override { return command_.ParamCheck(); }
  void SetParamCheck(bool value) override { command_.SetParamCheck(value); }
  void SetParamDataType(int index, TFieldType type) override;
  void SetParamDirection(int index, TParamType direction) override;
  void SetParamSize(int index, int size) override;
  void SetParamSizeByName(std::string_view name, int size) override;
  void Execute() override;
  void Prepare() override;
  void Unprepare() override { command_.Unprepare(); }
  void LoadParamFromStream(std::string_view name, std::istream& stream) override;
  std::string GetPlan() override { return {}; }
  std::int64_t GetRowsAffected() const override { return command_.RowsAffected(); }
  // "TIMEOUT": seconds, -1 or no number meaning none.
  void SetOption(std::string_view name, std::string_view value) override;

  int GetParamCount() const override { return static_cast<int>(command_.Params().size()); }
  std::string GetParamName(int index) const override { return command_.Param(index).name; }
  TFieldType GetParamDataType(int index) const override { return command_.Param(index).data_type; }
  TParamType GetParamDirection(int index) const override { return command_.Param(index).direction; }
  TSqlValue GetParamValue(int index) const override { return command_.Param(index).value; }
  // A parameter typed as wide string takes the value's text.
  void SetParamValue(int index, const TSqlValue& value) override;
  TSqlValue GetParamValueByName(std::string_view name) const override {
    return command_.ParamByName(name).value;
  }
  void SetParamValueByName(std::string_view name, const TSqlValue& value) override;

  quelmo::mysql::TMySQLCommand& Command() override { return command_; }

 protected:
  void ConnectionDetached() override {
    connection_ = nullptr;
    command_.SetClient(nullptr);
  }

 private:
  TXNR_MySQLConnection* connection_ = nullptr;
  quelmo::mysql::TMySQLCommand command_;
};

// The "TIMEOUT" option's seconds: -1 and text that is no integer give 0 (no timeout).
int XNR_MySQLTimeoutOption(std::string_view value);

}  // namespace quelmo
