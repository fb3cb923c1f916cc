/*
 * Turns what a run of a routine left behind into comparable text, reports where two runs disagree,
 * and writes one run as JSON. Result sets from the client and values from the debugger pass
 * through DiffResultSetOf and DiffValueOf, which give binary values the same hex form, so that
 * CompareSides can compare plain strings. CompareSides checks the outcomes first and goes on to
 * errors, values, rows, warnings and table checksums only when both runs reached an end. The small
 * text helpers shape the difference lines. Nothing here keeps state between calls.
 */
#include "diff_outcome.h"

#include "db/mysql/mysql_result.h"

namespace quelmo::test {

namespace {

TJsonValue ValuesJson(const std::vector<TDiffValue>& values) {
  TJsonValue array = TJsonValue::Array();
  for (const TDiffValue& value : values) array.Append(value);
  return array;
}

// Text is quoted and a missing value is not, so the four letters NULL stored as text show as
// 'NULL' and stay apart from a real NULL.
std::string Shown(const TDiffValue& value) {
  return value ? "'" + *value + "'" : "NULL";
}

// The whole error becomes one string, such as "1062 (23000) Duplicate entry", and CompareSides
// compares these strings. Number, SQLSTATE and message must therefore all agree, and an error on
// one side only shows against "none".
std::string ErrorText(const std::optional<TDiffError>& error) {
  if (!error) return "none";
  return std::to_string(error->Number) + " (" + error->SqlState + ") " + error->Message;
}

std::string RowText(const std::vector<TDiffValue>& row) {
  std::string text = "(";
  for (std::size_t i = 0; i < row.size(); ++i) text += (i ? ", " : "") + Shown(row[i]);
  return text + ")";
}

// Gives level and code in area order, for example "[Warning 1265, Note 1051]"; no message text is
// available, since a condition does not hold one.
std::string ConditionsText(const std::vector<TDiffCondition>& conditions) {
  std::string text = "[";
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    text += (i ? ", " : "") + conditions[i].Level + " " + std::to_string(conditions[i].Code);
  }
  return text + "]";
}

// Appends its findings to the caller's list. A different number of sets or rows gives one line
// with both counts, and the part both sides have is still compared, so that the first diverging
// row can be seen as well. With 3 native rows and 2 debugger rows there is a count line, then rows
// 0 and 1 are compared and row 2 is left out.
void CompareResultSets(const TSideOutcome& native, const TSideOutcome& debugger,
                       std::vector<std::string>& differences) {
  if (native.ResultSets.size() != debugger.ResultSets.size()) {
    differences.push_back("result_sets: native " + std::to_string(native.ResultSets.size()) +
                          ", debugger " + std::to_string(debugger.ResultSets.size()));
  }
  const std::size_t common = std::min(native.ResultSets.size(), debugger.ResultSets.size());
  for (std::size_t i = 0; i < common; ++i) {
    const TDiffResultSet& a = native.ResultSets[i];
    const TDiffResultSet& b = debugger.ResultSets[i];
    const std::string where = "result_sets[" + std::to_string(i) + "]";
    if (a.Columns != b.Columns) differences.push_back(where + ".columns differ");
    if (a.Rows.size() != b.Rows.size()) {
      differences.push_back(where + ".rows: native " + std::to_string(a.Rows.size()) +
                            ", debugger " + std::to_string(b.Rows.size()));
    }
    // The bound is the shorter side; indexing up to the longer one would read past the end of the
    // other vector.
    for (std::size_t r = 0; r < std::min(a.Rows.size(), b.Rows.size()); ++r) {
      if (a.Rows[r] != b.Rows[r]) {
        differences.push_back(where + ".rows[" + std::to_string(r) + "]: native " +
                              RowText(a.Rows[r]) + ", debugger " + RowText(b.Rows[r]));
      }
    }
  }
}

// Binary strings and BIT values come as raw bytes; numbers and dates also carry the binary
// character set.
bool IsBinaryString(const mysql::TMySQLColumn& column) {
  switch (column.type) {
    case MYSQL_TYPE_BIT:
      return true;
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_GEOMETRY:
      // The protocol uses the same type codes for text and binary strings, such as TEXT and BLOB,
      // so only the column's character set can tell them apart.
      return column.IsBinary();
    default:
      return false;
  }
}

// An error counts as an end: the server reports a complete result for it, which can be compared.
// The limits and a driver failure stop a run at an arbitrary point, where values and rows would
// differ for no useful reason.
bool RanToAnEnd(const TSideOutcome& side) {
  return side.Outcome == TDiffOutcomeKind::Finished || side.Outcome == TDiffOutcomeKind::Error;
}

}  // namespace

