#include "db/mysql/mysql_plan.h"

#include <gtest/gtest.h>

namespace quelmo::mysql {
namespace {

TMySQLColumn Named(const char* name) {
  TMySQLColumn column;
  column.name = name;
  return column;
}

// The attributes come in their fixed order whatever the column order; NULL and missing columns
// give empty values; values are escaped as the program's XML files escape them.
TEST(MySQLPlan, PlanItemsAreTheLinesOfTheProgramsXmlDialect) {
  TMySQLResultSet explain;
  for (const char* name : {"Extra", "id", "select_type", "table", "type", "possible_keys", "key",
                           "key_len", "ref", "rows"}) {
    explain.columns.push_back(Named(name));
  }
  explain.rows.push_back({"Using where; \"a\" < b & c", "1", "SIMPLE", "t", "ALL", std::nullopt,
                          std::nullopt, std::nullopt, std::nullopt, "3"});
  explain.rows.push_back(
      {std::nullopt, "2", "DERIVED", "u\r\nv", "ref", "PRIMARY", "PRIMARY", "4", "const", "1"});
  EXPECT_EQ(PlanItemsXml(explain),
            "<PLAN_ITEMS>\r\n"
            "    <PLAN_ITEM ID=\"1\" TABLE=\"t\" SELECT_TYPE=\"SIMPLE\" TYPE=\"ALL\" "
            "POSSIBLE_KEYS=\"\" KEY=\"\" KEY_LEN=\"\" REF=\"\" ROWS=\"3\" "
            "EXTRA=\"Using where; &quot;a&quot; &lt; b &amp; c\">\r\n"
            "    </PLAN_ITEM>\r\n"
            "    <PLAN_ITEM ID=\"2\" TABLE=\"u&#013;&#010;v\" SELECT_TYPE=\"DERIVED\" TYPE=\"ref\" "
            "POSSIBLE_KEYS=\"PRIMARY\" KEY=\"PRIMARY\" KEY_LEN=\"4\" REF=\"const\" ROWS=\"1\" "
            "EXTRA=\"\">\r\n"
            "    </PLAN_ITEM>\r\n"
            "</PLAN_ITEMS>\r\n");
  EXPECT_EQ(PlanItemsXml({}), "<PLAN_ITEMS>\r\n</PLAN_ITEMS>\r\n");
}

}  // namespace
}  // namespace quelmo::mysql
