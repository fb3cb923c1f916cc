#include "app/base/command_line_switches.h"

namespace quelmo {

namespace {

TCommandLineSwitches g_switches;

// The switch's name without its lead, in lower case; empty for an argument that is none.
QString SwitchName(const QString& argument) {
  for (const char* lead : {"--", "-", "/"}) {
    if (argument.startsWith(QLatin1String(lead))) return argument.mid(int(qstrlen(lead))).toLower();
  }
  return {};
}

}  // namespace

void ReadCommandLineSwitches(const QStringList& arguments) {
  g_switches = {};
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString name = SwitchName(arguments[i]);
    if (name == QLatin1String("debug")) g_switches.debug = true;
    if (name == QLatin1String("nowaitdialog")) g_switches.no_wait_dialog = true;
  }
}

const TCommandLineSwitches& CommandLineSwitches() {
  return g_switches;
}

bool WaitDialogSuppressed() {
  return g_switches.debug || g_switches.no_wait_dialog;
}

}  // namespace quelmo
