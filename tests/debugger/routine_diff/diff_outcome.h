// What one side of a comparison ended with: the native CALL, or the debugger stepping the routine.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/sql_value.h"
#include "json_value.h"

namespace quelmo::mysql {
struct TMySQLResultSet;
}

namespace quelmo::test {

// A value as the server renders it; bytes of a binary value as hex digits; NULL distinct.
using TDiffValue = std::optional<std::string>;

struct TDiffResultSet {
  std::vector<std::string> Columns;
  std::vector<std::vector<TDiffValue>> Rows;
  friend bool operator==(const TDiffResultSet&, const TDiffResultSet&) = default;
};

// A warning or note, compared by level and code: its text may name a row counter that an
// earlier statement left. A side's whole area also holds its errors.
struct TDiffCondition {
  std::string Level;  // "Warning", "Note", "Error"
  unsigned Code = 0;
  friend bool operator==(const TDiffCondition&, const TDiffCondition&) = default;
};

struct TDiffError {
  unsigned Number = 0;
  std::string SqlState;
  std::string Message;
};

// CannotFollow: a trigger run cannot know the statement's rows before it runs; neither equal nor
// a difference.
enum class TDiffOutcomeKind : std::uint8_t {
  Finished,
  Error,
  StepLimit,
  TimeLimit,
  DriverError,
  CannotFollow
};

struct TSideOutcome {
  TDiffOutcomeKind Outcome = TDiffOutcomeKind::Finished;
  // OUT and INOUT parameters by name, in declared order.
  std::vector<std::pair<std::string, TDiffValue>> OutValues;
  bool HasReturnValue = false;
  TDiffValue ReturnValue;
  std::vector<TDiffResultSet> ResultSets;
  std::vector<TDiffCondition> Warnings;
  // Per table "rows:sum", taken before the rollback.
  std::map<std::string, std::string> Checksums;
  // Tables whose contents the rollback did not restore (a commit, or a statement that commits
  // implicitly); on the debugger's side a difference.
  std::vector<std::string> ImplicitCommit;
  std::optional<TDiffError> Error;
  // Why the driver could not run this side (outcome driver_error), or what stopped it.
  std::string DriverMessage;
  std::optional<std::int64_t> Steps;  // the debugger's steps
  std::uint64_t RoundTrips = 0;
  std::int64_t WallMs = 0;
};

const char* OutcomeName(TDiffOutcomeKind kind);
TDiffValue DiffValueOf(const TSqlValue& value);
TDiffResultSet DiffResultSetOf(const mysql::TMySQLResultSet& result);
std::string HexText(std::string_view bytes);

// What a side's area compares: of a run that finished, its warnings and notes; of one that ended
// in an error, those raised before the error (after it the server notes where the error left
// each routine, which the debugger shows as its call stack).
std::vector<TDiffCondition> ComparedWarnings(const std::vector<TDiffCondition>& area,
                                             bool ended_in_error);

TJsonValue SideJson(const TSideOutcome& side);
// What differs between the sides, one line each; empty when they agree or a side could not
// follow the statement.
std::vector<std::string> CompareSides(const TSideOutcome& native, const TSideOutcome& debugger);

}  // namespace quelmo::test
