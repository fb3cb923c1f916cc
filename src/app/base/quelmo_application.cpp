#include "app/base/quelmo_application.h"

#include <QMetaObject>
#include <cstdio>

#include "app/base/dsa_dialogs.h"
#include "app/base/memory_shortage.h"

namespace quelmo {

TQuelmoApplication::TQuelmoApplication(int& argc, char** argv)
    : QApplication(argc, argv),
      ShowError([](const QString& text) { ShowMessageDSA(text, mtError); }) {}

bool TQuelmoApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    Report(std::current_exception());
    return false;
  }
}

QString TQuelmoApplication::EscapedErrorText(const std::exception_ptr& error) {
  if (IsMemoryShortage(error)) return NotEnoughMemoryText(QStringLiteral("finish the action"));
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& escaped) {
    return QString::fromUtf8(escaped.what());
  } catch (...) {
  }
  return QStringLiteral("An unknown error ended the action.");
}

void TQuelmoApplication::Report(const std::exception_ptr& error) {
  QString text;
  try {
    text = EscapedErrorText(error);
  } catch (...) {
    // Not even the text could be made: the fixed words still reach stderr.
    std::fputs("Quelmo: an error left an event handler, and its text could not be made.\n", stderr);
    return;
  }
  std::fprintf(stderr, "Quelmo: an error left an event handler: %s\n",
               text.toLocal8Bit().constData());
  std::fflush(stderr);
  // Not inside the event that failed (a paint, a nested loop's step): once it is over. Any
  // thread's events pass here; the box is the GUI thread's.
  try {
    QMetaObject::invokeMethod(
        this,
        [this, text] {
          if (showing_ || !ShowError) return;
          showing_ = true;
          try {
            ShowError(text);
          } catch (...) {
            std::fputs("Quelmo: the message could not be shown.\n", stderr);
          }
          showing_ = false;
        },
        Qt::QueuedConnection);
  } catch (...) {
    std::fputs("Quelmo: the message could not be shown.\n", stderr);
  }
}

}  // namespace quelmo
