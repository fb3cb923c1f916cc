#include "app/shell/dock_layout.h"

#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QToolBar>
#include <stdexcept>

#include "app/base/settings_file.h"
#include "app/base/user_notices.h"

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
  QString problem;
  const TSettingsStore settings = OpenIniSettings(file, &problem);
  if (problem.isEmpty()) {
    settings->setValue(QLatin1String(kStateKey), window.saveState(kDockLayoutVersion));
    problem = SyncSettings(*settings);
  }
  if (!problem.isEmpty()) throw std::runtime_error(problem.toStdString());
}

bool RestoreDockLayout(QMainWindow& window, const QString& file) {
  if (!QFileInfo::exists(file)) return false;
  bool restored = false;
  {
    QString problem;
    const TSettingsStore settings = OpenIniSettings(file, &problem);
    if (!problem.isEmpty()) {
      // Not a file: nothing to set aside, and nothing the program may rename.
      NoticeOnce(problem);
      return false;
    }
    const QVariant state = settings->value(QLatin1String(kStateKey));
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
