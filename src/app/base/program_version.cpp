/*
 * Builds both texts from the QUELMO_VERSION macro, which must be a string literal.
 */
#include "app/base/program_version.h"

namespace quelmo {

QString ProgramVersion() {
  return QStringLiteral(QUELMO_VERSION);
}

QString MainWindowCaption() {
  return QStringLiteral("Quelmo v%1 - a MySQL Stored Routine Debugger").arg(ProgramVersion());
}

}  // namespace quelmo
