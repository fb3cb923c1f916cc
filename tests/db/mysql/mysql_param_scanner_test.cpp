#include "db/mysql/mysql_param_scanner.h"

#include <gtest/gtest.h>

namespace quelmo::mysql {
namespace {

struct ScannerCase {
  const char* sql;
  const char* expected_sql;
  std::vector<std::string> names;
  std::vector<size_t> placeholder_params;
  bool backslash_escapes = true;
};

TEST(MySQLParamScanner, TableOfCases) {
  const ScannerCase cases[] = {
      {"SELECT 1", "SELECT 1", {}, {}},
      {"SELECT :a, :b", "SELECT ?, ?", {"a", "b"}, {0, 1}},
      // A repeated name is one parameter used at several places, found without regard to case.
      {"SELECT :x + :X + :y + :x", "SELECT ? + ? + ? + ?", {"x", "y"}, {0, 0, 1, 0}},
      {"WHERE a=:p1 AND b=:p_2$", "WHERE a=? AND b=?", {"p1", "p_2$"}, {0, 1}},
      {"SELECT ':a', \":b\", `:c` FROM t", "SELECT ':a', \":b\", `:c` FROM t", {}, {}},
      // Escaped and doubled quotes do not end the literal.
      {"SELECT 'it\\'s :a', 'x'':b', :c", "SELECT 'it\\'s :a', 'x'':b', ?", {"c"}, {0}},
      // Without backslash escapes, 'C:\' ends at its quote and :d is a parameter.
      {"SELECT 'C:\\', :d", "SELECT 'C:\\', ?", {"d"}, {0}, false},
      {"SELECT @v := :a", "SELECT @v := ?", {"a"}, {0}},
      {"SELECT @v:=1", "SELECT @v:=1", {}, {}},
      {"SELECT 1 -- :a\n, :b", "SELECT 1 -- :a\n, ?", {"b"}, {0}},
      {"SELECT 1 --:a", "SELECT 1 --?", {"a"}, {0}},  // "--" without a blank is no comment
      {"SELECT 1 # :a\r\n, :b", "SELECT 1 # :a\r\n, ?", {"b"}, {0}},
      {"SELECT /* :a */ :b /* :c", "SELECT /* :a */ ? /* :c", {"b"}, {0}},
      {"SELECT ?, :a, ?", "SELECT ?, ?, ?", {"", "a", ""}, {0, 1, 2}},
      {"SELECT a: b, 'x' :", "SELECT a: b, 'x' :", {}, {}},
      {"SELECT :na\xC3\xAFve", "SELECT ?", {"na\xC3\xAFve"}, {0}},
      {"SELECT 'unclosed :a", "SELECT 'unclosed :a", {}, {}},
      // A label written against its keyword is no parameter; one after a blank or "(" is.
      {"l1:LOOP LEAVE l1; END LOOP", "l1:LOOP LEAVE l1; END LOOP", {}, {}},
      {"`my label`:WHILE x DO", "`my label`:WHILE x DO", {}, {}},
      {"SELECT x :p, (:q)", "SELECT x ?, (?)", {"p", "q"}, {0, 1}},
  };
  for (const ScannerCase& c : cases) {
    SCOPED_TRACE(c.sql);
    const TMySQLParsedSQL parsed = ScanNamedParameters(c.sql, c.backslash_escapes);
    EXPECT_EQ(parsed.sql, c.expected_sql);
    EXPECT_EQ(parsed.names, c.names);
    EXPECT_EQ(parsed.placeholder_params, c.placeholder_params);
    for (size_t offset : parsed.placeholder_offsets) EXPECT_EQ(parsed.sql.at(offset), '?');
  }
}

TEST(MySQLParamScanner, SubstitutesLiteralsAtEveryPlaceholder) {
  const TMySQLParsedSQL parsed = ScanNamedParameters("SELECT :a, '?', :b, :a");
  EXPECT_EQ(SubstituteLiterals(parsed, {"'x?'", "NULL"}), "SELECT 'x?', '?', NULL, 'x?'");
}

}  // namespace
}  // namespace quelmo::mysql
