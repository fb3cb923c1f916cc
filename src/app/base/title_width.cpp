/*
 * Estimates a window's width from its title: 200 pixels of text give 300 + 160 = 460.
 */
#include "app/base/title_width.h"

#include <QFontMetrics>
#include <QWidget>

namespace quelmo {

int TitleFitWidth(const QWidget& window) {
  const int title = window.fontMetrics().horizontalAdvance(window.windowTitle());
  return title * 3 / 2 + 160;
}

}  // namespace quelmo
