// Every trigger fixture: the triggering statement run natively and the trigger stepped by the
// engine with the statement's row must end the same: the written row against the final NEW,
// the tables the trigger changed, the error.
#include <gtest/gtest.h>

#include <list>

#include "debugger/mysql/mysql_debug_trigger.h"
#include "debugger/mysql/parser/routine_parser.h"
#include "debugger_schema_test.h"
#include "schema/mysql/mysql_schema.h"
#include "trigger_fixture.h"

namespace quelmo::test {
namespace {

class TriggerDifferentialTest : public DebuggerSchemaTest,
                                public ::testing::WithParamInterface<std::string> {};

TEST_P(TriggerDifferentialTest, EndsAsTheServerDoes) {
  const TRoutineFixture fixture = LoadRoutineFixture(GetParam());
  ASSERT_TRUE(fixture.IsTrigger);
  ASSERT_FALSE(fixture.Runs.empty());
  // Such a fixture is the debugger's to run, or its statements the driver's to follow (the
  // driver's suite does).
  if (fixture.CallsByDebugger || fixture.FollowedByTheDriver) return;
  CreateFixtureRoutine(Client(), fixture);
  auto* trigger = FindIn<IXNR_Trigger>(OpenSchema().GetTriggers(), fixture.RoutineName);
  ASSERT_NE(trigger, nullptr);

  TDebugTriggerMySQL open;
  open.SetSourceObject(trigger);
  open.Connection = connection_.get();
  open.LoadRowVariables(*trigger);
  std::list<TRoutineParse> parses;  // outlive each run's tree
  open.TreeBuilder = [&parses](TDebugProcedure& root) {
    auto& mysql_root = dynamic_cast<TDebugProcedureMySQL&>(root);
    parses.push_back(FbDebug_ParseExecutionTree(mysql_root, root.GetSource()));
    EXPECT_EQ(parses.back().ErrorCount(), 0);
  };
  open.Prepare();
  for (const std::string& run : fixture.Runs) {
    const std::string native = Describe(RunTriggerNatively(Client(), fixture, run));
    const std::string engine = Describe(RunTriggerByEngine(open, fixture, run));
    EXPECT_EQ(native, engine) << "run: " << run;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TriggerDifferentialTest,
                         ::testing::ValuesIn(TriggerFixtureNames()), [](const auto& info) {
                           return info.param.substr(info.param.find('/') + 1);
                         });

}  // namespace
}  // namespace quelmo::test
