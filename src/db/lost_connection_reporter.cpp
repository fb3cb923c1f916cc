#include "db/lost_connection_reporter.h"

#include <mutex>

namespace quelmo {

namespace {

std::mutex reporter_mutex;
TXNR_LostConnectionReporter reporter;

}  // namespace

void XNR_SetLostConnectionReporter(TXNR_LostConnectionReporter value) {
  std::lock_guard lock(reporter_mutex);
  reporter = std::move(value);
}

void XNR_ReportLostConnection(TXNR_Connection* connection, std::string_view error) noexcept {
  // Held during the call: whoever installed the reporter may go once it has set another.
  std::lock_guard lock(reporter_mutex);
  try {
    if (reporter) reporter(connection, error);
  } catch (...) {
    // Reporting is best effort; the connection stays lost and its next statement says so.
  }
}

}  // namespace quelmo
