// Which statement texts may run a stored function: the Last Statement panel explains only the
// others, since EXPLAIN runs a DETERMINISTIC function with constant arguments.
#include <gtest/gtest.h>

#include "debugger/mysql/parser/stored_function_calls.h"

namespace quelmo {
namespace {

TEST(StoredFunctionCallsTest, NamesBeforeAParenthesis) {
  const struct {
    const char* sql;
    bool calls;
  } cases[] = {
      {"UPDATE t SET v = f(1) WHERE id = 2", true},
      {"SELECT * FROM t WHERE id = db.f()", true},
      {"SELECT * FROM t WHERE id = `db`.`f`()", true},
      {"SELECT `my func`(1)", true},
      {"INSERT INTO t (a, b) VALUES (f(1), 2)", true},
      {"SELECT * FROM t WHERE id IN (SELECT g(x) FROM u)", true},
      {"INSERT INTO t (a, b) VALUES (1, 2)", false},
      {"INSERT INTO db.t (a) SELECT MAX(id) FROM u", false},
      {"INSERT t (a) VALUE (CONCAT('a', 'b'))", false},
      {"UPDATE t SET v = IFNULL(v, 0) + ABS(-1) WHERE (id = 1 OR id IN (2, 3))", false},
      {"SELECT COUNT(*) FROM t JOIN u USING (id) WHERE NOT (a AND b)", false},
      {"WITH c (n) AS (SELECT 1) SELECT n FROM c", false},
      {"DELETE FROM t WHERE v LIKE CONCAT('%', 'x') AND EXISTS (SELECT 1 FROM DUAL)", false},
      {"SELECT 'f(1)', @f, /* g(2) */ 1", false},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(MayCallStoredFunction(entry.sql), entry.calls) << entry.sql;
  }
}

}  // namespace
}  // namespace quelmo
