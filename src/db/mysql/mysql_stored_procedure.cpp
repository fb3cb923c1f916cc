/*
 * Calls a stored procedure through one command_ whose text and parameters are built from the
 * procedure's description on the server. The description is fetched lazily: naming the procedure,
 * reading a parameter or executing triggers it, and described_ keeps it from being repeated until
 * the name or the connection changes. Execute then runs the CALL, copies the OUT and INOUT values
 * back into the same parameters and keeps the full outcome for GetNativeDataSet.
 */
#include "db/mysql/mysql_stored_procedure.h"

#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_procedure_description.h"
#include "db/mysql/mysql_transaction.h"
#include "db/mysql/mysql_value_conversion.h"
#include "db/transaction.h"

namespace quelmo {

using quelmo::mysql::TMySQLCommand;
using quelmo::mysql::TMySQLParam;
using quelmo::mysql::TMySQLProcedureParam;

namespace {

// Needs the bare lowercase type name, as the comparison is exact. Types not in the table, such as
// varchar, char, enum or json, become wide strings.
TFieldType FieldTypeOfDataType(const std::string& type) {
  static const std::pair<const char*, TFieldType> kTypes[] = {
      {"tinyint", ftLargeint},   {"smallint", ftLargeint},   {"mediumint", ftLargeint},
      {"int", ftLargeint},       {"bigint", ftLargeint},     {"bit", ftLargeint},
      {"year", ftLargeint},      {"decimal", ftFMTBcd},      {"float", ftFloat},
      {"double", ftFloat},       {"date", ftDate},           {"time", ftTime},
      {"datetime", ftDateTime},  {"timestamp", ftDateTime},  {"binary", ftBytes},
      {"varbinary", ftVarBytes}, {"tinyblob", ftBlob},       {"blob", ftBlob},
      {"mediumblob", ftBlob},    {"longblob", ftBlob},       {"tinytext", ftWideMemo},
      {"text", ftWideMemo},      {"mediumtext", ftWideMemo}, {"longtext", ftWideMemo},
  };
  for (const auto& [name, field_type] : kTypes) {
    if (type == name) return field_type;
  }
  return ftWideString;
}

TParamType DirectionOf(TMySQLProcedureParam::Mode mode) {
  switch (mode) {
    case TMySQLProcedureParam::Mode::Out:
      return ptOutput;
    case TMySQLProcedureParam::Mode::InOut:
      return ptInputOutput;
    default:
      return ptInput;
  }
}

}  // namespace

TXNR_Connection* TXNR_MySQLStoredProcedure::GetConnection() const {
  return connection_;
}

// Clearing described_ makes the next use describe the procedure again, as the new connection may
// know it with other parameters.
void TXNR_MySQLStoredProcedure::SetConnection(TXNR_Connection* connection) {
  connection_ = connection ? &XNR_AsMySQLConnection(connection) : nullptr;
  AttachToConnection(connection_);
  command_.SetClient(connection_ ? &connection_->Client() : nullptr);
  described_ = false;
}

void TXNR_MySQLStoredProcedure::ConnectionDetached() {
  // The prepared CALL goes while the client it belongs to still exists.
  connection_ = nullptr;
  command_.SetClient(nullptr);
  described_ = false;
}

// Drops the old CALL and its results at once. Without an open connection the description waits for
// a later parameter access or Execute.
void TXNR_MySQLStoredProcedure::SetProcedureName(std::string_view name) {
  name_ = std::string(name);
  command_.SetSQL("");
  outcome_ = {};
  described_ = false;
  if (connection_ && connection_->GetConnected()) DescribeIfNeeded();
}

// Const because the parameter getters need it, which is why command_ and described_ are mutable.
// It uses connection_ unchecked, so callers make sure there is one.
void TXNR_MySQLStoredProcedure::DescribeIfNeeded() const {
  if (described_ || name_.empty()) return;
  const TQualifiedName name = SplitQualifiedName(name_);
  const auto params = quelmo::mysql::DescribeProcedure(connection_->Client(), name);
  // The CALL text has to be set before the loop, which fills in the parameters the command then
  // holds.
  command_.SetSQL(quelmo::mysql::CallStatementText(name, params.size()));
  for (size_t i = 0; i < params.size(); ++i) {
    TMySQLParam& param = command_.Params().at(i);
    param.name = params[i].name;
    param.direction = DirectionOf(params[i].mode);
    param.data_type = FieldTypeOfDataType(params[i].data_type);
  }
  // Set last, so a description that throws is tried again on the next use.
  described_ = true;
}

int TXNR_MySQLStoredProcedure::GetParamCount() const {
  if (connection_ && connection_->GetConnected()) DescribeIfNeeded();
  return static_cast<int>(command_.Params().size());
}

const TMySQLParam& TXNR_MySQLStoredProcedure::Param(int index) const {
  if (connection_ && connection_->GetConnected()) DescribeIfNeeded();
  return command_.Param(index);
}

TMySQLParam& TXNR_MySQLStoredProcedure::MutableParam(int index) {
  // Called for its effect, describing the procedure if needed; the reference it returns is const
  // and is not used.
  Param(index);
  return command_.Param(index);
}

void TXNR_MySQLStoredProcedure::SetParamValue(int index, const TSqlValue& value) {
  MutableParam(index).value = value;
}

TSqlValue TXNR_MySQLStoredProcedure::GetParamValueByName(std::string_view name) const {
  // The count is ignored: the call makes sure the parameters have their names before one is looked
  // up.
  GetParamCount();
  return command_.ParamByName(name).value;
}

void TXNR_MySQLStoredProcedure::SetParamValueByName(std::string_view name, const TSqlValue& value) {
  GetParamCount();
  command_.ParamByName(name).value = value;
}

void TXNR_MySQLStoredProcedure::Execute() {
  if (!connection_) throw quelmo::mysql::NotConnectedError();
  // Comes before the description and the CALL, so nothing is sent on behalf of a transaction whose
  // session is gone.
  XNR_CheckTransactionSession(transaction_);
  DescribeIfNeeded();
  outcome_ = command_.Execute();
  if (outcome_.out_params && !outcome_.out_params->rows.empty()) {
    const auto& out = *outcome_.out_params;
    size_t column = 0;
    for (TMySQLParam& param : command_.Params()) {
      // The result has columns for the OUT and INOUT parameters only, so column moves on
      // separately from the parameters. With (IN a, OUT b, INOUT c), column 0 goes to b and column
      // 1 to c.
      if (param.direction != ptOutput && param.direction != ptInputOutput) continue;
      if (column >= out.columns.size()) break;
      param.value = quelmo::mysql::CellToValue(out.columns[column], out.rows[0][column]);
      ++column;
    }
  }
  // A CALL may change data: the transaction has work to commit or roll back.
  if (transaction_) transaction_->MarkWorkDone();
}

}  // namespace quelmo
