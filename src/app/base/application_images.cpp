#include "app/base/application_images.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QStyle>
#include <map>

namespace quelmo {

namespace {

QIcon Standard(QStyle::StandardPixmap pixmap) {
  return QApplication::style()->standardIcon(pixmap);
}

// The gutter-style breakpoint dot.
QIcon Dot(const QColor& fill) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(fill.darker(150));
  painter.setBrush(fill);
  painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
  return QIcon(pixmap);
}

// An arrow along the middle of the picture, pointing right, left or both ways: what goes into
// a routine, what comes out of it, and both.
enum class TArrow { kIn, kOut, kBoth };
QIcon Arrow(TArrow direction, const QColor& fill) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(fill.darker(160), 1));
  painter.setBrush(fill);
  // A shaft 4 high from x 1 to 15 with a head 9 high and 5 long at one or both ends.
  QPolygonF arrow;
  const bool left = direction != TArrow::kIn;
  const bool right = direction != TArrow::kOut;
  if (left)
    arrow << QPointF(0.5, 8) << QPointF(5.5, 3.5) << QPointF(5.5, 6);
  else
    arrow << QPointF(1.5, 6);
  if (right)
    arrow << QPointF(10.5, 6) << QPointF(10.5, 3.5) << QPointF(15.5, 8) << QPointF(10.5, 12.5)
          << QPointF(10.5, 10);
  else
    arrow << QPointF(14.5, 6) << QPointF(14.5, 10);
  if (left)
    arrow << QPointF(5.5, 10) << QPointF(5.5, 12.5);
  else
    arrow << QPointF(1.5, 10);
  painter.drawPolygon(arrow);
  return QIcon(pixmap);
}

// A local variable: a small box, unlike the parameters' arrows.
QIcon LocalVariable() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor fill(0x50, 0x80, 0xD0);
  painter.setPen(QPen(fill.darker(160), 1));
  painter.setBrush(fill.lighter(130));
  painter.drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 2, 2);
  return QIcon(pixmap);
}

}  // namespace

QIcon ApplicationImage(int index) {
  static const std::map<int, QStyle::StandardPixmap> kStandard = {
      {0, QStyle::SP_DriveHDIcon},              // registration
      {1, QStyle::SP_DriveNetIcon},             // connected registration
      {2, QStyle::SP_DirIcon},                  // procedure group
      {3, QStyle::SP_FileIcon},                 // procedure
      {4, QStyle::SP_DirIcon},                  // trigger group
      {5, QStyle::SP_FileLinkIcon},             // trigger
      {8, QStyle::SP_DialogOpenButton},         // open additional routines
      {9, QStyle::SP_MediaPlay},                // debug routine
      {10, QStyle::SP_MediaSeekForward},        // run to cursor
      {11, QStyle::SP_MediaSkipForward},        // step over
      {12, QStyle::SP_ArrowDown},               // trace into
      {13, QStyle::SP_ArrowUp},                 // step out
      {14, QStyle::SP_ArrowForward},            // execution point, call stack
      {15, QStyle::SP_BrowserReload},           // reset
      {17, QStyle::SP_FileDialogListView},      // breakpoints panel
      {18, QStyle::SP_FileDialogContentsView},  // add watch
      {19, QStyle::SP_FileDialogContentsView},  // watches panel
      {20, QStyle::SP_MessageBoxInformation},   // messages panel
      {22, QStyle::SP_MediaPlay},               // run, last statement
      {23, QStyle::SP_FileDialogDetailedView},  // results panel
      {24, QStyle::SP_DriveHDIcon},             // registered databases panel
      {29, QStyle::SP_FileDialogInfoView},      // evaluate/modify
      {30, QStyle::SP_DialogApplyButton},       // commit
      {31, QStyle::SP_DialogCancelButton},      // rollback
      {32, QStyle::SP_FileDialogContentsView},  // find
      {33, QStyle::SP_ArrowDown},               // find next
      {34, QStyle::SP_FileDialogContentsView},  // find in database
      {35, QStyle::SP_FileDialogNewFolder},     // register database
      {36, QStyle::SP_TrashIcon},               // unregister database
      {37, QStyle::SP_FileDialogInfoView},      // registration properties
      {38, QStyle::SP_FileDialogListView},      // browse a table's rows
      {39, QStyle::SP_TitleBarNormalButton},    // copy values
      {41, QStyle::SP_DialogSaveButton},        // save parameter values
      {42, QStyle::SP_ArrowUp},                 // find previous
      {45, QStyle::SP_ArrowDown},               // find next (bar)
      {65, QStyle::SP_FileDialogDetailedView},  // SQL editor
      {67, QStyle::SP_DriveNetIcon},            // connect
      {68, QStyle::SP_DirHomeIcon},             // welcome
      {69, QStyle::SP_DirIcon},                 // function group
      {70, QStyle::SP_FileIcon},                // function
      {73, QStyle::SP_MessageBoxInformation},   // hint
      {74, QStyle::SP_MessageBoxWarning},       // warning
      {75, QStyle::SP_MessageBoxCritical},      // error
      {80, QStyle::SP_MediaPause},              // pause
      {81, QStyle::SP_BrowserStop},             // interrupt a running statement
      {393, QStyle::SP_FileIcon},               // a BLOB that is not NULL
  };
  // Parameters: output (and a function's result), input, both; a local variable.
  if (index == 6) return Arrow(TArrow::kOut, QColor(0xE0, 0x90, 0x30));
  if (index == 7) return Arrow(TArrow::kIn, QColor(0x40, 0xA8, 0x40));
  if (index == 27) return Arrow(TArrow::kBoth, QColor(0x90, 0x60, 0xC0));
  if (index == 28) return LocalVariable();
  if (index == 16 || index == 25) return Dot(QColor(200, 30, 30));  // (enabled) breakpoint
  if (index == 26) return Dot(QColor(160, 160, 160));               // disabled breakpoint
  auto found = kStandard.find(index);
  return found != kStandard.end() ? Standard(found->second) : QIcon();
}

QIcon MessageImage(int index) {
  static constexpr QStyle::StandardPixmap kMessage[] = {
      QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
      QStyle::SP_MessageBoxQuestion};
  if (index < 0 || index >= int(std::size(kMessage))) return {};
  return Standard(kMessage[index]);
}

}  // namespace quelmo
