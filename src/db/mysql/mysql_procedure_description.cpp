#include "db/mysql/mysql_procedure_description.h"

#include <errmsg.h>

#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_prepared.h"
#include "foundation/ascii_text.h"

namespace quelmo::mysql {

namespace {

std::string Unquote(std::string_view part) {
  part = TrimBlanks(part);
  if (part.size() < 2 || part.front() != '`' || part.back() != '`') return std::string(part);
  std::string name;
  for (size_t i = 1; i + 1 < part.size(); ++i) {
    name += part[i];
    if (part[i] == '`' && i + 2 < part.size() && part[i + 1] == '`') ++i;
  }
  return name;
}

TMySQLBindValue TextBind(const std::string& text) {
  TMySQLBindValue value;
  value.kind = TMySQLBindValue::Kind::Text;
  value.text = text;
  return value;
}

}  // namespace

TMySQLProcedureName SplitProcedureName(std::string_view text) {
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '`') quoted = !quoted;  // a doubled backquote toggles twice
    if (text[i] == '.' && !quoted) return {Unquote(text.substr(0, i)), Unquote(text.substr(i + 1))};
  }
  return {"", Unquote(text)};
}

std::string QuoteIdentifierAlways(std::string_view name) {
  std::string quoted = "`";
  for (char c : name) {
    quoted += c;
    if (c == '`') quoted += '`';
  }
  return quoted + "`";
}

std::vector<TMySQLProcedureParam> DescribeProcedure(TMySQLClient& client,
                                                    const TMySQLProcedureName& name) {
  std::lock_guard lock(client.Mutex());
  std::string schema = name.schema;
  if (schema.empty()) {
    const auto current = client.Query("SELECT DATABASE()").results.at(0).rows.at(0).at(0);
    if (!current) throw EMyError(1046, "3D000", "No database selected");
    schema = *current;
  }
  TMySQLPreparedStatement query(client);
  query.Prepare(
      "SELECT PARAMETER_MODE, PARAMETER_NAME, DATA_TYPE FROM information_schema.PARAMETERS "
      "WHERE BINARY SPECIFIC_SCHEMA = ? AND SPECIFIC_NAME = ? AND ROUTINE_TYPE = 'PROCEDURE' "
      "AND ORDINAL_POSITION > 0 ORDER BY ORDINAL_POSITION");
  const TMySQLOutcome outcome = query.Execute({TextBind(schema), TextBind(name.name)});
  std::vector<TMySQLProcedureParam> params;
  for (const TMySQLRow& row : outcome.results.at(0).rows) {
    TMySQLProcedureParam param;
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

std::string CallStatementText(const TMySQLProcedureName& name, size_t param_count) {
  std::string sql = "CALL ";
  if (!name.schema.empty()) sql += QuoteIdentifierAlways(name.schema) + ".";
  sql += QuoteIdentifierAlways(name.name) + "(";
  for (size_t i = 0; i < param_count; ++i) sql += i ? ", ?" : "?";
  return sql + ")";
}

}  // namespace quelmo::mysql
