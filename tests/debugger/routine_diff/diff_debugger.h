// IDiffDebugger: what the driver asks of the debugger side. One routine prepared with the values
// of its start frame, started, run to its end under a step limit, interruptible from another
// thread, and what it ended with.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/mysql/mysql_client.h"
#include "diff_outcome.h"
#include "diff_routine.h"

namespace quelmo {
class TXNR_Connection;
}

namespace quelmo::test {

enum class TDiffRunEnd : std::uint8_t { Finished, StepLimit, Interrupted };

class IDiffDebugger {
 public:
  virtual ~IDiffDebugger() = default;

  // Builds and parses the routine on the debugging connection. A routine that does not parse
  // raises std::runtime_error with the parser's messages.
  virtual void Prepare(const TDiffRoutine& routine) = 0;
  // The option "TRACE_INTO_CALLS": the run traces into every call. False when this debugger
  // cannot; the side is then reported as not available.
  virtual bool SetTraceIntoCalls(bool on) = 0;
  // The start frame's parameters from the caller's arguments, one SQL expression each (empty for
  // an OUT parameter), evaluated as the CALL evaluates them: together, right after the driver's
  // SET, and stored as the server stores a caller's argument. A count that differs from the
  // parameters', or an argument that fails, is the error the run ends with, as the server's.
  virtual void SetStartArguments(const std::vector<std::string>& arguments) = 0;
  // Starts the execution in the debugging transaction (the open one, when there is one: the
  // driver's setup ran in it); `call_text` is the call as the native
  // side writes it (a function's errors name it). ROW_COUNT() at the routine's start is that of
  // the SET the driver sends last on both sides (0), and the diagnostics area is empty.
  virtual void Reset(const std::string& call_text) = 0;
  // Expressions RunToEnd evaluates between every two steps in the current frame, as a watch
  // and as the evaluate dialog do.
  virtual void SetProbes(std::vector<std::string> expressions) = 0;
  // Runs until the routine ends, `max_steps` steps were taken, or Interrupt was called. Client
  // errors (a killed connection) leave as exceptions.
  virtual TDiffRunEnd RunToEnd(std::int64_t max_steps) = 0;
  // From any thread: stops the run before its next step and cancels the statement the server
  // runs for it.
  virtual void Interrupt() = 0;
  // Rolls the debugging transaction back and ends the execution.
  virtual void Abort() = 0;

  // After the run: the steps taken, the error the routine ended with, its OUT/INOUT values
  // (declared order), a function's value, its result sets and the conditions it left in order
  // (the error among them when it ended with one).
  virtual std::int64_t Steps() const = 0;
  virtual std::optional<TDiffError> RoutineError() const = 0;
  virtual std::vector<std::pair<std::string, TSqlValue>> OutValues() const = 0;
  virtual TSqlValue ReturnValue() const = 0;
  virtual std::vector<TDiffResultSet> ResultSets() const = 0;
  virtual std::vector<TDiffCondition> Warnings() const = 0;
};

// The debugger the driver uses, on that connection (it cancels a statement through the
// connection's own cancel operation).
std::unique_ptr<IDiffDebugger> CreateDiffDebugger(TXNR_Connection& connection);

}  // namespace quelmo::test
