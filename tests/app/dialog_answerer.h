// Answers the next modal dialog of a class from inside its event loop, so a test can call a
// function that shows one and blocks: `answer` gets the dialog once it is up (and closes it).
#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <functional>

namespace quelmo::app_test {

template <class TDialog>
class DialogAnswerer : public QObject {
 public:
  explicit DialogAnswerer(std::function<void(TDialog&)> answer) : answer_(std::move(answer)) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || !dialog->isVisible()) return;
      timer_.stop();
      ++times_shown_;
      answer_(*dialog);
    });
    timer_.start(5);
  }

  int times_shown() const { return times_shown_; }

 private:
  std::function<void(TDialog&)> answer_;
  int times_shown_ = 0;
  QTimer timer_;
};

}  // namespace quelmo::app_test
