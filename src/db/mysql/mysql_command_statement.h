// TMySQLCommandStatement: what the MySQL statement and dataset share on top of one command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/mysql/mysql_command.h"

namespace quelmo {
class TXNR_Connection;
class TXNR_MySQLConnection;
}  // namespace quelmo

namespace quelmo::mysql {

// Base is TXNR_Statement or TXNR_Dataset (instantiated for those two only). The command follows
// the statement's connection and SQL text, and the parameter calls that behave alike in both
// go straight to it.
template <typename Base>
class TMySQLCommandStatement : public Base {
 public:
  void SetConnection(TXNR_Connection* connection) override;
  void SetSQL(const std::vector<std::string>& lines) override;
  bool GetPrepared() const override { return command_.Prepared(); }
  bool GetParamCheck() const override { return command_.ParamCheck(); }
  void SetParamCheck(bool value) override { command_.SetParamCheck(value); }
  void SetParamDataType(int index, TFieldType type) override {
    command_.Param(index).data_type = type;
  }
  void SetParamDirection(int index, TParamType direction) override {
    command_.Param(index).direction = direction;
  }
  // "TIMEOUT": seconds, -1 or no number meaning none.
  void SetOption(std::string_view name, std::string_view value) override;

  int GetParamCount() const override { return static_cast<int>(command_.Params().size()); }
  std::string GetParamName(int index) const override { return command_.Param(index).name; }
  TParamType GetParamDirection(int index) const override { return command_.Param(index).direction; }
  TSqlValue GetParamValue(int index) const override { return command_.Param(index).value; }
  TSqlValue GetParamValueByName(std::string_view name) const override {
    return command_.ParamByName(name).value;
  }

 protected:
  void ConnectionDetached() override {
    connection_ = nullptr;
    command_.SetClient(nullptr);
  }

  TXNR_MySQLConnection* connection_ = nullptr;
  TMySQLCommand command_;
};

}  // namespace quelmo::mysql

namespace quelmo {

// The "TIMEOUT" option's seconds: -1 and text that is no integer give 0 (no timeout).
int XNR_MySQLTimeoutOption(std::string_view value);

}  // namespace quelmo
