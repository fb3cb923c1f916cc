#include "app/base/application_images.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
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

}  // namespace

QIcon ApplicationImage(int index) {
  static const std::map<int, QStyle::StandardPixmap> kStandard = {
      {0, QStyle::SP_DriveHDIcon},              // registration
      {1, QStyle::SP_DriveNetIcon},             // connected registration
      {2, QStyle::SP_DirIcon},                  // procedure group
      {3, QStyle::SP_FileIcon},                 // procedure
      {4, QStyle::SP_DirIcon},                  // trigger group
      {5, QStyle::SP_FileLinkIcon},             // trigger
      {6, QStyle::SP_ArrowLeft},                // output parameters
      {7, QStyle::SP_ArrowRight},               // input parameters, variables panel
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
      {393, QStyle::SP_FileIcon},               // a BLOB that is not NULL
  };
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
