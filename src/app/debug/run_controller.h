// TRunController: the state of a debugging run as the window sees it, and the one table that
// says which command the state takes and where it leads. The session asks it before it acts and
// tells it what happened; the actions' enabling is read from the same table, so what the user
// can press and what the session accepts never differ.
//
// The state has three parts: the phase of the run (set when a command settles), the work the
// connection's worker does for the session, and whether a transaction is open that Commit and
// Roll Back end.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace quelmo {

enum class TRunPhase : std::uint8_t {
  NoView,      // no debug view
  Preparing,   // the debugged object read and parsed, its start values asked and stored
  Unparsable,  // the view shows a routine the parser refused: nothing runs it
  Ready,       // nothing under way: before the first step, after a reset
  Paused,      // a run under way, stopped before a statement
  Finished,    // the run has ended, normally or by an error no handler took
  Broken,      // the run broke off mid-statement (a lost server): only a reset or a stop
};

enum class TRunWork : std::uint8_t {
  None,
  Command,       // a debugger command, an evaluation or a read: Pause reaches it
  Editor,        // the SQL editor's statement on the debugging connection
  Interrupting,  // an interrupt was sent: the command winds down, or is given up on
  Ending,        // the transaction ends (commit, rollback, reset, closing the view)
};

enum class TOpenTransaction : std::uint8_t {
  None,
  FinishedRun,  // a run finished and its transaction stays open
  BrokenRun,    // memory ran out mid-run: the run cannot go on, its transaction stays open
  Editor,       // the SQL editor's statements opened one outside a run
};

struct TRunState {
  TRunPhase Phase = TRunPhase::NoView;
  TRunWork Work = TRunWork::None;
  TOpenTransaction Transaction = TOpenTransaction::None;
  bool operator==(const TRunState&) const = default;
};

// What the user (or the SQL editor) asks of the session.
enum class TRunCommand : std::uint8_t {
  Step,  // step over, trace into, step out, run, run to cursor
  Pause,
  Reset,
  Stop,             // the view ends (also another object, a disconnect)
  EndTransaction,   // Commit or Roll Back
  Evaluate,         // watches, Evaluate/Modify, Add Variable
  Browse,           // show the execution point, toggle a breakpoint
  Open,             // open more routines
  EditorStatement,  // the SQL editor's statement
  EditorInterrupt,  // the SQL editor's Interrupt
};

inline constexpr TRunCommand kRunCommands[] = {
    TRunCommand::Step,           TRunCommand::Pause,          TRunCommand::Reset,
    TRunCommand::Stop,           TRunCommand::EndTransaction, TRunCommand::Evaluate,
    TRunCommand::Browse,         TRunCommand::Open,           TRunCommand::EditorStatement,
    TRunCommand::EditorInterrupt};

class TRunController {
 public:
  // The state `command` leads to from `state`; none when the state does not take it. Reset and
  // Stop under way interrupt the work first; when it ends, the session ends the transaction.
  static std::optional<TRunState> Next(const TRunState& state, TRunCommand command);
  static bool Allows(const TRunState& state, TRunCommand command) {
    return Next(state, command).has_value();
  }
  // The commands the state takes: what the window enables.
  static std::vector<TRunCommand> Enabled(const TRunState& state);

  const TRunState& State() const { return state_; }
  TRunPhase Phase() const { return state_.Phase; }
  TRunWork Work() const { return state_.Work; }
  bool Allows(TRunCommand command) const { return Allows(state_, command); }
  bool HasView() const { return state_.Phase != TRunPhase::NoView; }
  // The worker does something for the session.
  bool Busy() const { return state_.Work != TRunWork::None; }

  // Takes the command: false (nothing changes) when the state does not take it.
  bool Accept(TRunCommand command);
  // A view opens on an object: its preparation starts.
  void OpenView();
  // Work the session starts by itself (reading and preparing the object, storing its values,
  // the start command, a run's rollback).
  void BeginWork(TRunWork work);
  // An interrupt was sent to the running work.
  void Interrupting();
  // The interrupted work did not end in time: it goes on as it was.
  void GaveUp();
  // The work has ended; the run is now at `phase`.
  void Settle(TRunPhase phase);
  // The work has ended; the phase stays.
  void EndWork();
  void SetTransaction(TOpenTransaction transaction) { state_.Transaction = transaction; }
  void CloseView() { state_ = {}; }

 private:
  TRunState state_;
  TRunWork interrupted_ = TRunWork::None;  // what an interrupt given up on goes back to
};

}  // namespace quelmo
