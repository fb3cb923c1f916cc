// The key the row browser pages by: a table's primary key, or else a unique key of NOT NULL
// columns, of types whose values come back as text the server reads as the same value (no
// floating point, ENUM, SET, BIT or TIMESTAMP, no prefix or PAD-less CHAR parts), and the
// statement of a page read by it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quelmo {

class TXNR_Connection;

inline constexpr int kBrowsePageRows = 500;

// The table a browse reads, for paging by its key; no name: no key is looked for.
struct TBrowsedTable {
  std::string Schema;  // empty: the connection's database
  std::string Name;
};

// A key to page by.
struct TBrowseKey {
  std::string Table;                 // qualified and quoted
  std::vector<std::string> Names;    // the key's columns, in its order
  std::vector<std::string> Columns;  // the same, quoted
};

// The table's key to page by, read on `connection` with SHOW KEYS and SHOW FULL COLUMNS;
// none when it has no such key (or the server does not tell).
std::optional<TBrowseKey> FindBrowseKey(TXNR_Connection& connection, const TBrowsedTable& table);

// The statement of a page read by key: at most `limit` rows of the table in key order, after
// the row whose key `after` holds (its values as literals; at or after it when `inclusive`),
// from the first row when `after` is empty. The key is compared column by column, as
// `a > x OR (a = x AND b > y)`, which the server reads as a range of the key (a row comparison
// `(a, b) > (x, y)` it reads from the key's start).
std::string KeyedPageSQL(const TBrowseKey& key, const std::vector<std::string>& after,
                         bool inclusive, int limit);

}  // namespace quelmo
