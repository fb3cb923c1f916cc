// TMySQLDiffDebugger: the debugger side of the driver, the MySQL debugger itself: the routine
// prepared as the server has it, its start frame filled, run on a worker thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/mysql/mysql_error.h"
#include "db/transaction.h"
#include "debugger/begin_end_block.h"
#include "debugger/mysql/mysql_debugger.h"
#include "diff_debugger.h"

namespace quelmo::test {

// What both debugger sides share: the opened root's parse errors raised as std::runtime_error
// (`what` names the object), the trace option set, the conditions of an area in order.
void RaiseParseErrors(TDebugProcedure* root, const std::string& what);
void SetTraceIntoCallsOption(TMySQLDebugger& debugger, bool on);
std::vector<TDiffCondition> DiffConditionsOf(const std::vector<TDebugRaisedCondition>& area);
// The conditions of the session's last statement in order, errors too (SHOW WARNINGS).
std::vector<TDiffCondition> ReadServerConditions(mysql::TMySQLClient& client);

class TMySQLDiffDebugger : public IDiffDebugger {
 public:
  explicit TMySQLDiffDebugger(TXNR_Connection& connection);
  ~TMySQLDiffDebugger() override;

  void Prepare(const TDiffRoutine& routine) override;
  bool SetTraceIntoCalls(bool on) override;
  void SetStartArguments(const std::vector<std::string>& arguments) override;
  void Reset(const std::string& call_text) override;
  void SetProbes(std::vector<std::string> expressions) override {
    probes_ = std::move(expressions);
  }
  TDiffRunEnd RunToEnd(std::int64_t max_steps) override;
  void Interrupt() override { debugger_.Interrupt(); }
  void Abort() override;

  std::int64_t Steps() const override { return static_cast<std::int64_t>(debugger_.StepsTaken()); }
  std::optional<TDiffError> RoutineError() const override;
  std::vector<std::pair<std::string, TSqlValue>> OutValues() const override;
  TSqlValue ReturnValue() const override;
  std::vector<TDiffResultSet> ResultSets() const override { return result_sets_; }
  std::vector<TDiffCondition> Warnings() const override;

 private:
  // RunToEnd with the probes evaluated between every two steps.
  TDiffRunEnd RunProbing(std::int64_t max_steps);
  // Each probe evaluated as a watch and as Evaluate: in the current frame of the run under way,
  // else by the routine outside a run.
  void Probe();
  // The outermost running instance's parameters in declared order (a function's result last).
  std::vector<TDebugVariable*> Parameters() const;
  // An argument in the parameter's own character set other than Unicode, as its bytes; empty
  // for every other argument (read as the evaluating SELECT gives it).
  std::optional<TSqlValue> OwnBytesArgument(const TDebugVariable& parameter,
                                            const std::string& expression);
  // The error of an argument the server's CALL would give, from the one the evaluating SELECT
  // gave.
  TDiffError ArgumentError(const mysql::EMyError& error,
                           const std::vector<std::pair<TDebugVariable*, std::string>>& read);

  TXNR_Connection& connection_;
  std::unique_ptr<TXNR_Transaction> transaction_;
  // Mutable: the debugger's state getters take its command guard.
  mutable TMySQLDebugger debugger_;
  std::string caller_sql_mode_;
  std::string routine_;  // "FUNCTION schema.name" or "PROCEDURE schema.name"
  std::optional<TDiffError> argument_error_;
  std::vector<TDiffResultSet> result_sets_;
  std::vector<std::string> probes_;
};

}  // namespace quelmo::test
