// Cancelling the statement a session is running, from a second connection of its own.
#pragma once

namespace quelmo::mysql {

class TMySQLClient;

// Opens a short-lived connection with the client's options and kills the statement the client's
// session runs: on MariaDB by its query id read from PROCESSLIST, so a statement that starts
// after the read cannot be hit (a finished query id is simply not found); on MySQL, which has no
// query ids, the session's current statement. Does not touch the client's handle or mutex. A
// session that is not connected, or runs nothing, is left alone.
void CancelRunningStatement(const TMySQLClient& client);

}  // namespace quelmo::mysql
