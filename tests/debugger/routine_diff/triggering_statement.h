// The statement a trigger run follows, read into the pieces its rows come from. Only the forms
// whose rows can be known before the statement runs are read:
//   INSERT [IGNORE] [INTO] t [(col, ...)] VALUES (expr, ...)[, (expr, ...)]...
//       [ON DUPLICATE KEY UPDATE ...]
//   INSERT [IGNORE] [INTO] t SET col = expr, ... [ON DUPLICATE KEY UPDATE ...]
//   UPDATE t SET col = expr, ... [WHERE ...] [ORDER BY ...] [LIMIT ...]
//   DELETE FROM t [WHERE ...] [ORDER BY ...] [LIMIT ...]
// Expressions and the tail keep their text as written.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "schema/schema_types.h"

namespace quelmo::test {

// The trigger run cannot follow the statement: which rows it touches, or what they become,
// is not known before it runs. Reported as such, never as a difference.
class ECannotFollow : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TTriggeringStatement {
  TXNR_TriggerEvent Event = kTriggerInsert;
  std::string Schema;  // when the table is written with its schema
  std::string Table;
  // INSERT: the column list (empty: every column in table order) and each row's expressions;
  // the word DEFAULT stands as it is.
  std::vector<std::string> Columns;
  std::vector<std::vector<std::string>> Rows;
  // INSERT IGNORE; the assignments of ON DUPLICATE KEY UPDATE as written (empty: none). The
  // server decides for each row whether it is inserted.
  bool Ignore = false;
  std::string OnDuplicate;
  // UPDATE: the assignments in order (the column without a table name).
  std::vector<std::pair<std::string, std::string>> Assignments;
  // UPDATE, DELETE: WHERE, ORDER BY and LIMIT as written (may be empty).
  std::string Tail;
};

// Raises ECannotFollow for any other statement, with what stands in the way.
TTriggeringStatement ReadTriggeringStatement(const std::string& sql);

// The names an expression mentions (words and quoted names, without their quotes), for telling
// whether it reads a column.
std::vector<std::string> NamesIn(const std::string& expression);

}  // namespace quelmo::test
