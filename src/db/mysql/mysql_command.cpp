/*
 * Turns an SQL text with parameters into a call on a MySQL session and hands back the outcome.
 * While ParamCheck is on, setting the text rebuilds the parameter list; Execute scans again,
 * matches placeholders to stored values and picks a route: a one-shot binary run, a kept prepared
 * statement, or text with literals. statement_, statement_sql_ and server_refused_ describe one
 * preparation and are reset together by Unprepare. Prepare and Execute hold the client's mutex
 * while they scan and talk to the server.
 */
#include "db/mysql/mysql_command.h"

#include <errmsg.h>

#include <iterator>
#include <utility>

#include "db/mysql/mysql_client.h"
#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_literal_writer.h"
#include "db/mysql/mysql_param_scanner.h"
#include "db/mysql/mysql_value_conversion.h"
#include "foundation/ascii_text.h"

namespace quelmo::mysql {

void TMySQLCommand::SetClient(TMySQLClient* client) {
  if (client == client_) return;
  // The kept statement was made on the old client, so it must go before client_ changes.
  Unprepare();
  client_ = client;
  if (!param_check_) return;
  // Another session may read the text under another sql_mode; values of parameters that stay
  // are kept, also those of bare placeholders.
  std::vector<std::string> names;
  for (const TMySQLParam& param : params_) names.push_back(param.name);
  if (ScanNamedParameters(sql_, BackslashEscapes()).names != names) SetSQL(std::string(sql_));
}

bool TMySQLCommand::BackslashEscapes() const {
  return !(client_ && client_->NoBackslashEscapes());
}

// With ParamCheck off params_ stays as it was, whatever the new text holds. Otherwise the list is
// rebuilt in the scan's order, and names that vanished lose their values. Unnamed placeholders
// have nothing to be matched by, so they start again without a value.
void TMySQLCommand::SetSQL(std::string_view sql) {
  sql_ = std::string(sql);
  Unprepare();
  if (!param_check_) return;
  std::vector<TMySQLParam> old = std::move(params_);
  params_.clear();
  for (const std::string& name : ScanNamedParameters(sql_, BackslashEscapes()).names) {
    TMySQLParam param;
    param.name = name;
    for (const TMySQLParam& kept : old) {
      if (!name.empty() && SameTextAscii(kept.name, name)) param = kept;
    }
    // The copy above brought the old spelling along; the name is set again so that it follows the
    // new text, for instance ID where the old text had Id.
    param.name = name;
    params_.push_back(std::move(param));
  }
}

void TMySQLCommand::SetParamCheck(bool value) {
  param_check_ = value;
  if (value) SetSQL(std::string(sql_));
}

int TMySQLCommand::ParamIndex(std::string_view name) const {
  for (size_t i = 0; i < params_.size(); ++i) {
    if (SameTextAscii(params_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

TMySQLParam& TMySQLCommand::ParamByName(std::string_view name) {
  return const_cast<TMySQLParam&>(std::as_const(*this).ParamByName(name));
}

const TMySQLParam& TMySQLCommand::ParamByName(std::string_view name) const {
  const int index = ParamIndex(name);
  if (index < 0) throw EDatabaseError("Parameter \"" + std::string(name) + "\" not found.");
  return params_[index];
}

namespace {

// Null maps to ftUnknown on purpose of AssignValue: a parameter given NULL first stays open, and a
// later Int64 still makes it ftLargeint. After that a text value no longer changes the type.
TFieldType FieldTypeOfValue(const TSqlValue& value) {
  switch (value.Kind()) {
    case TSqlValueKind::Null:
      return ftUnknown;
    case TSqlValueKind::Int64:
    case TSqlValueKind::UInt64:
      return ftLargeint;
    case TSqlValueKind::Decimal:
      return ftFMTBcd;
    case TSqlValueKind::Double:
      return ftFloat;
    case TSqlValueKind::Boolean:
      return ftBoolean;
    case TSqlValueKind::Text:
      return ftWideString;
    case TSqlValueKind::Bytes:
      return ftBlob;
    case TSqlValueKind::Date:
      return ftDate;
    case TSqlValueKind::Time:
      return ftTime;
    case TSqlValueKind::DateTime:
      return ftDateTime;
  }
  return ftUnknown;
}

}  // namespace

void TMySQLCommand::AssignValue(TMySQLParam& param, const TSqlValue& value) {
  param.value = value;
  if (param.data_type == ftUnknown) param.data_type = FieldTypeOfValue(value);
}

// Unlike AssignValue this replaces the data type even when one is set, because the type decides
// whether the bytes are stored as text or as binary.
void TMySQLCommand::LoadFromStream(TMySQLParam& param, std::istream& stream, TFieldType type) {
  std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  param.value = XNR_IsTextBlobFieldType(type) ? TSqlValue::FromText(std::move(bytes))
                                              : TSqlValue::FromBytes(std::move(bytes));
  param.data_type = type;
}

TMySQLParam& TMySQLCommand::Param(int index) {
  return const_cast<TMySQLParam&>(std::as_const(*this).Param(index));
}

const TMySQLParam& TMySQLCommand::Param(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= params_.size()) {
    throw EDatabaseError("Parameter index " + std::to_string(index) + " out of range.");
  }
  return params_[index];
}

// With ParamCheck off the result has no names, so Execute sends the text unchanged and ignores
// params_.
TMySQLParsedSQL TMySQLCommand::Parse() const {
  if (param_check_) return ScanNamedParameters(sql_, BackslashEscapes());
  TMySQLParsedSQL parsed;
  parsed.sql = sql_;
  return parsed;
}

TMySQLClient& TMySQLCommand::RequireClient() const {
  if (!client_) throw NotConnectedError();
  return *client_;
}

void TMySQLCommand::Prepare(bool on_server) {
  Unprepare();
  // With on_server false this flag is all that is set, and no client is needed.
  prepared_ = true;
  if (!on_server) return;
  TMySQLClient& client = RequireClient();
  std::lock_guard lock(client.Mutex());
  const TMySQLParsedSQL parsed = Parse();
  statement_ = std::make_unique<TMySQLPreparedStatement>(client);
  // A refusal is remembered rather than thrown, so Execute can go straight to literals for the
  // same text without asking the server again.
  server_refused_ = !statement_->Prepare(parsed.sql);
  statement_sql_ = parsed.sql;
}

void TMySQLCommand::Unprepare() {
  prepared_ = false;
  statement_.reset();
  statement_sql_.clear();
  server_refused_ = false;
}

std::vector<TMySQLColumn> TMySQLCommand::PreparedColumns() {
  if (!statement_ || server_refused_) return {};
  return statement_->ResultColumns();
}

TMySQLBindValue TMySQLCommand::BindOf(const TMySQLParam& param) const {
  // An OUT parameter of a CALL is bound as NULL; the server fills it.
  if (param.direction == ptOutput) return {};
  return ValueToBind(param.value);
}

TMySQLOutcome TMySQLCommand::Execute() {
  TMySQLClient& client = RequireClient();
  std::lock_guard lock(client.Mutex());
  const TMySQLParsedSQL parsed = Parse();
  // The parameters by the scan's index: by name, or by position for the unnamed ones. The
  // session's sql_mode may have changed since the text was set, so a placeholder can be one the
  // caller never saw; it must not run as NULL.
  std::vector<const TMySQLParam*> by_index;
  // For names {"", "x"} the first entry takes params_[0] by position and the second looks up x. A
  // missing unnamed one at k = 2 is reported as parameter 3, counting from one.
  for (size_t k = 0; k < parsed.names.size(); ++k) {
    const std::string& name = parsed.names[k];
    const int index = name.empty() ? static_cast<int>(k) : ParamIndex(name);
    if (index < 0 || static_cast<size_t>(index) >= params_.size()) {
      throw EDatabaseError(name.empty() ? "No value for parameter " + std::to_string(k + 1) + "."
                                        : "Parameter \"" + name + "\" not found.");
    }
    by_index.push_back(&params_[index]);
  }
  TMySQLOutcome outcome;
  // Without parameters and unprepared the text still goes the binary way (the text protocol
  // sends FLOAT with 6 digits), in one round trip; only what the server cannot prepare goes
  // as text.
  if (parsed.names.empty() && !(prepared_ && statement_)) {
    TMySQLPreparedStatement direct(client);
    std::optional<TMySQLOutcome> result = direct.ExecuteDirect(parsed.sql);
    outcome = result ? std::move(*result) : client.Query(parsed.sql);
  } else {
    // The kept statement serves again only for the identical scanned text. The comparison uses
    // parsed.sql, not sql_, since a changed sql_mode can make the same source scan differently.
    const bool usable =
        statement_ && statement_sql_ == parsed.sql && (server_refused_ || statement_->IsPrepared());
    if (!usable) {
      statement_ = std::make_unique<TMySQLPreparedStatement>(client);
      server_refused_ = !statement_->Prepare(parsed.sql);
      statement_sql_ = parsed.sql;
    }
    if (server_refused_) {
      const TMySQLLiteralWriter writer(client);
      // One literal per entry of parsed.names, in that order; SubstituteLiterals gets the parse
      // along with them to place them.
      std::vector<std::string> literals;
      for (const TMySQLParam* param : by_index) {
        literals.push_back(ValueToLiteral(writer, param->value));
      }
      outcome = client.Query(SubstituteLiterals(parsed, literals));
    } else {
      // One value per placeholder: a repeated name is bound at each of its places.
      std::vector<TMySQLBindValue> binds;
      // With names {x, y} and placeholder_params {0, 1, 0} three values are bound: x, y and x
      // again.
      for (size_t index : parsed.placeholder_params) {
        binds.push_back(BindOf(*by_index[index]));
      }
      outcome = statement_->Execute(binds);
    }
  }
  // Reached only on success; when a run throws, the count of the previous one stays.
  rows_affected_ = static_cast<int64_t>(outcome.affected_rows);
  return outcome;
}

}  // namespace quelmo::mysql
