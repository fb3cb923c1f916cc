// EMyError: an error reported by the MySQL client library or the server.
#pragma once

#include <stdexcept>
#include <string>

namespace quelmo::mysql {

// Number, SQLSTATE and text are kept apart so code decides by the fields; what() is the
// user-facing message. A server error's message is "#" + SQLSTATE + text, the form callers
// match on; a client-side error (no server involved) carries its text alone.
class EMyError : public std::runtime_error {
 public:
  EMyError(unsigned number, std::string sql_state, std::string text);

  unsigned ErrorCode() const { return number_; }
  const std::string& SqlState() const { return sql_state_; }
  const std::string& ErrorText() const { return text_; }
  // True for 2006, 2013 and the other codes meaning the server connection is gone.
  bool IsConnectionLost() const;

 private:
  unsigned number_;
  std::string sql_state_;
  std::string text_;
};

// Client library error numbers live in 2000..2999; everything else comes from the server.
bool IsClientErrorNumber(unsigned number);

}  // namespace quelmo::mysql
