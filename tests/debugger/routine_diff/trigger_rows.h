// What a trigger run needs of the trigger's table, and the rows a statement hands the trigger,
// read before the statement runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/mysql/mysql_client.h"
#include "db/sql_value.h"
#include "triggering_statement.h"

namespace quelmo::test {

struct TTriggerTable {
  struct TColumn {
    std::string Name;
    bool Generated = false;
    // The default as information_schema writes it (an expression); none: no default.
    std::optional<std::string> Default;
  };
  std::string Schema;
  std::string Name;
  std::vector<TColumn> Columns;  // in table order
  // The table's triggers the statement fires, in the order the server fires them (the BEFORE
  // ones, then the AFTER ones, each in their action order), the run's own among them.
  std::vector<std::string> Firing;

  std::string QualifiedName() const;
  const TColumn* FindColumn(const std::string& name) const;
};

// The hidden column of the table's copy that tells its rows apart, a table without a key too:
// each row's number in the order the table hands its rows out.
inline constexpr const char* kRowNumberColumn = "quelmo_diff_row";

// The table's columns and triggers. Raises ECannotFollow when the server would do more for the
// statement than its triggers and the row change: with ON DUPLICATE KEY UPDATE a trigger for
// an update, or a foreign key that ties the table to another.
TTriggerTable ReadTriggerTable(mysql::TMySQLClient& client, const std::string& schema,
                               const std::string& table, const std::string& trigger,
                               const TTriggeringStatement& statement);

using TColumnValues = std::vector<std::pair<std::string, TSqlValue>>;

// One row the statement touches: OLD as it stands (UPDATE, DELETE), and what NEW is given in
// order (INSERT: the columns' defaults, then the row's values; UPDATE: the assignments).
struct TTriggerRow {
  TColumnValues Old;
  TColumnValues Given;
  std::uint64_t Number = 0;  // UPDATE, DELETE: the row's in kRowNumberColumn
};

// The rows, evaluated by the server in the session the statement would run in, where the
// table's copy with its row numbers stands in for the table. Raises
// ECannotFollow when a value cannot be known before the statement runs (it reads a column, or
// an UPDATE assignment reads a column assigned before it).
std::vector<TTriggerRow> ReadTriggerRows(mysql::TMySQLClient& client, const TTriggerTable& table,
                                         const TTriggeringStatement& statement);

}  // namespace quelmo::test
