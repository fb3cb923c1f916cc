// The execution plan text of a MySQL SELECT.
#pragma once

#include <string>

#include "db/mysql/mysql_result.h"

namespace quelmo::mysql {

// EXPLAIN rows as the lines of a PLAN_ITEMS element (no declaration line), each row a
// PLAN_ITEM with ID, TABLE, SELECT_TYPE, TYPE, POSSIBLE_KEYS, KEY, KEY_LEN, REF, ROWS and
// EXTRA taken from the columns of those names (any case); NULL gives an empty value.
std::string PlanItemsXml(const TMySQLResultSet& explain);

}  // namespace quelmo::mysql
