// TMySQLCommand: an SQL text with named parameters, run on a MySQL client connection.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/db_types.h"
#include "db/mysql/mysql_param_scanner.h"
#include "db/mysql/mysql_prepared.h"
#include "db/mysql/mysql_result.h"
#include "db/sql_value.h"

namespace quelmo::mysql {

class TMySQLClient;

struct TMySQLParam {
  std::string name;
  TSqlValue value;
  TFieldType data_type = ftUnknown;
  TParamType direction = ptInput;
  int size = 0;
};

// What the statement and the dataset share: the text, its :name parameters and how it is sent.
// Every text runs as a server-side prepared statement, so results come over the binary
// protocol and read the same whichever way they were sent: with parameters, or once prepared,
// one kept with the values bound by type; otherwise a one-shot one, prepared and run in one
// round trip. A statement the server cannot prepare (1295) is sent as text with the values
// written as literals.
class TMySQLCommand {
 public:
  void SetClient(TMySQLClient* client);
  TMySQLClient* Client() const { return client_; }

  const std::string& SQL() const { return sql_; }
  // Rescans the parameters when ParamCheck is on; values of names that stay are kept.
  void SetSQL(std::string_view sql);
  bool ParamCheck() const { return param_check_; }
  void SetParamCheck(bool value);

  std::vector<TMySQLParam>& Params() { return params_; }
  const std::vector<TMySQLParam>& Params() const { return params_; }
  // Throws EDatabaseError "Parameter "NAME" not found.".
  TMySQLParam& Param(int index);
  const TMySQLParam& Param(int index) const;
  int ParamIndex(std::string_view name) const;  // -1 when absent
  // Throws EDatabaseError "Parameter "NAME" not found.".
  TMySQLParam& ParamByName(std::string_view name);
  const TMySQLParam& ParamByName(std::string_view name) const;
  // Stores the value; a parameter of unknown type takes the type of its first value.
  static void AssignValue(TMySQLParam& param, const TSqlValue& value);
  // Reads the whole stream into the parameter as bytes.
  static void LoadFromStream(TMySQLParam& param, std::istream& stream, TFieldType type);

  // Prepares on the server when `on_server`; otherwise only marks the command prepared.
  void Prepare(bool on_server);
  void Unprepare();
  bool Prepared() const { return prepared_; }
  // The columns of a prepared SELECT before it runs; empty when not known.
  std::vector<TMySQLColumn> PreparedColumns();

  TMySQLOutcome Execute();
  int64_t RowsAffected() const { return rows_affected_; }

  // Stored for the "TIMEOUT" option; the client library offers no per-statement timeout.
  int timeout_seconds = 0;

 private:
  TMySQLBindValue BindOf(const TMySQLParam& param) const;
  TMySQLClient& RequireClient() const;
  // The text is read as the session reads it: without backslash escapes under
  // NO_BACKSLASH_ESCAPES.
  bool BackslashEscapes() const;
  TMySQLParsedSQL Parse() const;

  TMySQLClient* client_ = nullptr;
  std::string sql_;
  bool param_check_ = true;
  std::vector<TMySQLParam> params_;
  bool prepared_ = false;
  std::unique_ptr<TMySQLPreparedStatement> statement_;
  std::string statement_sql_;  // the text statement_ was prepared from
  bool server_refused_ = false;
  int64_t rows_affected_ = 0;
};

}  // namespace quelmo::mysql
