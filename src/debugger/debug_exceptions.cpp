/*
 * Turns caught errors into text for the user, the wording picked by the error's dynamic type.
 */
#include "debugger/debug_exceptions.h"

#include "db/db_errors.h"

namespace quelmo {

std::string DebuggerErrorText(const std::exception& error) {
  if (const auto* server = dynamic_cast<const EDebuggerServerRuntimeError*>(&error))
    return NumberedErrorText(server->ErrorNumber(), server->SqlState(), server->ErrorText());
  if (const auto* database = dynamic_cast<const EDatabaseError*>(&error))
    return DatabaseErrorText(*database);
  return error.what();
}

std::string EvaluationErrorText(const EDebuggerServerRuntimeError& error) {
  constexpr unsigned kSyntaxError = 1064;
  std::string text = error.ErrorText();
  if (error.ErrorNumber() == kSyntaxError) {
    // Only number 1064 is cut, and only where the phrase occurs: "Bad syntax; check the manual
    // that" becomes "Bad syntax", still shown with its number and SQLSTATE.
    const std::size_t quote = text.find("; check the manual");
    if (quote != std::string::npos) text.erase(quote);
  }
  return NumberedErrorText(error.ErrorNumber(), error.SqlState(), text);
}

}  // namespace quelmo
