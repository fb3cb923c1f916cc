/*
 * Places two labels by hand: one fills the dialog with the splash picture or a text panel, the
 * other is created after it and so lies on top. ShowAbout runs the dialog, and a mouse press ends
 * it.
 */
#include "app/shell/about_box.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

#include "app/base/program_version.h"
#include "app/shell/splash_screen.h"

namespace quelmo {

namespace {

constexpr QSize kPlainSize(480, 320);

}  // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setWindowTitle(QStringLiteral("About..."));
  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("imgSplash"));
  const QPixmap splash = SplashPicture();
  has_picture_ = !splash.isNull();
  if (has_picture_) {
    picture->setPixmap(splash);
  } else {
    picture->setText(QStringLiteral("<h1>Quelmo</h1><p>a MySQL Stored Routine Debugger</p>"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setStyleSheet(QStringLiteral("background: #1d3557; color: white;"));
  }
  const QSize size = has_picture_ ? splash.size() : kPlainSize;
  picture->setGeometry(QRect(QPoint(0, 0), size));
  setFixedSize(size);

  version_ = new QLabel(ProgramVersion(), this);
  version_->setObjectName(QStringLiteral("lblVersion"));
  QFont small = version_->font();
  small.setPointSizeF(small.pointSizeF() * 0.8);
  version_->setFont(small);
  version_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  version_->setAlignment(Qt::AlignRight | Qt::AlignBottom);
  // On the plain 480 by 320 panel the label starts at 354, 294 and ends at 474, 314, six pixels
  // from both edges.
  version_->setGeometry(size.width() - 126, size.height() - 26, 120, 20);
}

void TfrmAbout::mousePressEvent(QMouseEvent* event) {
  event->accept();
  close();
}

void ShowAbout(QWidget* parent) {
  auto* about = new TfrmAbout(parent);
  // Closing frees the dialog, so the pointer must not be used after exec returns.
  about->setAttribute(Qt::WA_DeleteOnClose);
  about->exec();
}

}  // namespace quelmo
