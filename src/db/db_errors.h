#pragma once

#include <stdexcept>
#include <string>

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

// A broken internal rule of the database layer (a programming error). Always checked, also in
// release builds, and thrown instead of aborting so the user's work survives.
class EDatabaseAssertion : public std::logic_error {
 public:
  explicit EDatabaseAssertion(const std::string& message = "Assertion failure")
      : std::logic_error(message) {}
};

inline void DatabaseAssert(bool condition, const char* message = "Assertion failure") {
  if (!condition) throw EDatabaseAssertion(message);
}
