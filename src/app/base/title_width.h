// The width a window needs for the window manager to show its title whole.
#pragma once

class QWidget;

namespace quelmo {

// The title's width in the window's font, half as much again (title bars often use a larger or
// bold font), and room for the window's icon and its buttons beside the title.
int TitleFitWidth(const QWidget& window);

}  // namespace quelmo
