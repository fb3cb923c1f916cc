// A connection found lost by a thread of its own (the keep-alive ping), outside any statement
// that could report it.
#pragma once

#include <functional>
#include <string_view>

namespace quelmo {

class TXNR_Connection;

// Called on the finding thread: it only hands the news on (the application posts it to its GUI
// thread). Installed by the application (or a test); without one nothing is reported. Setting
// another returns only once a call of the one before has ended.
using TXNR_LostConnectionReporter =
    std::function<void(TXNR_Connection* connection, std::string_view error)>;
void XNR_SetLostConnectionReporter(TXNR_LostConnectionReporter reporter);

void XNR_ReportLostConnection(TXNR_Connection* connection, std::string_view error) noexcept;

}  // namespace quelmo
