// The server's diagnostics area as the last statement left it, read without changing it.
#pragma once

#include <mysql.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quelmo::mysql {

// One condition of the area: what SHOW WARNINGS lists, with the SQLSTATE and row the server's
// GET DIAGNOSTICS gives (empty and 0 where the server cannot be asked for them).
struct TMySQLCondition {
  std::string level;  // "Error", "Warning" or "Note"
  unsigned number = 0;
  std::string sql_state;
  std::string message;
  std::int64_t row = 0;
};

// The area of the last statement on `handle`, in order, in one round trip: on MariaDB an
// anonymous block reads each condition's SQLSTATE (and from 10.7 its row) with GET DIAGNOSTICS,
// then SHOW WARNINGS; elsewhere SHOW WARNINGS alone. Empty when the server cannot be asked; the
// handle then holds the reason. The caller holds the handle's mutex.
std::optional<std::vector<TMySQLCondition>> ReadServerDiagnostics(MYSQL* handle, bool mariadb);

}  // namespace quelmo::mysql
