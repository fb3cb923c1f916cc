// The program's version and the caption built from it.
#pragma once

#include <QString>

namespace quelmo {

// "1.5.2": the project version the build was made from.
QString ProgramVersion();
// "Quelmo v1.5.2 - a MySQL Stored Routine Debugger".
QString MainWindowCaption();

}  // namespace quelmo