const char* OutcomeName(TDiffOutcomeKind kind) {
  switch (kind) {
    case TDiffOutcomeKind::Finished:
      return "finished";
    case TDiffOutcomeKind::Error:
      return "error";
    case TDiffOutcomeKind::StepLimit:
      return "step_limit";
    case TDiffOutcomeKind::TimeLimit:
      return "time_limit";
    case TDiffOutcomeKind::DriverError:
      return "driver_error";
    case TDiffOutcomeKind::CannotFollow:
      return "cannot_follow";
  }
  // Reached only for a value outside the enumeration; without a default label the compiler can
  // warn when a new kind has no case above.
  return "?";
}

// Writes two lowercase digits for each byte, high half first, so the result is twice as long as
// the input and empty for empty input.
std::string HexText(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    // A plain char may be signed; without the cast a byte such as 0xAF would be negative and its
    // shifted value a negative index. As unsigned it gives indexes 10 and 15, hence "af".
    const auto byte = static_cast<unsigned char>(c);
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

// The debugger's counterpart to the cell conversion in DiffResultSetOf. Both must render bytes
// through HexText, or equal binary values would be reported as different.
TDiffValue DiffValueOf(const TSqlValue& value) {
  if (value.IsNull()) return std::nullopt;
  if (value.Kind() == TSqlValueKind::Bytes) return HexText(value.AsBytes());
  return value.AsText();
}

TDiffResultSet DiffResultSetOf(const mysql::TMySQLResultSet& result) {
  TDiffResultSet set;
  for (const auto& column : result.columns) set.Columns.push_back(column.name);
  for (const auto& row : result.rows) {
    auto& values = set.Rows.emplace_back();
    for (std::size_t i = 0; i < row.size(); ++i) {
      // The index check comes first because a row is not assumed to be as long as the column list;
      // a cell without a column is kept as text.
      const bool binary = i < result.columns.size() && IsBinaryString(result.columns[i]);
      // A NULL cell is copied as it is, even in a binary column, so it stays distinct from an
      // empty binary value, whose hex text is empty.
      values.push_back(row[i] && binary ? TDiffValue(HexText(*row[i])) : row[i]);
    }
  }
  return set;
}

// Takes the area in the order the conditions were raised. For Note 1051, Error 1062, Warning 1265,
// a run that ended in an error keeps only the note, because the loop stops at the error. A run
// that finished keeps the note and the warning and merely skips the error.
std::vector<TDiffCondition> ComparedWarnings(const std::vector<TDiffCondition>& area,
                                             bool ended_in_error) {
  std::vector<TDiffCondition> compared;
  for (const TDiffCondition& condition : area) {
    if (condition.Level != "Error") {
      compared.push_back(condition);
    } else if (ended_in_error) {
      break;
    }
  }
  return compared;
}

// Writes the members in a fixed order, and those without a value as JSON null, so reports of
// different runs line up. Only "message" is left out when it is empty.
TJsonValue SideJson(const TSideOutcome& side) {
  TJsonValue json = TJsonValue::Object();
  json.Set("outcome", OutcomeName(side.Outcome));
  TJsonValue outs = TJsonValue::Object();
  for (const auto& [name, value] : side.OutValues) outs.Set(name, value);
  json.Set("out_values", std::move(outs));
  json.Set("return_value", side.HasReturnValue ? TJsonValue(side.ReturnValue) : TJsonValue());
  TJsonValue sets = TJsonValue::Array();
  for (const TDiffResultSet& set : side.ResultSets) {
    // Append returns a reference into the array's storage, which the next Append to the same array
    // may move. The item is therefore filled completely within its own pass of the loop.
    TJsonValue& item = sets.Append(TJsonValue::Object());
    TJsonValue columns = TJsonValue::Array();
    for (const std::string& column : set.Columns) columns.Append(column);
    item.Set("columns", std::move(columns));
    TJsonValue rows = TJsonValue::Array();
    for (const auto& row : set.Rows) rows.Append(ValuesJson(row));
    item.Set("rows", std::move(rows));
  }
  json.Set("result_sets", std::move(sets));
  TJsonValue warnings = TJsonValue::Array();
  for (const TDiffCondition& condition : side.Warnings) {
    TJsonValue& item = warnings.Append(TJsonValue::Object());
    item.Set("level", condition.Level);
    item.Set("code", static_cast<std::int64_t>(condition.Code));
  }
  json.Set("warnings", std::move(warnings));
  TJsonValue checksums = TJsonValue::Object();
  for (const auto& [table, sum] : side.Checksums) checksums.Set(table, sum);
  json.Set("checksums", std::move(checksums));
  TJsonValue committed = TJsonValue::Array();
  for (const std::string& table : side.ImplicitCommit) committed.Append(table);
  json.Set("implicit_commit", std::move(committed));
  if (side.Error) {
    TJsonValue error = TJsonValue::Object();
    error.Set("number", static_cast<std::int64_t>(side.Error->Number));
    error.Set("sqlstate", side.Error->SqlState);
    error.Set("message", side.Error->Message);
    json.Set("error", std::move(error));
  } else {
    json.Set("error", TJsonValue());
  }
  if (!side.DriverMessage.empty()) json.Set("message", side.DriverMessage);
  json.Set("steps", side.Steps ? TJsonValue(*side.Steps) : TJsonValue());
  json.Set("round_trips", side.RoundTrips);
  json.Set("wall_ms", side.WallMs);
  return json;
}

// The order of the checks matters. A side that could not follow the statement ends the comparison
// at once with an empty list. Outcome and implicit commits are checked next, for runs that were
// cut short too, and the remaining checks need two runs that reached an end.
std::vector<std::string> CompareSides(const TSideOutcome& native, const TSideOutcome& debugger) {
  std::vector<std::string> differences;
  if (native.Outcome == TDiffOutcomeKind::CannotFollow ||
      debugger.Outcome == TDiffOutcomeKind::CannotFollow) {
    return differences;
  }
  // Does not return here: finished against error still goes through the full comparison, so the
  // report also holds a line such as "error: native none, debugger 1062 (23000) ...".
  if (native.Outcome != debugger.Outcome) {
    differences.push_back(std::string("outcome: native ") + OutcomeName(native.Outcome) +
                          ", debugger " + OutcomeName(debugger.Outcome));
  }
  // A native COMMIT is the server's to make; nothing the debugger runs may become permanent
  // before the user commits.
  for (const std::string& table : debugger.ImplicitCommit) {
    differences.push_back("debugger: the rollback left table " + table + " changed");
  }
  // Two runs that both hit the time limit have equal outcomes, so they yield no difference beyond
  // the commit lines above.
  if (!RanToAnEnd(native) || !RanToAnEnd(debugger)) return differences;
  const auto error_a = ErrorText(native.Error);
  const auto error_b = ErrorText(debugger.Error);
  if (error_a != error_b)
    differences.push_back("error: native " + error_a + ", debugger " + error_b);
  if (native.OutValues != debugger.OutValues) {
    for (std::size_t i = 0; i < std::max(native.OutValues.size(), debugger.OutValues.size()); ++i) {
      // Renders entry i as "name = 'value'", or "nothing" past the end of the shorter list.
      // Comparing the rendered text catches a different name as well as a different value: native
      // "x = '1'" against debugger "x = '2'" gives one line.
      const auto value = [i](const TSideOutcome& side) {
        return i < side.OutValues.size()
                   ? side.OutValues[i].first + " = " + Shown(side.OutValues[i].second)
                   : std::string("nothing");
      };
      if (value(native) != value(debugger)) {
        differences.push_back("out_values: native " + value(native) + ", debugger " +
                              value(debugger));
      }
    }
  }
  if (native.HasReturnValue != debugger.HasReturnValue ||
      native.ReturnValue != debugger.ReturnValue) {
    differences.push_back("return_value: native " + Shown(native.ReturnValue) + ", debugger " +
                          Shown(debugger.ReturnValue));
  }
  CompareResultSets(native, debugger, differences);
  if (native.Warnings != debugger.Warnings) {
    differences.push_back("warnings: native " + ConditionsText(native.Warnings) + ", debugger " +
                          ConditionsText(debugger.Warnings));
  }
  for (const auto& [table, sum] : native.Checksums) {
    const auto other = debugger.Checksums.find(table);
    // A table the native run has a checksum for and the debugger's run has not is reported as
    // "missing" instead of being passed over.
    const std::string theirs = other == debugger.Checksums.end() ? "missing" : other->second;
    if (theirs != sum) {
      differences.push_back("table " + table + ": native " + sum + ", debugger " + theirs);
    }
  }
  return differences;
}

}  // namespace quelmo::test
