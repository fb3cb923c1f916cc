// Values as the server renders them in a declared type.
#pragma once

#include <string>
#include <vector>

#include "db/mysql/mysql_client.h"
#include "diff_outcome.h"

namespace quelmo::test {

// Each expression (a user variable, a literal) stored into a column of its declared type, in a
// temporary table of the client's session, and read back: how the server shows a value of that
// type, whichever way it travelled (a user variable keeps a FLOAT as a DOUBLE). `types` and
// `expressions` pair up by position. The values are stored under the routine's `sql_mode`, in
// which they were valid (a routine of ALLOW_INVALID_DATES hands back 2020-02-31).
std::vector<TDiffValue> RenderInDeclaredTypes(mysql::TMySQLClient& client,
                                              const std::vector<std::string>& types,
                                              const std::vector<std::string>& expressions,
                                              const std::string& sql_mode);

}  // namespace quelmo::test
