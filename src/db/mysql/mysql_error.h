// EMyError: an error reported by the MySQL client library or the server.
#pragma once

#include <string>

#include "db/db_errors.h"

namespace quelmo::mysql {

// Number and SQLSTATE are kept in their fields (code decides by them); what() is the message
// the user sees. A server error's message is "#" + SQLSTATE + text, the form callers match on;
// a client-side error (no server involved) carries its text alone.
class EMyError : public EDatabaseError {
 public:
  EMyError(unsigned number, std::string sql_state, std::string text);

  // The message without the "#" and SQLSTATE.
  const std::string& ErrorText() const { return text_; }
  // True for 2006, 2013 and the other codes meaning the server connection is gone, and for a
  // server error of SQLSTATE class 08.
  bool IsConnectionLost() const;

 private:
  std::string text_;
};

// Client library error numbers live in 2000..2999 and, for Connector/C's own, 5000..5999;
// everything else comes from the server.
bool IsClientErrorNumber(unsigned number);

// 2006 "Not connected to a MySQL server.", for an object without an open connection.
EMyError NotConnectedError();

}  // namespace quelmo::mysql
