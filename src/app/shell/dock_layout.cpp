#include "app/shell/dock_layout.h"

#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QToolBar>

namespace quelmo {

namespace {

// Raised whenever the set of panels or toolbars changes, so an older layout is not forced on
// a window it does not fit.
constexpr int kDockLayoutVersion = 1;
const char kStateKey[] = "Layout/State";

bool IsOnAScreen(const QRect& frame) {
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen->availableGeometry().intersects(frame)) return true;
  return false;
}

void BringPanelsBack(QMainWindow& window) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  for (QDockWidget* panel : window.findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
    panel->show();
    if (panel->isFloating() && screen && !IsOnAScreen(panel->frameGeometry()))
      panel->move(screen->availableGeometry().topLeft() + QPoint(40, 40));
  }
  for (QToolBar* bar : window.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) bar->show();
  // Shown as the window is, floating panels would end up behind it: they come to the front
  // once it is up.
  QMetaObject::invokeMethod(
      &window,
      [&window] {
        for (QDockWidget* panel : window.findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
          if (panel->isFloating() && panel->isVisible()) panel->raise();
      },
      Qt::QueuedConnection);
}

}  // namespace

void SaveDockLayout(const QMainWindow& window, const QString& file) {
  QSettings settings(file, QSettings::IniFormat);
  settings.setValue(QLatin1String(kStateKey), window.saveState(kDockLayoutVersion));
  settings.sync();
}

bool RestoreDockLayout(QMainWindow& window, const QString& file) {
  if (!QFileInfo::exists(file)) return false;
  bool restored = false;
  {
    QSettings settings(file, QSettings::IniFormat);
    const QVariant state = settings.value(QLatin1String(kStateKey));
    restored = state.typeId() == QMetaType::QByteArray &&
               window.restoreState(state.toByteArray(), kDockLayoutVersion);
  }
  if (!restored) {
    const QString bad = file + QStringLiteral(".bad");
    QFile::remove(bad);
    QFile::rename(file, bad);
    return false;
  }
  BringPanelsBack(window);
  return true;
}

}  // namespace quelmo
