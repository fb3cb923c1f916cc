// The schema search over routine texts read from the private server: each text is read under
// the sql_mode stored with it, so a backslash or a "#" inside a literal is what it is to the
// server.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "db/mysql/mysql_client.h"
#include "mysql_schema_fixture.h"
#include "schema/db_search.h"
#include "schema/schema_search_results.h"

namespace quelmo {
namespace {

using MySQLDBSearchServerTest = test::MySQLOwnDatabaseTest;

TEST_F(MySQLDBSearchServerTest, WholeWordsOutsideCommentsFollowEachRoutinesMode) {
  const struct {
    const char* sql_mode;
    const char* create;
  } routines[] = {
      // An escaped quote: the literal goes on, "#" stays inside it and needle is code.
      {"", "CREATE PROCEDURE escapes() SELECT 'a\\'b # x', 1 AS needle"},
      // No escapes: the literal ends at the backslash and "#" starts a comment.
      {"NO_BACKSLASH_ESCAPES", "CREATE PROCEDURE plain() SELECT 'c:\\' # needle\n, 2"},
      // ANSI quotes: a double-quoted name ends at the quote after the backslash.
      {"ANSI_QUOTES", "CREATE PROCEDURE ansi() SELECT 1 AS \"a\\\" # x\", 2 AS needle"},
      {"", "CREATE PROCEDURE commented() SELECT 1 # needle"},
  };
  for (const auto& routine : routines) {
    client_->Query(std::string("SET SESSION sql_mode = '") + routine.sql_mode + "'");
    client_->Query(routine.create);
  }
  auto schema = Open(database_);
  const auto results = schema->Schema().Search("needle", kSearchWholeWords | kSearchSkipSQLComments,
                                               ObjectTypeBit(TXNR_ObjectType::Procedure));
  std::set<std::string> found;
  for (int i = 0; i < results->Count(); ++i) {
    if ((*results)[i].kind == TXNR_SearchHitKind::Source) {
      found.insert((*results)[i].object->GetName());
    }
  }
  EXPECT_EQ(found, (std::set<std::string>{"escapes"}));
}

}  // namespace
}  // namespace quelmo
