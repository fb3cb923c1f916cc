#pragma once

#include <stdexcept>
#include <string>

#include "foundation/assertion.h"

namespace quelmo {

// A failure reported by a database product or by this layer. The server's error number and
// SQLSTATE are kept apart from the message, so callers decide by the fields, never by
// parsing the text. Errors raised by this layer itself have number 0 and an empty SQLSTATE.
class EDatabaseError : public std::runtime_error {
 public:
  explicit EDatabaseError(const std::string& message, int errorNumber = 0,
                          std::string sqlState = {})
      : std::runtime_error(message), errorNumber_(errorNumber), sqlState_(std::move(sqlState)) {}

  int ErrorNumber() const { return errorNumber_; }
  const std::string& SqlState() const { return sqlState_; }

 private:
  int errorNumber_;
  std::string sqlState_;
};

// What the user reads of an error: "Error N (SQLSTATE): text", or the text alone for an error
// without a number (this layer's own).
std::string NumberedErrorText(long long number, const std::string& sql_state,
                              const std::string& text);
// The message without the "#" + SQLSTATE a server error's message starts with.
std::string PlainErrorText(const EDatabaseError& error);
// NumberedErrorText of the error's fields and plain text.
std::string DatabaseErrorText(const EDatabaseError& error);

// A value that cannot be converted as asked, or a text that is not the value it should be.
class ESqlValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace quelmo
