// The main window's dock layout between runs: Qt's saved state of the panels and toolbars in
// the ini file "DockingSettings.ini" of the data folder, read at the first show and written on
// close.
#pragma once

#include <QString>

class QMainWindow;

namespace quelmo {

inline constexpr char kDockingSettingsFileName[] = "DockingSettings.ini";

// Writes the window's state under its version. Raises std::runtime_error, naming the file, when
// something other than a regular file is in its place.
void SaveDockLayout(const QMainWindow& window, const QString& file);
// Restores the state in `file`. Answers false when there is no file, or when Qt refuses what it
// holds (damaged, another version): a refused file is renamed to ".bad" (the last one kept) so
// the next close writes a fresh one, and the window keeps its layout. After a restore every
// panel shows and floats on a screen: a saved state can hide panels, which have no way back.
// Something other than a regular file in its place is told once (NoticeOnce) and left as it is.
bool RestoreDockLayout(QMainWindow& window, const QString& file);

}  // namespace quelmo
