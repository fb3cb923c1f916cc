#include "db/savepoint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelmo {
namespace {

// Every scope has a name of its own, nested calls one per depth, and the three statements are
// written alike whoever sends them.
TEST(SavepointTest, EachScopeAndDepthSendsItsOwnName) {
  struct TCase {
    TSavepointScope scope;
    int depth;
    const char* name;
  };
  const TCase cases[] = {
      {TSavepointScope::Routine, 0, "quelmo_routine"},
      {TSavepointScope::Call, 0, "quelmo_call"},
      {TSavepointScope::Call, 2, "quelmo_call_2"},
      {TSavepointScope::Evaluation, 0, "quelmo_evaluation"},
      {TSavepointScope::SqlEditor, 0, "quelmo_sql_editor"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> sent;
    const TSavepoint savepoint(
        c.scope, [&](const std::string& sql) { sent.push_back(sql); }, c.depth);
    EXPECT_EQ(savepoint.Name(), c.name);
    EXPECT_EQ(TSavepoint::NameOf(c.scope, c.depth), c.name);
    savepoint.Set();
    savepoint.RollBack();
    savepoint.Release();
    const std::string name = c.name;
    EXPECT_EQ(sent, (std::vector<std::string>{"SAVEPOINT " + name, "ROLLBACK TO SAVEPOINT " + name,
                                              "RELEASE SAVEPOINT " + name}));
  }
}

}  // namespace
}  // namespace quelmo
