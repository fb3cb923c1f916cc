/*
 * Builds a strip of a close button, a text field and two search buttons, and turns their clicks
 * and edits into signals. It searches nothing itself: FindNext, FindPrevious and TextChanged carry
 * the trimmed text to whoever connects. The handlers that build that text run inside WithinMemory.
 * Closing only hides the bar, so the typed text is still there at the next Open.
 */
#include "app/dialogs/find_text_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "app/base/application_images.h"
#include "app/base/memory_shortage.h"

namespace quelmo {

TFindTextBar::TFindTextBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlFindText"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  btnFindClose_ = new QToolButton(this);
  btnFindClose_->setObjectName(QStringLiteral("btnFindClose"));
  btnFindClose_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  btnFindClose_->setToolTip(QStringLiteral("Close Find Text Bar"));
  btnFindClose_->setAccessibleName(QStringLiteral("Close Find Text Bar"));
  btnFindClose_->setAutoRaise(true);
  auto* label = new QLabel(QStringLiteral("Find:"), this);
  edFindText_ = new QLineEdit(this);
  edFindText_->setObjectName(QStringLiteral("edFindText"));
  label->setBuddy(edFindText_);
  btnFindNext_ = new QPushButton(ApplicationImage(45), QStringLiteral("&Next"), this);
  btnFindNext_->setObjectName(QStringLiteral("btnFindNext"));
  btnFindPrevious_ = new QPushButton(ApplicationImage(42), QStringLiteral("&Previous"), this);
  btnFindPrevious_->setObjectName(QStringLiteral("btnFindPrevious"));
  layout->addWidget(btnFindClose_);
  layout->addWidget(label);
  layout->addWidget(edFindText_, 1);
  layout->addWidget(btnFindNext_);
  layout->addWidget(btnFindPrevious_);
  // The button leaves the focus to Qt, unlike Escape, which gives it to the parent.
  connect(btnFindClose_, &QToolButton::clicked, this, &QWidget::hide);
  const QString find = QStringLiteral("find the text");
  connect(btnFindNext_, &QPushButton::clicked, this, WithinMemory(find, TellShortageInBox, [this] {
            emit FindNext(edFindText_->text().trimmed());
          }));
  connect(btnFindPrevious_, &QPushButton::clicked, this,
          WithinMemory(find, TellShortageInBox,
                       [this] { emit FindPrevious(edFindText_->text().trimmed()); }));
  // textChanged also fires when code sets the text, and a change in outer spaces alone sends the
  // same trimmed text again.
  connect(edFindText_, &QLineEdit::textChanged, this,
          WithinMemory(find, TellShortageInBox,
                       [this](const QString& text) { emit TextChanged(text.trimmed()); }));
  hide();
}

// A key reaches the bar when the focused child leaves it unhandled, as QLineEdit does with Escape.
void TFindTextBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) {
    QWidget::keyPressEvent(event);
    return;
  }
  hide();
  if (parentWidget() != nullptr) parentWidget()->setFocus();
}

void TFindTextBar::Open() {
  show();
  edFindText_->setFocus(Qt::ShortcutFocusReason);
}

}  // namespace quelmo
