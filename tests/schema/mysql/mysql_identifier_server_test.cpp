// Quoted names reach the server as those names: each table answers for its own column, also
// where a bare name would be cut short by "#" or read as another table.

#include <gtest/gtest.h>

#include <string>

#include "db/mysql/mysql_test_support.h"
#include "foundation/qualified_name.h"
#include "foundation/shipped_keywords.h"
#include "mysql_identifier_cases.h"
#include "schema/mysql/mysql_identifier.h"

namespace quelmo {
namespace {

class MySQLIdentifierServerTest : public test::MySQLClientTest {
 protected:
  void TearDown() override {
    if (client_) client_->Query("DROP DATABASE IF EXISTS " + QuoteMySQLIdentifier(kSchema));
    MySQLClientTest::TearDown();
  }

  // A schema name that itself needs quoting.
  static constexpr const char* kSchema = "qt quoting#schema";
  test::ShippedKeywordFolder shipped_;
};

TEST_F(MySQLIdentifierServerTest, EachQuotedNameShowsItsOwnTable) {
  const std::string schema = QuoteMySQLIdentifier(kSchema);
  client_->Query("DROP DATABASE IF EXISTS " + schema);
  client_->Query("CREATE DATABASE " + schema + " CHARACTER SET utf8mb4");
  // What a name cut at "#" would show instead, in either schema.
  for (const std::string& in : {schema + ".", std::string()}) {
    client_->Query("CREATE TABLE " + in + "t (not_t_x INT)");
  }
  int index = 0;
  for (const test::QuotingCase& c : test::kQuotingCases) {
    if (c.name.empty()) continue;  // no table can have an empty name
    const std::string column = "own_" + std::to_string(++index);
    // Created under a name that is always quoted, so only the SHOW below depends on the rules.
    client_->Query("CREATE TABLE " + schema + "." + QuoteIdentifierAlways(c.name) + " (" + column +
                   " INT)");
    try {
      EXPECT_EQ(
          QueryCell("SHOW FULL COLUMNS FROM " + QuoteMySQLIdentifier(c.name) + " FROM " + schema),
          column)
          << "name: " << c.name;
    } catch (const std::exception& error) {
      ADD_FAILURE() << "name: " << c.name << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace quelmo
