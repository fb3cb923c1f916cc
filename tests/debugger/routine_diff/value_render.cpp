/*
 * Has the server convert values by storing them as one row of a temporary table and reading that
 * row back. The table lives only within one call and its name is fixed, so calls on one session
 * must follow one another.
 */
#include "value_render.h"

#include "db/mysql/mysql_literal_writer.h"
#include "db/mysql/mysql_result.h"
#include "schema/mysql/mysql_sql_mode.h"

namespace quelmo::test {

std::vector<TDiffValue> RenderInDeclaredTypes(mysql::TMySQLClient& client,
                                              const std::vector<std::string>& types,
                                              const std::vector<std::string>& expressions,
                                              const std::string& sql_mode) {
  if (types.empty()) return {};
  std::string columns;
  std::string values;
  for (std::size_t i = 0; i < types.size(); ++i) {
    columns += (i ? ", v" : "v") + std::to_string(i) + " " + types[i];
    values += (i ? ", " : "") + expressions.at(i);
  }
  client.Query("CREATE TEMPORARY TABLE quelmo_diff_render (" + columns + ")");
  try {
    // On MariaDB the mode holds for this INSERT alone, so the session's own sql_mode is not
    // touched.
    const std::string in_mode =
        client.IsMariaDB()
            ? "SET STATEMENT sql_mode = " + mysql::TMySQLLiteralWriter(client).Text(SettableSqlMode(sql_mode)) + " FOR "
            : std::string();
    client.Query(in_mode + "INSERT INTO quelmo_diff_render VALUES (" + values + ")");
    const auto outcome = client.Query("SELECT * FROM quelmo_diff_render");
    client.Query("DROP TEMPORARY TABLE quelmo_diff_render");
    return DiffResultSetOf(outcome.results.at(0)).Rows.at(0);
  } catch (...) {
    // The failure may come before or after the drop above; IF EXISTS keeps this cleanup from
    // failing over a table already gone.
    client.Query("DROP TEMPORARY TABLE IF EXISTS quelmo_diff_render");
    throw;
  }
}

}  // namespace quelmo::test
