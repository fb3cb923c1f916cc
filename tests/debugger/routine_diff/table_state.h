// The tables a comparison watches: an order-independent checksum of each, and their
// AUTO_INCREMENT counters, which a rollback does not put back.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/mysql/mysql_client.h"

namespace quelmo::test {

struct TWatchedTable {
  std::string Name;
  std::vector<std::string> Columns;
};

class TTableState {
 public:
  // The schema's base tables, or those of the names (a name that is not a table raises
  // std::runtime_error). One statement.
  TTableState(mysql::TMySQLClient& client, const std::string& schema,
              const std::vector<std::string>& names);

  const std::vector<TWatchedTable>& Tables() const { return tables_; }
  // Per table "rows:sum" as the client sees it (its own uncommitted changes included); one
  // statement for all tables.
  std::map<std::string, std::string> Checksums(mysql::TMySQLClient& client) const;
  // The counters as they stand now.
  std::map<std::string, std::uint64_t> AutoIncrements(mysql::TMySQLClient& client) const;
  // Sets each counter that moved back to what `counters` holds; outside any transaction, so
  // `client` must be the driver's own connection.
  void PutBackAutoIncrements(mysql::TMySQLClient& client,
                             const std::map<std::string, std::uint64_t>& counters) const;

 private:
  std::string schema_;
  std::vector<TWatchedTable> tables_;
};

}  // namespace quelmo::test
