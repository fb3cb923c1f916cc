#include "app/debug/debug_error_text.h"

#include "app/debug/debug_panel_contents.h"
#include "db/db_errors.h"
#include "db/mysql/mysql_error.h"
#include "debugger/debug_exceptions.h"

namespace quelmo {

QString NumberedError(const QString& number, const std::string& sql_state,
                      const std::string& text) {
  if (number.isEmpty() || number == QLatin1String("0")) return ToQString(text);
  return QStringLiteral("Error %1 (%2): %3").arg(number, ToQString(sql_state), ToQString(text));
}

QString ErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const EDebuggerServerRuntimeError& server) {
    return NumberedError(QString::number(server.ErrorNumber()), server.SqlState(),
                         server.ErrorNumber() != 0 ? server.ErrorText() : server.what());
  } catch (const EDatabaseError& database) {
    return NumberedError(QString::number(database.ErrorNumber()), database.SqlState(),
                         database.what());
  } catch (const std::exception& other) {
    return ToQString(other.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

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

bool IsLostConnection(const std::exception_ptr& error) {
  const int number = error ? ServerErrorNumber(error) : 0;
  return number > 0 && mysql::EMyError(static_cast<unsigned>(number), {}, {}).IsConnectionLost();
}

}  // namespace quelmo
