// TMySQLPreparedStatement: a server-side prepared statement with typed parameter binding.
#pragma once

#include <mysql.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/mysql/mysql_client.h"
#include "db/mysql/mysql_result.h"
#include "db/sql_value.h"

namespace quelmo::mysql {

// One parameter value as it goes over the wire. Decimal text travels as DECIMAL, so the server
// keeps every digit.
struct TMySQLBindValue {
  enum class Kind { Null, Int, UInt, Double, Decimal, Text, Bytes, Date, Time, DateTime };
  Kind kind = Kind::Null;
  int64_t int_value = 0;
  uint64_t uint_value = 0;
  double double_value = 0;
  std::string text;   // Decimal, Text
  TSqlValue bytes;    // Bytes: the value itself, whose copies share its octets (never copied)
  MYSQL_TIME time{};  // Date, Time, DateTime
};

class TMySQLPreparedStatement {
 public:
  explicit TMySQLPreparedStatement(TMySQLClient& client) : client_(client) {}
  ~TMySQLPreparedStatement();
  TMySQLPreparedStatement(const TMySQLPreparedStatement&) = delete;
  TMySQLPreparedStatement& operator=(const TMySQLPreparedStatement&) = delete;

  // False when the server cannot prepare this kind of statement (error 1295); other errors raise.
  bool Prepare(std::string_view sql);
  // Also false once the connection it was prepared on has been closed or reopened.
  bool IsPrepared() const;
  unsigned ParamCount() const;
  // The columns a SELECT will return, known before it runs.
  std::vector<TMySQLColumn> ResultColumns();
  // Binds, executes and buffers every result set; the set flagged as OUT parameters of a CALL
  // goes to out_params.
  TMySQLOutcome Execute(const std::vector<TMySQLBindValue>& params);
  // The same into `outcome`, where the result sets that arrived before an error stay.
  void ExecuteInto(const std::vector<TMySQLBindValue>& params, TMySQLOutcome& outcome);
  // Prepares and runs a text without parameters in one round trip, so its result comes over
  // the binary protocol (exact FLOAT values); the statement is left prepared. Empty when the
  // server cannot prepare this kind of statement (1295): then nothing ran.
  std::optional<TMySQLOutcome> ExecuteDirect(std::string_view sql);
  void Close();

 private:
  // Long binary values go ahead of the execute, piece by piece (the bound values are the
  // parameters' own bytes).
  void SendLongValues(const std::vector<MYSQL_BIND>& binds);
  void ReadOutcome(TMySQLOutcome& outcome);
  TMySQLResultSet ReadResult();

  TMySQLClient& client_;
  MYSQL_STMT* statement_ = nullptr;
  unsigned generation_ = 0;
};

// Text of a temporal value in the form the server's text protocol uses.
std::string FormatMySQLTime(const MYSQL_TIME& time, enum_field_types type, unsigned decimals);

}  // namespace quelmo::mysql
