/*
 * Passes each distinct text on once, to the held list or to a warning box.
 */
#include "app/base/user_notices.h"

#include <QCoreApplication>
#include <QSet>
#include <QTimer>

#include "app/base/dsa_dialogs.h"

namespace quelmo {

namespace {

QSet<QString> g_told;
bool g_holding = false;
QStringList g_held;

}  // namespace

void NoticeOnce(const QString& text) {
  if (g_told.contains(text)) return;
  g_told.insert(text);
  if (g_holding) {
    g_held << text;
    return;
  }
  // The zero timer lets the caller return first, so the box does not open in the middle of its
  // work.
  if (QCoreApplication* app = QCoreApplication::instance())
    QTimer::singleShot(0, app, [text] { ShowMessageDSA(text, mtWarning); });
}

void HoldNotices() {
  g_holding = true;
}

QStringList TakeHeldNotices() {
  g_holding = false;
  return std::exchange(g_held, {});
}

}  // namespace quelmo
