#include "db/mysql/mysql_error.h"

#include <errmsg.h>

namespace quelmo::mysql {

namespace {

std::string BuildMessage(TMyErrorOrigin origin, const std::string& sql_state,
                         const std::string& text) {
  if (origin == TMyErrorOrigin::Client || sql_state.size() != 5) return text;
  return "#" + sql_state + text;
}

}  // namespace

bool IsClientErrorNumber(unsigned number) {
  return (number >= 2000 && number < 3000) || (number >= 5000 && number < 6000);
}

EMyError NotConnectedError() {
  return EMyError(CR_SERVER_GONE_ERROR, "HY000", "Not connected to a MySQL server.");
}

EMyError::EMyError(unsigned number, std::string sql_state, std::string text)
    : EMyError(number, std::move(sql_state), std::move(text),
               IsClientErrorNumber(number) ? TMyErrorOrigin::Client : TMyErrorOrigin::Server) {}

EMyError::EMyError(unsigned number, std::string sql_state, std::string text,
                   TMyErrorOrigin origin)
    : EDatabaseError(BuildMessage(origin, sql_state, text), static_cast<int>(number), sql_state),
      text_(std::move(text)),
      origin_(origin) {}

bool EMyError::IsConnectionLost() const {
  if (!FromServer()) {
    switch (ErrorNumber()) {
      case CR_SERVER_GONE_ERROR:
      case CR_SERVER_LOST:
      case CR_SERVER_LOST_EXTENDED:
      case CR_CONNECTION_ERROR:
      case CR_CONN_HOST_ERROR:
      // Connector/C's own socket errors: a write to a killed session fails with a broken pipe
      // before the server's reply could say 2013.
      case CR_ERR_NET_READ:
      case CR_ERR_NET_WRITE:
        return true;
      default:
        return false;
    }
  }
  switch (ErrorNumber()) {
    case 1053:  // ER_SERVER_SHUTDOWN
    case 1153:  // ER_NET_PACKET_TOO_LARGE: the server closes the session after it
    case 1927:  // ER_CONNECTION_KILLED (MariaDB)
      return true;
    case 1642:  // ER_SIGNAL_WARN, ER_SIGNAL_NOT_FOUND, ER_SIGNAL_EXCEPTION: a routine's SIGNAL
    case 1643:  // may name any SQLSTATE, class 08 too, and the session goes on
    case 1644:
      return false;
    default:
      // Otherwise the server says "connection exception" only as it lets the session go.
      return SqlState().starts_with("08");
  }
}

}  // namespace quelmo::mysql
