// The routine characteristics as the server reports them (information_schema.ROUTINES) turned
// into the routine interface's values, and back into the clauses of a routine's DDL.
#pragma once

#include <array>
#include <string_view>

#include "schema/schema_types.h"

namespace quelmo {

// "CONTAINS SQL", "READS SQL DATA", "MODIFIES SQL DATA" in any case; any other text, "NO SQL"
// among them, is NoSQL.
TXNR_SQLDataAccess ParseSQLDataAccess(std::string_view text);
// "DEFINER" or "INVOKER" in any case; any other text is Definer, the server's default.
TXNR_SQLSecurity ParseSQLSecurity(std::string_view text);

// Indexed by TXNR_SQLDataAccess.
inline constexpr std::array<std::string_view, 4> SQLDataAccessNames = {
    "NO SQL", "CONTAINS SQL", "READS SQL DATA", "MODIFIES SQL DATA"};
// Indexed by TXNR_SQLSecurity; an unspecified security is written as the default, DEFINER.
inline constexpr std::array<std::string_view, 3> SQLSecurityClauses = {
    "SQL SECURITY DEFINER", "SQL SECURITY DEFINER", "SQL SECURITY INVOKER"};

}  // namespace quelmo
