/*
 * Decides which commands a debugging run takes and tracks its state. Next is the table: it works
 * on a copy and changes nothing, so Enabled can try every command with it, while Accept applies
 * the result to state_. The other methods record what the session did by itself. Work normally
 * goes from None to some kind of work and returns through Settle or EndWork; an interrupt in
 * between remembers the work it cut into, so GaveUp can put it back.
 */
#include "app/debug/run_controller.h"

#include "foundation/assertion.h"

namespace quelmo {

std::optional<TRunState> TRunController::Next(const TRunState& state, TRunCommand command) {
  using P = TRunPhase;
  using W = TRunWork;
  const bool view = state.Phase != P::NoView;
  const bool idle = state.Work == W::None;
  // A run can go on (or start again) from here.
  const bool steppable =
      state.Phase == P::Ready || state.Phase == P::Paused || state.Phase == P::Finished;
  // The view shows a routine that ran or can run, with its execution point.
  const bool shown = steppable || state.Phase == P::Broken;
  // Work that an interrupt ends; Ending is bounded by itself and Interrupting under way.
  const bool interruptible = state.Work == W::Command || state.Work == W::Editor;
  TRunState next = state;
  switch (command) {
    case TRunCommand::Step:
      if (!idle || !steppable) return std::nullopt;
      next.Work = W::Command;
      return next;
    // Pause leaves the state as it is; the work becomes Interrupting when Interrupting() is
    // called.
    case TRunCommand::Pause:
      if (!view || state.Work != W::Command) return std::nullopt;
      return next;
    case TRunCommand::Reset:
    case TRunCommand::Stop:
      if (!view || !(idle || interruptible)) return std::nullopt;
      // A routine the parser refused has no run to reset.
      if (command == TRunCommand::Reset && state.Phase == P::Unparsable) return std::nullopt;
      // An idle Stop leads straight to Ending; a Stop during a Command leads to Interrupting, and
      // the transaction is ended afterwards.
      next.Work = idle ? W::Ending : W::Interrupting;
      return next;
    case TRunCommand::EndTransaction:
      if (!idle || !shown || state.Transaction == TOpenTransaction::None) return std::nullopt;
      next.Work = W::Ending;
      return next;
    case TRunCommand::Evaluate:
      // Outside a run the open routine answers, also one the parser refused.
      if (!idle || !(shown || state.Phase == P::Unparsable)) return std::nullopt;
      next.Work = W::Command;
      return next;
    case TRunCommand::Browse:
      if (!idle || !shown) return std::nullopt;
      return next;
    case TRunCommand::Open:
      if (!idle || !shown) return std::nullopt;
      next.Work = W::Command;
      return next;
    case TRunCommand::EditorStatement:
      if (!view || !idle) return std::nullopt;
      next.Work = W::Editor;
      return next;
    case TRunCommand::EditorInterrupt:
      if (state.Work != W::Editor) return std::nullopt;
      next.Work = W::Interrupting;
      return next;
  }
  return std::nullopt;
}

std::vector<TRunCommand> TRunController::Enabled(const TRunState& state) {
  std::vector<TRunCommand> enabled;
  for (const TRunCommand command : kRunCommands)
    if (Allows(state, command)) enabled.push_back(command);
  return enabled;
}

bool TRunController::Accept(TRunCommand command) {
  const std::optional<TRunState> next = Next(state_, command);
  if (!next) return false;
  // Must run before state_ is overwritten, as it saves the work that GaveUp goes back to.
  if (next->Work == TRunWork::Interrupting) interrupted_ = state_.Work;
  state_ = *next;
  return true;
}

void TRunController::OpenView() {
  Assert(!HasView(), "Assertion failure: a debug view is open already.");
  state_ = {TRunPhase::Preparing, TRunWork::None, TOpenTransaction::None};
}

void TRunController::BeginWork(TRunWork work) {
  // The same work may be begun twice: after Accept(Step) has set Command, BeginWork(Command) still
  // passes.
  Assert(HasView() && (state_.Work == TRunWork::None || state_.Work == work),
         "Assertion failure: the debugger's connection is busy.");
  state_.Work = work;
}

void TRunController::Interrupting() {
  // Accept may have made this change already; going on would save Interrupting as the work to
  // return to, and GaveUp could not leave it.
  if (state_.Work == TRunWork::Interrupting) return;
  interrupted_ = state_.Work;
  state_.Work = TRunWork::Interrupting;
}

void TRunController::GaveUp() {
  if (state_.Work == TRunWork::Interrupting) state_.Work = interrupted_;
}

void TRunController::Settle(TRunPhase phase) {
  state_.Phase = phase;
  state_.Work = TRunWork::None;
  // Without a view the open transaction is forgotten too; other phases leave Transaction
  // untouched.
  if (phase == TRunPhase::NoView) state_ = {};
}

void TRunController::EndWork() {
  state_.Work = TRunWork::None;
}

}  // namespace quelmo
