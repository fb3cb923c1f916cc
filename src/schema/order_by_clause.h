#pragma once

#include <string>

namespace quelmo {

class IInterface;

// The ORDER BY text for a table's primary key: "order by", a line feed, a carriage return and
// two blanks, then the key's columns by their quoted names, in key order, joined by ", ",
// each followed by " DESC" when `descending` is set. Empty for anything that is not a table
// or has no primary key.
std::string GetOrderByClause(IInterface* object, bool descending);

}  // namespace quelmo
