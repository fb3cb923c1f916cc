// Cancelling the statement a session is running, from a second connection of its own.
#pragma once

#include <cstdint>
#include <functional>

namespace quelmo::mysql {

class TMySQLClient;

// Opens a short-lived connection with the client's options and kills the statement the client
// runs when it is called (or `only`, where that is not 0) while it still runs; the client starts
// no new statement until the kill has answered, so a later one cannot be hit, not even one that
// started while the kill's connection opened (a kill that reaches the session between two
// statements is dropped by the server). Does not touch the client's handle or mutex. Answers
// whether the kill was sent.
bool CancelRunningStatement(const TMySQLClient& client, std::uint64_t only = 0);

// Called once the kill's connection is open, just before the kill (tests: what runs meanwhile).
void SetKillConnectedHookForTesting(std::function<void()> hook);

}  // namespace quelmo::mysql
