// TXNR_MySQLStatement: a MySQL statement that returns no rows.
#pragma once

#include "db/mysql/mysql_command_statement.h"
#include "db/statement.h"

namespace quelmo {

// Fits the general statement interface onto command_, the MySQL command that the base template
// supplies. A caller sets the SQL text and the parameters, may call Prepare, then calls Execute
// and reads the affected rows from the same command. The parameter setters write straight into
// command_, so values stay there between executions until they are set again.
class TXNR_MySQLStatement : public quelmo::mysql::TMySQLCommandStatement<TXNR_Statement> {
 public:
  ~TXNR_MySQLStatement() override;

  TXNR_StatementKind GetStatementKind() const override;
  void SetParamSize(int index, int size) override;
  void SetParamSizeByName(std::string_view name, int size) override;
  void Execute() override;
  void Prepare() override;
  void Unprepare() override { command_.Unprepare(); }
  void LoadParamFromStream(std::string_view name, std::istream& stream) override;
  // Gives empty text for every statement; the server is not asked.
  std::string GetPlan() override { return {}; }
  std::int64_t GetRowsAffected() const override { return command_.RowsAffected(); }

  TFieldType GetParamDataType(int index) const override { return command_.Param(index).data_type; }
  // A parameter typed as wide string takes the value's text.
  void SetParamValue(int index, const TSqlValue& value) override;
  void SetParamValueByName(std::string_view name, const TSqlValue& value) override;
};

}  // namespace quelmo
