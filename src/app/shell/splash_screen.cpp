#include "app/shell/splash_screen.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QSplashScreen>
#include <QWindow>

#include "app/base/resource_bundle.h"

namespace quelmo {

namespace {

QPointer<TfrmSplash> g_splash;

// QSplashScreen hides on a click, before the program is ready; this one is dragged instead.
class TSplashWindow : public QSplashScreen {
 public:
  using QSplashScreen::QSplashScreen;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
  }
};

}  // namespace

QPixmap SplashPicture() {
  const QByteArray bytes = ResourceBundleData(QString::fromLatin1(kSplashPictureName));
  if (bytes.isEmpty()) return {};
  return QPixmap::fromImage(QImage::fromData(bytes, "JPG"));
}

TfrmSplash::TfrmSplash(const QPixmap& picture, std::chrono::milliseconds time)
    : window_(std::make_unique<TSplashWindow>(picture)) {
  timer_.setSingleShot(true);
  timer_.setInterval(time);
  connect(&timer_, &QTimer::timeout, this, &TfrmSplash::TimerFired);
  timer_.start();
}

TfrmSplash::~TfrmSplash() = default;

void TfrmSplash::TimerFired() {
  window_->close();
  emit Closed();
  deleteLater();
}

TfrmSplash* ShowSplash(std::chrono::milliseconds time) {
  if (g_splash) return g_splash;
  try {
    const QPixmap picture = SplashPicture();
    if (picture.isNull()) return nullptr;
    auto splash = std::make_unique<TfrmSplash>(picture, time);
    splash->Window()->show();
    // Painted now: the GUI thread is about to be busy building the main window.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    g_splash = splash.release();
    return g_splash;
  } catch (const std::exception&) {
    // The splash is decoration: start-up goes on without it.
    return nullptr;
  }
}

TfrmSplash* ThreadedSplash() {
  return g_splash;
}

}  // namespace quelmo
