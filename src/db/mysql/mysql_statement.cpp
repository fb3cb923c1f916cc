/*
 * Passes the parameters, preparation and execution of a MySQL statement to the inherited command_.
 * The setters change parameters inside command_ by index or by name, and Execute sends whatever
 * they hold at that moment, once the transaction's session has been checked.
 */
#include "db/mysql/mysql_statement.h"

#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_transaction.h"

namespace quelmo {

TXNR_MySQLStatement::~TXNR_MySQLStatement() = default;

TXNR_StatementKind TXNR_MySQLStatement::GetStatementKind() const {
  return XNR_StatementKindFromText(GetSQLText(), false);
}

void TXNR_MySQLStatement::SetParamSize(int index, int size) {
  command_.Param(index).size = size;
}

void TXNR_MySQLStatement::SetParamSizeByName(std::string_view name, int size) {
  command_.ParamByName(name).size = size;
}

void TXNR_MySQLStatement::SetParamValue(int index, const TSqlValue& value) {
  quelmo::mysql::TMySQLParam& param = command_.Param(index);
  // A wide string parameter takes the value as text, so the integer 42 is stored as "42". NULL has
  // no text and goes through AssignValue.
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
  // Must come before the command runs: after a reconnect the statement would autocommit in the new
  // session.
  XNR_CheckTransactionSession(GetTransaction());
  command_.Execute();
  TXNR_Statement::Execute();
}

void TXNR_MySQLStatement::Prepare() {
  // With no connection set, the command is told that preparing is not supported.
  command_.Prepare(connection_ && connection_->SupportsPrepare());
}

}  // namespace quelmo
