// TEngineRootDiffDebugger: the debugger side as the engine's routine root steps it, until the
// debugger classes take its place behind IDiffDebugger.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/parser/routine_parser.h"
#include "diff_debugger.h"

namespace quelmo::test {

// The root of a routine, its settings and parameters as the server stored them, on the
// connection (not yet parsed).
std::unique_ptr<TDebugProcedureMySQL> NewRoutineRoot(TXNR_Connection& connection,
                                                     const TDiffRoutine& routine);

class TEngineRootDiffDebugger : public IDiffDebugger {
 public:
  TEngineRootDiffDebugger(TXNR_Connection& connection, const mysql::TMySQLConnectOptions& control);

  void Prepare(const TDiffRoutine& routine) override;
  // Tracing into calls needs the debugger's call stack: not available here.
  bool SetTraceIntoCalls(bool on) override { return !on; }
  void SetStartParameter(std::size_t index, const std::string& sql) override;
  void Reset(const std::string& call_text) override;
  TDiffRunEnd RunToEnd(std::int64_t max_steps) override;
  void Interrupt() override;
  void Abort() override;

  std::int64_t Steps() const override { return steps_; }
  std::optional<TDiffError> RoutineError() const override;
  std::vector<std::pair<std::string, TSqlValue>> OutValues() const override;
  TSqlValue ReturnValue() const override;
  std::vector<TDiffResultSet> ResultSets() const override { return result_sets_; }
  std::vector<TDiffCondition> Warnings() const override;

 private:
  TXNR_Connection& connection_;
  mysql::TMySQLConnectOptions control_;
  std::unique_ptr<TDebugProcedureMySQL> root_;
  TRoutineParse parse_;
  std::vector<TDebugVariable*> parameters_;  // declared order
  std::string caller_sql_mode_;
  std::string caller_collation_;
  unsigned long thread_id_ = 0;
  TInterpretedDebugStatement* current_ = nullptr;
  bool started_ = false;
  std::optional<TDiffError> argument_error_;
  std::int64_t steps_ = 0;
  std::atomic<bool> pause_{false};
  std::vector<TDiffResultSet> result_sets_;
};

}  // namespace quelmo::test
