/*
 * Reads the parameters of a stored procedure from information_schema and builds the text of a
 * CALL. DescribeProcedure settles the schema first and then passes both names as bound values, so
 * they need no quoting; CallStatementText puts the name into the text itself and has to quote it.
 */
#include "db/mysql/mysql_procedure_description.h"

#include <errmsg.h>

#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_prepared.h"

namespace quelmo::mysql {

namespace {

TMySQLBindValue TextBind(const std::string& text) {
  TMySQLBindValue value;
  value.kind = TMySQLBindValue::Kind::Text;
  value.text = text;
  return value;
}

}  // namespace

std::vector<TMySQLProcedureParam> DescribeProcedure(TMySQLClient& client,
                                                    const TQualifiedName& name) {
  // Held over both queries, so that other users of the mutex cannot come between finding the
  // current database and using it.
  std::lock_guard lock(client.Mutex());
  std::string schema = name.Schema;
  if (schema.empty()) {
    const auto current = client.Query("SELECT DATABASE()").results.at(0).rows.at(0).at(0);
    // DATABASE() is NULL when the connection has no current database.
    if (!current) throw EMyError(1046, "3D000", "No database selected");
    schema = *current;
  }
  TMySQLPreparedStatement query(client);
  query.Prepare(
      "SELECT PARAMETER_MODE, PARAMETER_NAME, DATA_TYPE FROM information_schema.PARAMETERS "
      "WHERE BINARY SPECIFIC_SCHEMA = ? AND SPECIFIC_NAME = ? AND ROUTINE_TYPE = 'PROCEDURE' "
      "AND ORDINAL_POSITION > 0 ORDER BY ORDINAL_POSITION");
  const TMySQLOutcome outcome = query.Execute({TextBind(schema), TextBind(name.Name)});
  std::vector<TMySQLProcedureParam> params;
  for (const TMySQLRow& row : outcome.results.at(0).rows) {
    TMySQLProcedureParam param;
    // Whatever is not OUT or INOUT, a NULL included, counts as IN.
    const std::string mode = row[0].value_or("IN");
    param.mode = mode == "OUT"     ? TMySQLProcedureParam::Mode::Out
                 : mode == "INOUT" ? TMySQLProcedureParam::Mode::InOut
                                   : TMySQLProcedureParam::Mode::In;
    param.name = row[1].value_or("");
    param.data_type = row[2].value_or("");
    params.push_back(std::move(param));
  }
  return params;
}

std::string CallStatementText(const TQualifiedName& name, size_t param_count) {
  std::string sql = "CALL " + QuoteQualifiedName(name) + "(";
  // The comma precedes each placeholder but the first; a count of 0 leaves "()".
  for (size_t i = 0; i < param_count; ++i) sql += i ? ", ?" : "?";
  return sql + ")";
}

}  // namespace quelmo::mysql
