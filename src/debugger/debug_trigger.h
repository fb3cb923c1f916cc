// TDebugTrigger: what a trigger's root adds to a routine's root: the row variables OLD.col and
// NEW.col of the trigger's table, typed by its columns, and the trigger's timing and event.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/debug_variable.h"
#include "schema/schema_types.h"

namespace quelmo {

class IXNR_Trigger;
class TDebugProcedure;

// The server's error for a statement that names a column its trigger's table lacks.
[[noreturn]] void RaiseUnknownRowColumn(const TDebugVariable& variable);

// A column of the trigger's table and its two row variables (owned by the root).
struct TDebugRowColumn {
  std::string Name;
  TDebugVariable* Old = nullptr;
  TDebugVariable* New = nullptr;
  bool AutoIncrement = false;
  // The server computes a generated column from the row's other values; empty for the others.
  std::string GenerationExpression;
};

class TDebugTrigger {
 public:
  explicit TDebugTrigger(TDebugProcedure& root) : root_(root) {}
  virtual ~TDebugTrigger() = default;
  TDebugTrigger(const TDebugTrigger&) = delete;
  TDebugTrigger& operator=(const TDebugTrigger&) = delete;

  // For each column of the trigger's table, in column order, OLD.col and then NEW.col, appended
  // to the root's variables with the column's whole type; the timing and event taken over.
  void LoadRowVariables(IXNR_Trigger& trigger);
  // The column of that name (compared ignoring case, as the server compares column names).
  TDebugRowColumn* FindColumn(std::string_view name);
  // For NEW.col or OLD.col (a dotted name) of a column the table lacks, a row variable standing
  // for it, added to the root's variables; null for any other name.
  TDebugVariable* UnknownRowColumn(std::string_view name);
  bool IsBefore() const { return Timing == kTriggerBefore; }
  // Whether the event gives the trigger an old row (UPDATE, DELETE) and a new row (INSERT,
  // UPDATE).
  bool HasOldRow() const { return Event != kTriggerInsert; }
  bool HasNewRow() const { return Event != kTriggerDelete; }

  TXNR_TriggerTiming Timing = kTriggerBefore;
  TXNR_TriggerEvent Event = kTriggerInsert;
  std::vector<TDebugRowColumn> Columns;
  std::string TableName;  // the trigger's table (in the trigger's schema)
  std::string OldRef = "OLD";
  std::string NewRef = "NEW";

 protected:
  // The clone's columns are these, pointing at the clone's own row variables.
  void CopyTriggerTo(TDebugTrigger& clone) const;
  // Runs `replace`, which replaces the root's variable records; the columns then point at the
  // row variables of the same names among the new ones.
  void ReplaceRowRecords(const std::function<void()>& replace);

 private:
  TDebugProcedure& root_;
};

}  // namespace quelmo
