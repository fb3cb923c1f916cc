/*
 * Sorts caught exceptions into message text and yes-or-no answers for the debugger's windows. The
 * functions given an exception_ptr rethrow it and let the catch clauses choose by type. The
 * wording comes from DebuggerErrorText and NumberedErrorText, and IsLostConnection builds on
 * ServerErrorNumber.
 */
#include "app/debug/debug_error_text.h"

#include "app/debug/debug_panel_contents.h"
#include "db/db_errors.h"
#include "db/mysql/mysql_error.h"
#include "debugger/debug_exceptions.h"

namespace quelmo {

// Text that is no whole number, empty included, converts to 0.
QString NumberedError(const QString& number, const std::string& sql_state,
                      const std::string& text) {
  return ToQString(NumberedErrorText(number.toLongLong(), sql_state, text));
}

QString ErrorText(const std::exception& error) {
  return ToQString(DebuggerErrorText(error));
}

QString ErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& other) {
    return ErrorText(other);
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

// The pointer must not be null; IsLostConnection tests that before it calls.
int ServerErrorNumber(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const EDatabaseError& database) {
    return database.ErrorNumber();
  } catch (const EDebuggerServerRuntimeError& server) {
    return server.ErrorNumber();
  } catch (...) {
    return 0;
  }
}

bool IsKillRefused(const std::exception_ptr& error) {
  // ER_KILL_DENIED_ERROR.
  constexpr int kKillDenied = 1095;
  try {
    std::rethrow_exception(error);
  } catch (const mysql::EMyError& server) {
    return server.FromServer() && server.ErrorNumber() == kKillDenied;
  } catch (...) {
    return false;
  }
}

QString RefusedInterruptText(const QString& reason) {
  return QStringLiteral("The server refused to interrupt the running statement: ") + reason;
}

bool IsLostConnection(const std::exception_ptr& error) {
  const int number = error ? ServerErrorNumber(error) : 0;
  // A temporary error carries just the number to IsConnectionLost. Testing for > 0 first keeps a
  // negative number from wrapping in the cast.
  return number > 0 && mysql::EMyError(static_cast<unsigned>(number), {}, {}).IsConnectionLost();
}

}  // namespace quelmo
