/*
 * Runs a notification and turns whatever it throws into one line of text, handed to the installed
 * reporter or else to standard error.
 */
#include "db/listener_errors.h"

#include <exception>
#include <iostream>
#include <mutex>
#include <string>

namespace quelmo {

namespace {

std::mutex reporter_mutex;
TXNR_ListenerErrorReporter reporter;

void Report(const std::string& line) noexcept {
  try {
    TXNR_ListenerErrorReporter report;
    {
      // Only the copy is made under the lock; the call comes after it, so a reporter may install
      // another without deadlocking, and a replaced one may still be running.
      std::lock_guard lock(reporter_mutex);
      report = reporter;
    }
    if (report) {
      report(line);
    } else {
      std::cerr << line << '\n';
    }
  } catch (...) {
    // Reporting is best effort; the notification's caller must go on.
  }
}

}  // namespace

void XNR_SetListenerErrorReporter(TXNR_ListenerErrorReporter value) {
  std::lock_guard lock(reporter_mutex);
  reporter = std::move(value);
}

void XNR_NotifyContained(std::string_view what, const std::function<void()>& notify) noexcept {
  try {
    notify();
  } catch (const std::exception& error) {
    Report("A listener failed on " + std::string(what) + ": " + error.what());
  } catch (...) {
    Report("A listener failed on " + std::string(what) + ".");
  }
}

}  // namespace quelmo
