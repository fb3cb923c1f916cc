// Names and how they are written into MySQL SQL, shared by the quoting tests with and without
// the server.
#pragma once

#include <string>

namespace quelmo::test {

struct QuotingCase {
  std::string name;
  std::string quoted;
};

inline const QuotingCase kQuotingCases[] = {
    {"orders", "orders"},
    {"Orders", "Orders"},
    {"_tmp", "_tmp"},
    {"select", "`select`"},
    {"current_date", "`current_date`"},
    {"t#x", "`t#x`"},  // bare, "#" would start a comment and leave table t
    {"#tmp", "`#tmp`"},
    {"@v", "`@v`"},
    {"t@x", "`t@x`"},
    {"my table", "`my table`"},
    {"a'b", "`a'b`"},
    {"a`b", "`a``b`"},
    {"\xC3\x9Cn\xC3\xAF", "`\xC3\x9Cn\xC3\xAF`"},  // Ünï
    {"2nd", "`2nd`"},
    {"1e3", "`1e3`"},  // bare, a number
    {"$x", "`$x`"},
    {"", "``"},
};

}  // namespace quelmo::test
