// The program's two command-line switches, "debug" and "nowaitdialog": either one keeps the
// wait window from showing. A switch is led by "-", "--" or "/" and matched in any case; every
// other argument is ignored.
#pragma once

#include <QStringList>

namespace quelmo {

struct TCommandLineSwitches {
  bool debug = false;
  bool no_wait_dialog = false;
};

// Reads the switches of `arguments` (the program's arguments after Qt took its own; the first
// is the program) and keeps them for CommandLineSwitches.
void ReadCommandLineSwitches(const QStringList& arguments);
const TCommandLineSwitches& CommandLineSwitches();

// Whether the wait window stays hidden.
bool WaitDialogSuppressed();

}  // namespace quelmo
