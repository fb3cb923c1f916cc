// TTriggerDiffDebugger: the debugger side of a trigger run. For each row the statement touches,
// the debugger steps the trigger with the row's OLD and NEW, and the row change is made after a
// BEFORE trigger (with NEW as the trigger left it) or before an AFTER one (NEW as written). The
// row changes go to a temporary copy of the table that shadows it in the side's session: the
// server fires no trigger for it, so the trigger runs only as the debugger steps it. The
// table's other triggers the statement fires are stepped alike, each in its place in the
// server's order (a BEFORE trigger hands NEW as it left it to the next).
#pragma once

#include <atomic>
#include <utility>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/transaction.h"
#include "debugger/mysql/mysql_debugger.h"
#include "diff_debugger.h"
#include "trigger_rows.h"

namespace quelmo {
class IXNR_Trigger;
class TDebugTriggerMySQL;
}  // namespace quelmo

namespace quelmo::test {

class TTriggerDiffDebugger : public IDiffDebugger {
 public:
  // `firing`: the table's triggers the statement fires in the order they fire, `trigger` among
  // them.
  TTriggerDiffDebugger(TXNR_Connection& connection, IXNR_Trigger& trigger,
                       const std::vector<IXNR_Trigger*>& firing, TTriggerTable table,
                       TTriggeringStatement statement);
  ~TTriggerDiffDebugger() override;

  // Builds and parses the trigger (the routine is not asked); one that does not parse raises
  // std::runtime_error.
  void Prepare(const TDiffRoutine& routine) override;
  bool SetTraceIntoCalls(bool on) override;
  // A trigger takes no arguments.
  void SetStartArguments(const std::vector<std::string>&) override {}
  // The command line refuses probes with a trigger.
  void SetProbes(std::vector<std::string>) override {}
  // In the open transaction: reads the statement's rows and shadows the table. Raises
  // ECannotFollow.
  void Reset(const std::string& call_text) override;
  // The rows one after the other until the statement ends, fails, `max_steps` steps were taken
  // in all, or Interrupt was called. A failure undoes every row, as the server undoes the
  // statement.
  TDiffRunEnd RunToEnd(std::int64_t max_steps) override;
  void Interrupt() override;
  void Abort() override;

  std::int64_t Steps() const override { return steps_; }
  std::optional<TDiffError> RoutineError() const override { return error_; }
  std::vector<std::pair<std::string, TSqlValue>> OutValues() const override { return {}; }
  TSqlValue ReturnValue() const override { return {}; }
  std::vector<TDiffResultSet> ResultSets() const override { return {}; }
  // The statement's warnings: its values' stores and the row changes (a trigger keeps its own
  // conditions, as a function does), then its error.
  std::vector<TDiffCondition> Warnings() const override;

 private:
  TDebugTriggerMySQL& Root() const { return Root(debugger_); }
  static TDebugTriggerMySQL& Root(const TMySQLDebugger& debugger);
  // The start frame's variable of a row variable of the root.
  TDebugVariable& StartVariable(const TDebugVariable& root_variable) const {
    return StartVariable(debugger_, root_variable);
  }
  static TDebugVariable& StartVariable(const TMySQLDebugger& debugger,
                                       const TDebugVariable& root_variable);
  // Steps one trigger for the row: OLD and NEW from the run's own start frame, NEW from
  // `new_row` (the BEFORE trigger before it) when given. How the run ends when it ends here.
  std::optional<TDiffRunEnd> StepTrigger(TMySQLDebugger& debugger, TDebugTriggerMySQL* new_row,
                                         std::int64_t max_steps);
  void ShadowTable();
  // The row's values stored into the start frame as the statement stores them; false when a
  // store failed (the statement's error).
  bool FillRow(const TTriggerRow& row, std::size_t number);
  // The row as it was written, into NEW (after an insert or update, for an AFTER trigger);
  // false when the server wrote none.
  bool ReadBackNew(const std::string& where);
  // Writes the row change to the shadow, NEW from `new_row` (the last BEFORE trigger) or the
  // start frame; answers the condition that finds the new row again.
  std::string ChangeRow(const TTriggerRow& row, TDebugTriggerMySQL* new_row);
  // The statement failed: `error` is its error, everything it did is undone.
  void Fail(const TDiffError& error);
  void SendRowStatement(const std::string& sql);
  // The area's warnings and notes join the statement's; of a failed one's area those before
  // its error.
  void KeepWarnings(const std::vector<TDiffCondition>& area, bool failed = false);

  TXNR_Connection& connection_;
  IXNR_Trigger& trigger_;
  std::unique_ptr<TXNR_Transaction> transaction_;
  // Mutable: the debugger's state getters take its command guard.
  mutable TMySQLDebugger debugger_;
  // The table's other triggers the statement fires, each with its debugger.
  std::vector<std::pair<IXNR_Trigger*, std::unique_ptr<TMySQLDebugger>>> others_;
  // Every firing trigger's debugger in the order they fire, debugger_ among them.
  std::vector<TMySQLDebugger*> firing_;
  TTriggerTable table_;
  TTriggeringStatement statement_;
  std::vector<TTriggerRow> rows_;
  // The row number the next row the statement inserts takes on the copy.
  std::uint64_t next_row_number_ = 1;
  std::string sql_mode_;  // the statement's
  std::atomic<bool> interrupted_{false};
  std::int64_t steps_ = 0;
  std::optional<TDiffError> error_;
  std::vector<TDiffCondition> warnings_;
};

}  // namespace quelmo::test
