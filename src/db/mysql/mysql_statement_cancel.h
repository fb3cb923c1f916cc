// Cancelling the statement a session is running, from a second connection of its own.
#pragma once

#include <cstdint>

namespace quelmo::mysql {

class TMySQLClient;

// Opens a short-lived connection with the client's options and kills the session's current
// statement while the client marks one as running (and it is `only`, where that is not 0); the
// client starts no new statement until the kill has answered, so a later one cannot be hit (a
// kill that reaches the session between two statements is dropped by the server). Does not
// touch the client's handle or mutex. Answers whether the kill was sent.
bool CancelRunningStatement(const TMySQLClient& client, std::uint64_t only = 0);

}  // namespace quelmo::mysql
