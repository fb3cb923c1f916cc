/*
 * Asks the server, in one query, for the conditions the last statement left and builds one record
 * for each. The result sets are read into memory in turn until none is left, and the last of them,
 * the SHOW WARNINGS list, gives level, number and message. On MariaDB the first set holds a single
 * text of states and rows, merged into those records by position, so both must keep the same
 * order.
 */
#include "db/mysql/mysql_diagnostics.h"

#include <charconv>
#include <string_view>

#include "db/mysql/mysql_result.h"

namespace quelmo::mysql {

namespace {

// MariaDB from 10.7 has each condition's ROW_NUMBER.
constexpr unsigned long kRowNumberVersion = 100700;

// The block reads the area of the statement before it and leaves it as it was: its SQLSTATE and
// row ("SSSSSrow " for each condition) as one text, then SHOW WARNINGS lists the same conditions
// in the same order.
std::string DiagnosticsBlock(bool with_rows) {
  // CONCAT gives NULL as soon as one argument is NULL, so the IFNULLs keep one missing state from
  // wiping out the whole text. Without rows, r keeps its 0 and the item's form stays the same.
  return std::string("BEGIN NOT ATOMIC DECLARE n, i INT DEFAULT 0; DECLARE s CHAR(5); "
                     "DECLARE r BIGINT DEFAULT 0; DECLARE a LONGTEXT DEFAULT ''; "
                     "GET DIAGNOSTICS n = NUMBER; WHILE i < n DO SET i = i + 1; "
                     "GET DIAGNOSTICS CONDITION i s = RETURNED_SQLSTATE") +
         (with_rows ? ", r = ROW_NUMBER" : "") +
         "; SET a = CONCAT(a, IFNULL(s, 'HY000'), IFNULL(r, 0), ' '); END WHILE; SELECT a; "
         "SHOW WARNINGS; END";
}

// The state has a fixed width of five, so the row needs no separator: "0100012 " gives state 01000
// and row 12. Items beyond the last condition are ignored, and conditions without an item keep
// their defaults.
void TakeStates(std::string_view text, std::vector<TMySQLCondition>& conditions) {
  std::size_t index = 0;
  for (std::size_t at = 0; at < text.size() && index < conditions.size(); ++index) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(at, end - at);
    if (item.size() >= 5) {
      conditions[index].sql_state = std::string(item.substr(0, 5));
      std::from_chars(item.data() + 5, item.data() + item.size(), conditions[index].row);
    }
    at = end + 1;
  }
}

}  // namespace

std::optional<std::vector<TMySQLCondition>> ReadServerDiagnostics(MYSQL* handle, bool mariadb) {
  const std::string sql =
      mariadb ? DiagnosticsBlock(mysql_get_server_version(handle) >= kRowNumberVersion)
              : std::string("SHOW WARNINGS");
  if (mysql_real_query(handle, sql.data(), sql.size()) != 0) return std::nullopt;
  std::vector<TMySQLResultSet> results;
  int next = 0;
  do {
    MYSQL_RES* result = mysql_store_result(handle);
    if (result == nullptr) {
      // No result and no error means a statement that returns no rows; continue still evaluates
      // the loop condition, which moves on to the next result.
      if (mysql_errno(handle) != 0) return std::nullopt;
      continue;
    }
    try {
      results.push_back(ReadTextResult(result));
    } catch (...) {
      mysql_free_result(result);
      throw;
    }
    mysql_free_result(result);
  } while ((next = mysql_next_result(handle)) == 0);
  // mysql_next_result ends the loop with -1 when nothing is left and with a positive value on an
  // error, in which case the list may be incomplete.
  if (next > 0 || results.empty()) return std::nullopt;
  std::vector<TMySQLCondition> conditions;
  for (const TMySQLRow& row : results.back().rows) {
    TMySQLCondition& condition = conditions.emplace_back();
    condition.level = row.at(0).value_or("");
    const std::string number = row.at(1).value_or("0");
    std::from_chars(number.data(), number.data() + number.size(), condition.number);
    condition.message = row.at(2).value_or("");
  }
  // With a single set, that set is the warnings list itself and must not be parsed as states.
  if (mariadb && results.size() >= 2 && !results.front().rows.empty()) {
    TakeStates(results.front().rows.at(0).at(0).value_or(""), conditions);
  }
  return conditions;
}

}  // namespace quelmo::mysql
