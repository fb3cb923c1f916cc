/*
 * Shows the busy cursor as a single entry on Qt's override cursor stack, and empties that stack to
 * end it.
 */
#include "app/base/hour_glass.h"

#include <QCursor>
#include <QGuiApplication>

namespace quelmo {

void HourGlassOn() {
  if (QGuiApplication::overrideCursor()) {
    QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
  } else {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
}

void HourGlassOff() {
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

}  // namespace quelmo
