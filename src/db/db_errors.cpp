/*
 * Turns a database error into the text a user reads, dropping the SQLSTATE prefix before the
 * number and state are added back in readable form.
 */
#include "db/db_errors.h"

namespace quelmo {

std::string NumberedErrorText(long long number, const std::string& sql_state,
                              const std::string& text) {
  if (number == 0) return text;
  return "Error " + std::to_string(number) + " (" + sql_state + "): " + text;
}

std::string PlainErrorText(const EDatabaseError& error) {
  std::string text = error.what();
  const std::string& state = error.SqlState();
  // With state "42S02", "#42S02No table" becomes "No table"; a message holding nothing else keeps
  // its prefix.
  if (!state.empty() && text.size() > state.size() && text[0] == '#' &&
      text.compare(1, state.size(), state) == 0)
    text.erase(0, state.size() + 1);
  return text;
}

std::string DatabaseErrorText(const EDatabaseError& error) {
  return NumberedErrorText(error.ErrorNumber(), error.SqlState(), PlainErrorText(error));
}

}  // namespace quelmo
