// Exceptions of listeners where they cannot be passed on.
#pragma once

#include <functional>
#include <string_view>

namespace quelmo {

// Receives one line about a contained exception. Installed by the application (or a test);
// without one the line goes to standard error.
using TXNR_ListenerErrorReporter = std::function<void(std::string_view line)>;
void XNR_SetListenerErrorReporter(TXNR_ListenerErrorReporter reporter);

// Runs `notify` and keeps any exception it throws from leaving: for notifications sent from
// destructors, where an exception would end the process. The exception is reported with
// `what` ("a statement being destroyed") in the line.
void XNR_NotifyContained(std::string_view what, const std::function<void()>& notify) noexcept;

}  // namespace quelmo
