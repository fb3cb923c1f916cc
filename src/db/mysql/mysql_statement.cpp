#include "db/mysql/mysql_statement.h"

#include <charconv>

#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_transaction.h"
#include "foundation/ascii_text.h"

namespace quelmo {

TXNR_MySQLStatement::~TXNR_MySQLStatement() = default;

void TXNR_MySQLStatement::SetConnection(TXNR_Connection* connection) {
  TXNR_Statement::SetConnection(connection);
  connection_ = connection ? &XNR_AsMySQLConnection(connection) : nullptr;
  command_.SetClient(connection_ ? &connection_->Client() : nullptr);
}

void TXNR_MySQLStatement::SetSQL(const std::vector<std::string>& lines) {
  // Compare the whole text: lines that differ only in their line breaks are another statement.
  std::string before = GetSQLText();
  TXNR_Statement::SetSQL(lines);
  if (GetSQLText() != before) command_.SetSQL(GetSQLText());
}

TXNR_StatementKind TXNR_MySQLStatement::GetStatementKind() const {
  return XNR_StatementKindFromText(GetSQLText(), false);
}

void TXNR_MySQLStatement::SetParamDataType(int index, TFieldType type) {
  command_.Param(index).data_type = type;
}

void TXNR_MySQLStatement::SetParamDirection(int index, TParamType direction) {
  command_.Param(index).direction = direction;
}

void TXNR_MySQLStatement::SetParamSize(int index, int size) {
  command_.Param(index).size = size;
}

void TXNR_MySQLStatement::SetParamSizeByName(std::string_view name, int size) {
  command_.ParamByName(name).size = size;
}

void TXNR_MySQLStatement::SetParamValue(int index, const TSqlValue& value) {
  quelmo::mysql::TMySQLParam& param = command_.Param(index);
  if (param.data_type == ftWideString && !value.IsNull()) {
    param.value = TSqlValue::FromText(value.AsText());
  } else {
    quelmo::mysql::TMySQLCommand::AssignValue(param, value);
  }
}

void TXNR_MySQLStatement::SetParamValueByName(std::string_view name, const TSqlValue& value) {
  quelmo::mysql::TMySQLCommand::AssignValue(command_.ParamByName(name), value);
}

void TXNR_MySQLStatement::LoadParamFromStream(std::string_view name, std::istream& stream) {
  quelmo::mysql::TMySQLCommand::LoadFromStream(command_.ParamByName(name), stream, ftBlob);
}

void TXNR_MySQLStatement::Execute() {
  XNR_CheckTransactionSession(GetTransaction());
  command_.Execute();
  TXNR_Statement::Execute();
}

void TXNR_MySQLStatement::Prepare() {
  command_.SetSQL(GetSQLText());
  command_.Prepare(connection_ && connection_->SupportsPrepare());
}

void TXNR_MySQLStatement::SetOption(std::string_view name, std::string_view value) {
  if (SameTextAscii(name, "TIMEOUT")) command_.timeout_seconds = XNR_MySQLTimeoutOption(value);
}

int XNR_MySQLTimeoutOption(std::string_view value) {
  int seconds = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (ec != std::errc() || end != value.data() + value.size() || seconds == -1) return 0;
  return seconds;
}

}  // namespace quelmo
