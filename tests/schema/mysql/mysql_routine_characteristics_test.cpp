/*
 * Checks that the texts naming a routine's data access and security are matched as whole words
 * without regard to case, with NoSQL and Definer as the answers for empty or unknown text.
 */
#include "schema/mysql/mysql_routine_characteristics.h"

#include <gtest/gtest.h>

namespace quelmo {
namespace {

TEST(MySQLRoutineCharacteristicsTest, ParsesTheServersTexts) {
  const std::pair<const char*, TXNR_SQLDataAccess> accesses[] = {
      {"NO SQL", TXNR_SQLDataAccess::NoSQL},
      {"CONTAINS SQL", TXNR_SQLDataAccess::ContainsSQL},
      {"reads sql data", TXNR_SQLDataAccess::ReadsSQLData},
      {"Modifies SQL Data", TXNR_SQLDataAccess::ModifiesSQLData},
      {"", TXNR_SQLDataAccess::NoSQL},
      {"READS SQL", TXNR_SQLDataAccess::NoSQL},
  };
  for (const auto& [text, access] : accesses) EXPECT_EQ(ParseSQLDataAccess(text), access) << text;
  // Only the bare word counts: the full clause "SQL SECURITY INVOKER" is not recognised and falls
  // back to Definer.
  const std::pair<const char*, TXNR_SQLSecurity> securities[] = {
      {"DEFINER", TXNR_SQLSecurity::Definer},
      {"invoker", TXNR_SQLSecurity::Invoker},
      {"", TXNR_SQLSecurity::Definer},
      {"SQL SECURITY INVOKER", TXNR_SQLSecurity::Definer},
  };
  for (const auto& [text, security] : securities)
    EXPECT_EQ(ParseSQLSecurity(text), security) << text;
}

TEST(MySQLRoutineCharacteristicsTest, EveryNameParsesBackToItsValue) {
  // The index is cast straight to the enum, so the name table must keep the order of the enum's
  // values, starting at 0.
  for (std::size_t i = 0; i < SQLDataAccessNames.size(); ++i) {
    EXPECT_EQ(ParseSQLDataAccess(SQLDataAccessNames[i]), static_cast<TXNR_SQLDataAccess>(i));
  }
  EXPECT_EQ(SQLSecurityClauses[static_cast<std::size_t>(TXNR_SQLSecurity::Invoker)],
            "SQL SECURITY INVOKER");
}

}  // namespace
}  // namespace quelmo
