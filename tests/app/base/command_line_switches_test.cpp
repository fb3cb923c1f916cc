#include "app/base/command_line_switches.h"

#include <gtest/gtest.h>

namespace quelmo {
namespace {

TEST(CommandLineSwitches, EitherSwitchInAnyLeadAndCaseHidesTheWaitWindow) {
  const struct {
    QStringList arguments;  // after the program
    bool debug;
    bool no_wait_dialog;
  } cases[] = {
      {{}, false, false},
      {{"-debug"}, true, false},
      {{"--DEBUG"}, true, false},
      {{"/Debug"}, true, false},
      {{"/nowaitdialog"}, false, true},
      {{"-NoWaitDialog", "--debug"}, true, true},
      {{"debug", "nowaitdialog"}, false, false},  // no lead: not a switch
      {{"-debugger", "/nowait"}, false, false},   // only the whole name
      {{"file.sql", "-x", "--style=fusion"}, false, false},
  };
  for (const auto& c : cases) {
    ReadCommandLineSwitches(QStringList{"quelmo"} + c.arguments);
    EXPECT_EQ(CommandLineSwitches().debug, c.debug) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(CommandLineSwitches().no_wait_dialog, c.no_wait_dialog)
        << c.arguments.join(' ').toStdString();
    EXPECT_EQ(WaitDialogSuppressed(), c.debug || c.no_wait_dialog);
  }
  // The program's own name is never read as a switch.
  ReadCommandLineSwitches({"/debug"});
  EXPECT_FALSE(WaitDialogSuppressed());
  ReadCommandLineSwitches({"quelmo"});
}

}  // namespace
}  // namespace quelmo
