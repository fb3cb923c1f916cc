/*
 * Handles modal dialogs from timers, which keep firing inside the nested event loop while the
 * caller is blocked. One poller waits for a visible message box, copies what it shows and then
 * dismisses it. The other times whichever dialog is active and, once its patience runs out,
 * reports a test failure and rejects the dialog. Both have to be created before the call that
 * blocks.
 */
#include "modal_answerer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

namespace quelmo::app_test {

namespace {

QString Plain(QString text) {
  return text.remove(QLatin1Char('&'));
}

}  // namespace

ModalAnswerer::ModalAnswerer(Action action, QMessageBox::StandardButton button, bool tick_check_box)
    : action_(action), button_(button), tick_(tick_check_box) {
  connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::Poll);
  timer_.start(5);
}

void ModalAnswerer::Poll() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  // The timer keeps running, so a box that is not up yet is looked for again at the next poll.
  if (!box || !box->isVisible()) return;
  timer_.stop();  // one box per answerer
  ++times_shown_;
  // The contents are copied before the box is answered, since the caller may destroy it
  // afterwards.
  seen_ = SeenMessageBox{};
  seen_.title = box->windowTitle();
  seen_.text = box->text();
  seen_.icon = box->icon();
  for (QAbstractButton* button : box->buttons()) seen_.buttons << Plain(button->text());
  if (box->defaultButton()) seen_.default_button = Plain(box->defaultButton()->text());
  if (QCheckBox* check_box = box->checkBox()) {
    seen_.has_check_box = true;
    seen_.check_box_name = check_box->objectName();
    seen_.check_box_text = check_box->text();
    // Ticked before the button is clicked, so the caller finds the box checked when its dialog
    // returns.
    if (tick_) check_box->setChecked(true);
  }
  switch (action_) {
    case Action::kClick:
      if (QAbstractButton* button = box->button(button_)) {
        button->click();
        return;
      }
      [[fallthrough]];  // no such button: get the box out of the way
    case Action::kEscape: {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(box, &escape);
      return;
    }
    case Action::kClose:
      box->close();
      return;
  }
}

UnansweredModalGuard::UnansweredModalGuard(int patience_ms) : patience_ms_(patience_ms) {
  connect(&timer_, &QTimer::timeout, this, &UnansweredModalGuard::Poll);
  timer_.start(100);
}

void UnansweredModalGuard::Poll() {
  auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // A change of the active dialog restarts the clock. `watched_` is only compared, never
  // dereferenced, so it may outlive its dialog.
  if (!dialog || !dialog->isVisible() || dialog != watched_) {
    watched_ = dialog;
    since_ms_ = now;
    return;
  }
  if (now - since_ms_ < patience_ms_) return;
  auto* box = qobject_cast<QMessageBox*>(dialog);
  ADD_FAILURE() << "a modal " << dialog->metaObject()->className() << " was left unanswered: "
                << (box ? box->text() : dialog->windowTitle()).toStdString();
  // Forgetting the dialog gives the next one a full count, even if it gets the same address.
  watched_ = nullptr;
  dialog->reject();
}

}  // namespace quelmo::app_test
