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

// The SQLSTATE the server gives a condition number (SHOW WARNINGS lists none).
std::string MySQLConditionSqlState(unsigned number);

// Whether the server raises the error while it prepares a statement (names it cannot resolve,
// access it refuses), before anything is evaluated.
bool IsErrorBeforeEvaluation(unsigned number);

// The warnings and notes of the last statement (SHOW WARNINGS); the caller holds the client's
// mutex since that statement, so nothing ran in between.
std::vector<TDebugCondition> ReadMySQLWarnings(mysql::TMySQLClient& client);

// A server error becomes a condition of the routine (EDebuggerServerRuntimeError); a client
// error (a lost server) is raised as it is, so no handler sees it.
[[noreturn]] void RaiseAsRoutineCondition(const mysql::EMyError& error);

}  // namespace quelmo
