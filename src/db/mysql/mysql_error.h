// EMyError: an error reported by the MySQL client library or the server.
#pragma once

#include <cstdint>
#include <string>

#include "db/db_errors.h"

namespace quelmo::mysql {

// Where an error came from: an error packet of the server, or the client library (or this
// layer) with no server involved.
enum class TMyErrorOrigin : std::uint8_t { Client, Server };

// Number and SQLSTATE are kept in their fields (code decides by them); what() is the message
// the user sees. A server error's message is "#" + SQLSTATE + text, the form callers match on;
// a client-side error (no server involved) carries its text alone.
class EMyError : public EDatabaseError {
 public:
  // Without an origin, an error this program makes itself: the client's when its number is one
  // of the client library's.
  EMyError(unsigned number, std::string sql_state, std::string text);
  EMyError(unsigned number, std::string sql_state, std::string text, TMyErrorOrigin origin);

  // The message without the "#" and SQLSTATE.
  const std::string& ErrorText() const { return text_; }
  // Whether the server sent it: a routine may raise any number (SIGNAL ... MYSQL_ERRNO), 2013
  // and 5013 too, and that is its error, not a lost connection.
  bool FromServer() const { return origin_ == TMyErrorOrigin::Server; }
  // True for the client's 2006, 2013 and the other codes meaning the server connection is gone,
  // and for a server error of SQLSTATE class 08.
  bool IsConnectionLost() const;

 private:
  std::string text_;
  TMyErrorOrigin origin_;
};

// Client library error numbers live in 2000..2999 and, for Connector/C's own, 5000..5999; a
// server error may have any number.
bool IsClientErrorNumber(unsigned number);

// 2006 "Not connected to a MySQL server.", for an object without an open connection.
EMyError NotConnectedError();

}  // namespace quelmo::mysql
