// Differential trigger fixtures: the triggering statement run natively, and the trigger stepped
// by the engine with the row that statement gives it, each in a transaction rolled back.
//
// A run line is the triggering statement, in one of three forms the harness reads the row from:
//   INSERT INTO t SET col = expr, ...          NEW: the columns' defaults, then the values
//   UPDATE t SET col = expr, ... WHERE cond    OLD: the row the condition picks; NEW: OLD, then
//                                              the values
//   DELETE FROM t WHERE cond                   OLD: the row the condition picks
// Expressions are evaluated by the server on their own (no column references). What the run
// ends with: the error, the table contents of the checks, and the written row (the "-- row:"
// query natively, the final NEW values of the same columns by the engine).
#pragma once

#include <string>
#include <vector>

#include "routine_fixture.h"

namespace quelmo {
class TDebugTriggerMySQL;
}  // namespace quelmo

namespace quelmo::test {

// "triggers/NAME" for each fixture in fixtures/triggers.
std::vector<std::string> TriggerFixtureNames();

TRunOutcome RunTriggerNatively(mysql::TMySQLClient& client, const TRoutineFixture& fixture,
                               const std::string& run);

// A clone of the open trigger (prepared, its connection set) runs with the statement's row.
TRunOutcome RunTriggerByEngine(const TDebugTriggerMySQL& open, const TRoutineFixture& fixture,
                               const std::string& run);

}  // namespace quelmo::test
