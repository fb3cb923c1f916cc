/*
 * Matches server words to enum values without regard to case, with a fixed fallback instead of an
 * error.
 */
#include "schema/mysql/mysql_routine_characteristics.h"

#include "foundation/ascii_text.h"

namespace quelmo {

TXNR_SQLDataAccess ParseSQLDataAccess(std::string_view text) {
  // NoSQL is not tried here, because the return after the loop already covers it.
  for (auto access : {TXNR_SQLDataAccess::ContainsSQL, TXNR_SQLDataAccess::ReadsSQLData,
                      TXNR_SQLDataAccess::ModifiesSQLData}) {
    if (SameTextAscii(text, SQLDataAccessNames[static_cast<std::size_t>(access)])) return access;
  }
  return TXNR_SQLDataAccess::NoSQL;
}

TXNR_SQLSecurity ParseSQLSecurity(std::string_view text) {
  return SameTextAscii(text, "INVOKER") ? TXNR_SQLSecurity::Invoker : TXNR_SQLSecurity::Definer;
}

}  // namespace quelmo
