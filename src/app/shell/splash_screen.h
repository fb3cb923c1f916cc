// The splash: the bundle's picture, shown before the main window is built and closed by a
// timer on the GUI thread, so it closes at the first event the program handles once the time
// has passed (however long building the main window takes). A click does not close it; a drag
// moves it. Without the resource bundle or its picture there is no splash, and no message.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QTimer>
#include <chrono>
#include <memory>

class QSplashScreen;

namespace quelmo {

inline constexpr char kSplashPictureName[] = "SPLASH_MYSQL_JPG";
inline constexpr std::chrono::milliseconds kSplashTime{2500};

// The bundle's splash picture (a JPEG), decoded; null when there is none or it is damaged.
QPixmap SplashPicture();

class TfrmSplash : public QObject {
  Q_OBJECT

 public:
  TfrmSplash(const QPixmap& picture, std::chrono::milliseconds time);
  ~TfrmSplash() override;

  QSplashScreen* Window() const { return window_.get(); }

 signals:
  // The timer closed the splash; the object deletes itself next.
  void Closed();

 private:
  void TimerFired();

  std::unique_ptr<QSplashScreen> window_;
  QTimer timer_;
};

// Shows the splash and answers it, or the one already up; null when there is no picture or the
// splash could not be shown (start-up goes on without it). `time` is a seam for tests.
TfrmSplash* ShowSplash(std::chrono::milliseconds time = kSplashTime);
// The splash that is up, or null.
TfrmSplash* ThreadedSplash();

}  // namespace quelmo
