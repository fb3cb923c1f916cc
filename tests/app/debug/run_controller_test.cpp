// The run's state and the one table of what each state takes: every command in every state,
// the state it leads to, and so what the window enables.
#include "app/debug/run_controller.h"

#include <gtest/gtest.h>

#include <string>

namespace quelmo {
namespace {

using P = TRunPhase;
using W = TRunWork;
using T = TOpenTransaction;

// One letter per command, in kRunCommands' order (Step, Pause, Reset, Stop, EndTransaction,
// Evaluate, Browse, Open, EditorStatement, EditorInterrupt): '-' refused, '=' taken without a
// change, else the work it starts: 'C' a command, 'E' the editor's statement, 'I' an interrupt,
// 'N' the transaction's end. Phase and transaction stay as they are.
struct TRow {
  const char* name;
  TRunState state;
  const char* next;
};

constexpr TRow kTable[] = {
    {"no view", {P::NoView, W::None, T::None}, "----------"},
    {"asking start values", {P::Preparing, W::None, T::None}, "--NN----E-"},
    {"reading the routine", {P::Preparing, W::Command, T::None}, "-=II------"},
    {"refused by the parser", {P::Unparsable, W::None, T::None}, "---N-C--E-"},
    {"ready", {P::Ready, W::None, T::None}, "C-NN-C=CE-"},
    {"ready, the editor's transaction open", {P::Ready, W::None, T::Editor}, "C-NNNC=CE-"},
    {"paused", {P::Paused, W::None, T::None}, "C-NN-C=CE-"},
    {"finished, its transaction open", {P::Finished, W::None, T::FinishedRun}, "C-NNNC=CE-"},
    {"finished by an error", {P::Finished, W::None, T::None}, "C-NN-C=CE-"},
    {"broken", {P::Broken, W::None, T::None}, "--NN-C=CE-"},
    {"broken for want of memory", {P::Broken, W::None, T::BrokenRun}, "--NNNC=CE-"},
    {"stepping", {P::Paused, W::Command, T::None}, "-=II------"},
    {"the editor's statement", {P::Paused, W::Editor, T::None}, "--II-----I"},
    {"the editor's statement, no run", {P::Ready, W::Editor, T::Editor}, "--II-----I"},
    {"interrupting", {P::Paused, W::Interrupting, T::None}, "----------"},
    {"ending the transaction", {P::Finished, W::Ending, T::FinishedRun}, "----------"},
};

W WorkOf(char letter) {
  switch (letter) {
    case 'C':
      return W::Command;
    case 'E':
      return W::Editor;
    case 'I':
      return W::Interrupting;
    case 'N':
      return W::Ending;
    default:
      return W::None;
  }
}

TEST(RunControllerTest, EveryStateTakesItsCommandsAndEnablesExactlyThose) {
  for (const TRow& row : kTable) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(std::string(row.next).size(), std::size(kRunCommands));
    std::vector<TRunCommand> enabled;
    for (std::size_t i = 0; i < std::size(kRunCommands); ++i) {
      const TRunCommand command = kRunCommands[i];
      SCOPED_TRACE(static_cast<int>(command));
      const char letter = row.next[i];
      const std::optional<TRunState> next = TRunController::Next(row.state, command);
      if (letter == '-') {
        EXPECT_FALSE(next.has_value());
        continue;
      }
      enabled.push_back(command);
      ASSERT_TRUE(next.has_value());
      const TRunState expected = {row.state.Phase, letter == '=' ? row.state.Work : WorkOf(letter),
                                  row.state.Transaction};
      EXPECT_EQ(*next, expected);
    }
    EXPECT_EQ(TRunController::Enabled(row.state), enabled);
  }
}

// A run's life as the session tells it: the phases come from what the work found, and an
// interrupt given up on leaves the work as it was.
TEST(RunControllerTest, TheSessionsEventsMoveTheStateInOrder) {
  TRunController controller;
  EXPECT_FALSE(controller.HasView());
  EXPECT_FALSE(controller.Accept(TRunCommand::Step));
  controller.OpenView();
  EXPECT_EQ(controller.State(), (TRunState{P::Preparing, W::None, T::None}));
  controller.BeginWork(W::Command);  // the routine read and parsed
  EXPECT_TRUE(controller.Busy());
  controller.EndWork();
  EXPECT_EQ(controller.Phase(), P::Preparing);
  controller.BeginWork(W::Command);  // the start command
  controller.Settle(P::Paused);
  EXPECT_EQ(controller.State(), (TRunState{P::Paused, W::None, T::None}));

  ASSERT_TRUE(controller.Accept(TRunCommand::Step));
  EXPECT_TRUE(controller.Allows(TRunCommand::Pause));
  controller.Interrupting();
  EXPECT_FALSE(controller.Allows(TRunCommand::Pause));
  controller.GaveUp();
  EXPECT_EQ(controller.Work(), W::Command);
  EXPECT_TRUE(controller.Allows(TRunCommand::Pause));
  controller.Settle(P::Finished);
  controller.SetTransaction(T::FinishedRun);
  EXPECT_TRUE(controller.Allows(TRunCommand::EndTransaction));

  ASSERT_TRUE(controller.Accept(TRunCommand::EditorStatement));
  EXPECT_FALSE(controller.Allows(TRunCommand::Step));
  ASSERT_TRUE(controller.Accept(TRunCommand::EditorInterrupt));
  controller.GaveUp();
  EXPECT_EQ(controller.Work(), W::Editor);
  controller.EndWork();
  EXPECT_EQ(controller.State(), (TRunState{P::Finished, W::None, T::FinishedRun}));

  controller.BeginWork(W::Ending);  // the commit
  controller.SetTransaction(T::None);
  controller.EndWork();
  EXPECT_FALSE(controller.Allows(TRunCommand::EndTransaction));
  controller.CloseView();
  EXPECT_EQ(controller.State(), TRunState{});
}

}  // namespace
}  // namespace quelmo
