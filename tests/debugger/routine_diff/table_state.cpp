/*
 * Fingerprints the base tables of one schema so that two moments can be compared, and resets
 * auto-increment counters that moved in between. The constructor fixes the list of tables and
 * columns, and the later calls work from that list, so a column added afterwards is not hashed.
 * The client is passed to each call, which lets different connections be measured with one list.
 * Counters have to be read before the work whose effect is to be undone.
 */
#include "table_state.h"

#include <algorithm>
#include <stdexcept>

#include "db/mysql/mysql_literal_writer.h"
#include "schema/mysql/mysql_identifier.h"

namespace quelmo::test {

namespace {

std::string Qualified(const std::string& schema, const std::string& table) {
  return QuoteMySQLIdentifier(schema) + "." + QuoteMySQLIdentifier(table);
}

}  // namespace

TTableState::TTableState(mysql::TMySQLClient& client, const std::string& schema,
                         const std::vector<std::string>& names)
    : schema_(schema) {
  const mysql::TMySQLLiteralWriter writer(client);
  // BINARY: schema and table names compare exactly (db and DB are two schemas).
  const auto outcome = client.Query(
      "SELECT c.TABLE_NAME, c.COLUMN_NAME FROM information_schema.COLUMNS c JOIN "
      "information_schema.TABLES t ON t.TABLE_SCHEMA = c.TABLE_SCHEMA AND t.TABLE_NAME = "
      "c.TABLE_NAME WHERE t.TABLE_TYPE = 'BASE TABLE' AND c.TABLE_SCHEMA = " +
      writer.Text(schema) + " AND BINARY c.TABLE_SCHEMA = " + writer.Text(schema) +
      " ORDER BY c.TABLE_NAME, c.ORDINAL_POSITION");
  for (const auto& row : outcome.results.at(0).rows) {
    const std::string table = row.at(0).value_or("");
    // An empty list of names means every base table of the schema.
    if (!names.empty() && std::find(names.begin(), names.end(), table) == names.end()) continue;
    // Rows arrive sorted by table, so a new name starts a new entry and the columns that follow
    // belong to the last one.
    if (tables_.empty() || tables_.back().Name != table) tables_.push_back({table, {}});
    tables_.back().Columns.push_back(row.at(1).value_or(""));
  }
  // A misspelt name, or that of a view, raises here instead of being silently left unwatched.
  for (const std::string& name : names) {
    if (std::none_of(tables_.begin(), tables_.end(),
                     [&](const TWatchedTable& table) { return table.Name == name; })) {
      throw std::runtime_error("The schema " + schema + " has no table " + name + ".");
    }
  }
}

std::map<std::string, std::string> TTableState::Checksums(mysql::TMySQLClient& client) const {
  std::map<std::string, std::string> sums;
  // Without tables the statement built below would be empty text.
  if (tables_.empty()) return sums;
  const mysql::TMySQLLiteralWriter writer(client);
  // A sum of row hashes: independent of the order, and a repeated row counts twice. Each value
  // goes in as the hex of its bytes, NULL as a mark no hex text can be.
  std::string sql;
  for (const TWatchedTable& table : tables_) {
    std::string row = "CONCAT_WS('|'";
    for (const std::string& column : table.Columns) {
      // CONCAT_WS skips NULL arguments, so without COALESCE the rows (NULL, 'a') and ('a', NULL)
      // would both give 61. With it they give N|61 and 61|N.
      row += ", COALESCE(HEX(CAST(" + QuoteMySQLIdentifier(column) + " AS BINARY)), 'N')";
    }
    row += ")";
    if (!sql.empty()) sql += " UNION ALL ";
    // SUM over no rows is NULL, so IFNULL lets an empty table come out as 0:0.
    sql += "SELECT " + writer.Text(table.Name) + ", COUNT(*), IFNULL(SUM(CRC32(" + row +
           ")), 0) FROM " + Qualified(schema_, table.Name);
  }
  const auto outcome = client.Query(sql);
  for (const auto& row : outcome.results.at(0).rows) {
    sums[row.at(0).value_or("")] = row.at(1).value_or("") + ":" + row.at(2).value_or("");
  }
  return sums;
}

std::map<std::string, std::uint64_t> TTableState::AutoIncrements(
    mysql::TMySQLClient& client) const {
  std::map<std::string, std::uint64_t> counters;
  const mysql::TMySQLLiteralWriter writer(client);
  const auto outcome = client.Query(
      "SELECT TABLE_NAME, AUTO_INCREMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA = " +
      writer.Text(schema_) + " AND BINARY TABLE_SCHEMA = " + writer.Text(schema_) +
      " AND AUTO_INCREMENT IS NOT NULL");
  for (const auto& row : outcome.results.at(0).rows) {
    const std::string table = row.at(0).value_or("");
    if (std::any_of(tables_.begin(), tables_.end(),
                    [&](const TWatchedTable& watched) { return watched.Name == table; })) {
      counters[table] = std::stoull(row.at(1).value_or("0"));
    }
  }
  return counters;
}

// InnoDB does not take counters back on a rollback, hence this separate step. ALTER TABLE commits
// implicitly, so call it only once the transaction on this client has been rolled back.
void TTableState::PutBackAutoIncrements(
    mysql::TMySQLClient& client, const std::map<std::string, std::uint64_t>& counters) const {
  for (const auto& [table, now] : AutoIncrements(client)) {
    const auto before = counters.find(table);
    // Skipping unchanged counters avoids a needless ALTER TABLE. With 5 before and 8 now, the
    // counter is set to 5, though InnoDB will not go below the highest value still stored plus
    // one.
    if (before == counters.end() || before->second == now) continue;
    client.Query("ALTER TABLE " + Qualified(schema_, table) +
                 " AUTO_INCREMENT = " + std::to_string(before->second));
  }
}

}  // namespace quelmo::test
