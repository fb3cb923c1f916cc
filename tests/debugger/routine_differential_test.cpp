// Every routine fixture run natively and stepped by the engine must end the same: OUT values,
// result sets, table contents and the error raised.
#include <gtest/gtest.h>

#include "debugger_test_scope.h"
#include "fixture_trees.h"
#include "routine_fixture.h"

namespace quelmo::test {
namespace {

class RoutineDifferentialTest : public DebuggerServerTest,
                                public ::testing::WithParamInterface<std::string> {};

TEST_P(RoutineDifferentialTest, EndsAsTheServerDoes) {
  const TRoutineFixture fixture = LoadRoutineFixture(GetParam());
  const TTreeBuild tree = FixtureTree(fixture.Name);
  ASSERT_FALSE(fixture.Runs.empty());
  CreateFixtureRoutine(Client(), fixture);
  for (const std::string& run : fixture.Runs) {
    const std::string native = Describe(RunNatively(Client(), fixture, run));
    const std::string engine = Describe(RunByEngine(*connection_, fixture, tree, run));
    EXPECT_EQ(native, engine) << "run: " << run;
  }
}

// The fixtures with a tree built in code; the parsed suite runs every fixture.
std::vector<std::string> BuiltFixtureNames() {
  std::vector<std::string> names = FixtureNames();
  std::erase_if(names, [](const std::string& name) { return !FixtureTree(name); });
  return names;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RoutineDifferentialTest,
                         ::testing::ValuesIn(BuiltFixtureNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace quelmo::test
