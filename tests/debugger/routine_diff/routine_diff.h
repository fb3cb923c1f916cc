// routine_diff: one routine stepped by the debugger, then run natively with CALL (or SELECT for a
// function), each on its own connection in a transaction that is rolled back, and what both
// ended with as one JSON object. A trigger is measured with a statement that fires it: run
// natively, and followed row by row with the trigger stepped by the debugger. Also, with
// --parse-only, what the parser makes of routines and triggers.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "db/mysql/mysql_client.h"
#include "diff_options.h"
#include "json_value.h"

namespace quelmo::test {

enum TDiffExitCode : int {
  kDiffEqual = 0,
  kDiffDifferent = 1,  // with --parse-only: a parse error
  kDiffLimitReached = 2,
  kDiffDriverError = 3,  // usage, connection or driver error
  kDiffCannotFollow = 4,  // a trigger run cannot follow the statement
};

struct TDiffReport {
  TJsonValue Json;
  int ExitCode = kDiffEqual;
};

// The server of QUELMO_TEST_MYSQL_HOST, _PORT, _USER and _PASSWORD; raises std::runtime_error
// naming the variables that are missing.
mysql::TMySQLConnectOptions DiffConnectOptionsFromEnvironment();

// Runs the comparison (or the parse-only listing) the options describe. Connection and driver
// errors raise; what a side ran into is part of the report.
TDiffReport RunRoutineDiff(const TDiffOptions& options, const mysql::TMySQLConnectOptions& server);

// The program: the JSON object on `out`, problems on `err` (never the password); answers the
// exit code.
int RoutineDiffMain(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err);

// The statements of a setup file: each ends with ";" at the end of a line, or with the
// delimiter a "DELIMITER x" line sets.
std::vector<std::string> SetupStatements(const std::string& text);

}  // namespace quelmo::test
