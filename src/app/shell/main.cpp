// The program's entry: the application object first and last; everything between is
// RunQuelmo.
#include <QApplication>

#include "app/shell/main_window.h"
#include "app/shell/start_up.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return quelmo::RunQuelmo(app, quelmo::CreateMainWindow);
}
