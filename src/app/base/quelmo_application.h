// TQuelmoApplication: the program's application object, and the last resort for an exception
// that leaves an event handler. Qt cannot carry one through its event loop (the program would
// end), so the event's delivery ends there, the error is written to stderr and told in a message
// box, and the program goes on. Slots of our own end their errors themselves; this catches what
// one of them missed.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

namespace quelmo {

class TQuelmoApplication : public QApplication {
 public:
  TQuelmoApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // What the user reads of an error that left an event handler: "Not enough memory to ..." for
  // a shortage of memory, else the error's own text.
  static QString EscapedErrorText(const std::exception_ptr& error);

  // Tells the user, on the GUI thread after the event: a message box unless a test answers here.
  std::function<void(const QString& text)> ShowError;

 private:
  void Report(const std::exception_ptr& error);

  bool showing_ = false;  // a box is up: later errors go to stderr only
};

}  // namespace quelmo
