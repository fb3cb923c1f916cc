// The conditions a statement leaves on a MySQL connection, as the routine's handlers see them.
#pragma once

#include <string>
#include <vector>

#include "debugger/debug_records.h"

namespace quelmo {

namespace mysql {
class EMyError;
class TMySQLClient;
}  // namespace mysql

// The SQLSTATE the server gives a condition number, where the server cannot be asked for it.
std::string MySQLConditionSqlState(unsigned number);

// Whether the server raises the error while it prepares a statement (names it cannot resolve,
// access it refuses), before anything is evaluated.
bool IsErrorBeforeEvaluation(unsigned number);

// The warnings and notes of the last statement as the server keeps them: level, number and
// text, and on MariaDB each one's own SQLSTATE and row; the caller holds the client's mutex
// since that statement, so nothing ran in between.
std::vector<TDebugCondition> ReadMySQLWarnings(mysql::TMySQLClient& client);

// The conditions a statement that failed with `error` raised before it, in the server's order
// (what SHOW WARNINGS lists before the error's entry; what follows it, the notes of where the
// error left a routine, is not the statement's own). Empty where no server can be asked: a lost
// connection, a cancelled statement, or a read that fails (the error stays the one to raise).
// The caller holds the client's mutex since that statement.
std::vector<TDebugCondition> ReadConditionsBeforeError(mysql::TMySQLClient& client,
                                                       const mysql::EMyError& error);

// The warning the server gives where it reads SELECT ... FROM ... INTO (a set operation's only
// form): natively when the routine is created, never when it runs.
bool IsDeprecatedIntoPlacement(const TDebugCondition& condition);

// The server's error for a statement cancelled by KILL QUERY.
inline constexpr unsigned kQueryInterrupted = 1317;

// A server error becomes a condition of the routine (EDebuggerServerRuntimeError); a client
// error (a lost server) and a cancelled statement are raised as they are, so no handler sees
// them: the debugger ends the execution.
[[noreturn]] void RaiseAsRoutineCondition(const mysql::EMyError& error);

}  // namespace quelmo
