// Answers the next modal message box from inside its event loop, so a test can call a function
// that shows one and blocks. It records what the box showed, ticks its check box when asked,
// and then clicks a button, presses Esc or closes the window. It answers one box; until then it
// keeps watching, so give each answerer the scope of the call it answers.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace quelmo::app_test {

struct SeenMessageBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;     // texts without "&"
  QString default_button;  // text without "&"
  bool has_check_box = false;
  QString check_box_name;
  QString check_box_text;
};

class ModalAnswerer : public QObject {
 public:
  enum class Action { kClick, kEscape, kClose };

  // Clicks `button` (kClick), or dismisses the box the way `action` says.
  ModalAnswerer(Action action, QMessageBox::StandardButton button, bool tick_check_box);

  int times_shown() const { return times_shown_; }
  const SeenMessageBox& seen() const { return seen_; }

 private:
  void Poll();

  Action action_;
  QMessageBox::StandardButton button_;
  bool tick_;
  int times_shown_ = 0;
  SeenMessageBox seen_;
  QTimer timer_;
};

// Keeps a test from hanging on a modal dialog nothing answers (a message shown later than the
// test expected, or one it did not expect): a dialog still up after `patience` is a test
// failure naming its text, and it is rejected so the test goes on. Make one for the whole run.
class UnansweredModalGuard : public QObject {
 public:
  explicit UnansweredModalGuard(int patience_ms);

 private:
  void Poll();

  int patience_ms_;
  QWidget* watched_ = nullptr;
  qint64 since_ms_ = 0;
  QTimer timer_;
};

}  // namespace quelmo::app_test
