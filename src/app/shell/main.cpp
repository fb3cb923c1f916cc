// The program's entry: the application object first and last; everything between is
// RunQuelmo.
#include <sys/prctl.h>

#include "app/base/quelmo_application.h"
#include "app/shell/main_window.h"
#include "app/shell/start_up.h"

int main(int argc, char** argv) {
  // The process holds the databases' passwords while it connects: no core dump and no other
  // process of the user's reading its memory.
  ::prctl(PR_SET_DUMPABLE, 0);
  quelmo::TQuelmoApplication app(argc, argv);
  return quelmo::RunQuelmo(app, quelmo::CreateMainWindow);
}
