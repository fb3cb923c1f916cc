/*
 * Supplies the fallback values for missing or malformed property lines and, for MySQL, writes a
 * range-checked port into a connection's parameters.
 */
#include "schema/db_reg_properties.h"

#include "db/connection.h"
#include "db/db_errors.h"
#include "db/sql_number_text.h"

namespace quelmo {

std::int64_t TBaseDBRegProperties::GetInteger(std::string_view name) const {
  return TNameValueList::GetInteger(name, 0);
}

bool TBaseDBRegProperties::GetBoolean(std::string_view name) const {
  return TNameValueList::GetBoolean(name, false);
}

void TBaseDBRegProperties::ApplyToConnection(TXNR_Connection&) const {}

void TMySQLDBRegProperties::ApplyToConnection(TXNR_Connection& connection) const {
  TBaseDBRegProperties::ApplyToConnection(connection);
  const std::int64_t port = Contains(kRegPropPort) ? GetPort() : kDefaultMySQLPort;
  // A PORT line that is not a number arrives here as 0, so it is refused rather than replaced by
  // 3306.
  if (port < 1 || port > 65535) throw EDatabaseError("Invalid port");
  connection.Params().SetValue(kRegPropPort, IntegerToText(port));
}

}  // namespace quelmo
