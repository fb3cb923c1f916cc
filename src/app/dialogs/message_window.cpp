/*
 * Shows a list of messages in a grid, each with an icon and wrapped text, and lets the user copy
 * them. SetMessages keeps its own copy of the messages and fills the grid from it; row heights and
 * the clipboard text are later worked out from that copy, not from the grid cells. An event filter
 * on the grid's viewport measures the rows again when it is resized. ShowErrorWindow prepares an
 * exception's text and passes it to ShowMessageWindow, which runs the window with a single
 * message.
 */
#include "app/dialogs/message_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/base/global_comps.h"
#include "app/base/memory_shortage.h"

namespace quelmo {

namespace {

// Falls back to the style's own icons while there is no dmGlobalComps. The order of kStandard has
// to match the image numbers of TMessageItem.
QIcon MessageIcon(int image) {
  if (dmGlobalComps != nullptr) return dmGlobalComps->MessageImage(image);
  static constexpr QStyle::StandardPixmap kStandard[] = {
      QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning,
      QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxQuestion};
  // The clamp keeps the index inside the array: -1 gives the information icon and 7 the question
  // icon.
  return QApplication::style()->standardIcon(kStandard[std::clamp(image, 0, 3)]);
}

}  // namespace

TfrmMessage::TfrmMessage(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmMessage"));
  setWindowTitle(QStringLiteral("Messages"));
  resize(546, 244);
  grdMessages_ = new QTableWidget(0, 2, this);
  grdMessages_->setObjectName(QStringLiteral("grdMessages"));
  grdMessages_->horizontalHeader()->hide();
  grdMessages_->verticalHeader()->hide();
  grdMessages_->setColumnWidth(0, kIconColumnWidth);
  grdMessages_->setColumnWidth(1, kTextColumnWidth);
  grdMessages_->horizontalHeader()->setStretchLastSection(true);
  grdMessages_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdMessages_->setSelectionMode(QAbstractItemView::SingleSelection);
  grdMessages_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdMessages_->setWordWrap(true);
  grdMessages_->setIconSize(QSize(32, 32));
  grdMessages_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grdMessages_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The filter sits on the viewport because that is the widget whose width limits the text; the
  // grid's own size also includes frame and scroll bar.
  grdMessages_->viewport()->installEventFilter(this);

  auto* copy = new QAction(QStringLiteral("Copy to Clipboard"), this);
  copy->setObjectName(QStringLiteral("aCopyToClipboard"));
  copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  copy->setShortcutContext(Qt::WindowShortcut);
  copy->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogSaveButton));
  connect(copy, &QAction::triggered, this,
          WithinMemory(QStringLiteral("copy the message"), TellShortageInBox,
                       [this] { CopyToClipboard(); }));
  // Window context together with adding the action to the dialog lets Ctrl+C work wherever the
  // focus is in this window.
  addAction(copy);
  auto* copy_button = new QToolButton(this);
  copy_button->setObjectName(QStringLiteral("btnCopyToClipboard"));
  copy_button->setDefaultAction(copy);

  cbOnlyMessages_ =
      new QCheckBox(QStringLiteral("Don't show this dialog when there are only messages"), this);
  cbOnlyMessages_->setObjectName(QStringLiteral("cbOnlyMessages"));
  btnContinue_ = new QPushButton(QStringLiteral("Continue"), this);
  btnContinue_->setObjectName(QStringLiteral("btnContinue"));
  btnContinue_->setDefault(true);
  btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  connect(btnContinue_, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* top = new QHBoxLayout;
  top->addWidget(grdMessages_, 1);
  top->addWidget(copy_button, 0, Qt::AlignTop);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(cbOnlyMessages_, 1);
  bottom->addWidget(btnContinue_);
  bottom->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(bottom);
}

// Can be called again: the row count follows the new list and setItem replaces the old cells,
// which the table owns. Heights come last because they depend on the font set here and on
// messages_.
void TfrmMessage::SetMessages(const std::vector<TMessageItem>& messages) {
  messages_ = messages;
  grdMessages_->setFont(font());
  grdMessages_->setRowCount(static_cast<int>(messages.size()));
  for (int row = 0; row < static_cast<int>(messages.size()); ++row) {
    auto* icon = new QTableWidgetItem(MessageIcon(messages[row].image), QString());
    grdMessages_->setItem(row, 0, icon);
    auto* text = new QTableWidgetItem(messages[row].text.trimmed());
    text->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    grdMessages_->setItem(row, 1, text);
  }
  UpdateRowHeights();
}

int TfrmMessage::GetRowHeight(const QString& text) const {
  // With a viewport 500 pixels wide, the text is measured at 500 - 36 - 38 = 426. The lower bound
  // of 1 keeps the width positive when the viewport is still very narrow.
  const int width = std::max(1, grdMessages_->viewport()->width() - kIconColumnWidth - 38);
  const QRect measured = grdMessages_->fontMetrics().boundingRect(
      QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text.trimmed());
  // Text 16 pixels high gives a row of 32 + 4 = 36, so the 32-pixel icon fits; text 80 pixels high
  // gives 84.
  return std::max(32, measured.height()) + 4;
}

void TfrmMessage::UpdateRowHeights() {
  for (int row = 0; row < static_cast<int>(messages_.size()); ++row)
    grdMessages_->setRowHeight(row, GetRowHeight(messages_[row].text));
}

// The event is only observed: it goes on to the base class, so the viewport still handles its own
// resize.
bool TfrmMessage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grdMessages_->viewport() && event->type() == QEvent::Resize) UpdateRowHeights();
  return QDialog::eventFilter(watched, event);
}

void TfrmMessage::CopyToClipboard() const {
  QString text;
  // Each message brings a line break in front, and the final trim removes the first one: "a" and
  // "b" become "\r\na\r\nb" and are copied as "a\r\nb".
  for (const TMessageItem& message : messages_) text += QStringLiteral("\r\n") + message.text;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text.trimmed());
}

// With one message there is nothing to cancel, so the check box is hidden and Cancel disabled.
// Escape or closing the window still rejects the dialog, so callers can get Rejected as well as
// Accepted.
int ShowMessageWindow(const QString& text, int image) {
  TfrmMessage window(QApplication::activeWindow());
  window.OnlyMessagesCheckBox()->hide();
  window.SetMessages({{text, image}});
  window.CancelButton()->setEnabled(false);
  window.ContinueButton()->setEnabled(true);
  return window.exec();
}

// The search is case-sensitive and cuts at the first match: "No such table STATEMENT: SELECT 1"
// gives "No such table". Without a match the whole message is kept, and a message that starts with
// the word gives an empty text.
QString ErrorWindowText(const QString& message) {
  const qsizetype statement = message.indexOf(QLatin1String("STATEMENT:"));
  return (statement < 0 ? message : message.left(statement)).trimmed();
}

int ShowErrorWindow(const std::exception& error) {
  return ShowMessageWindow(ErrorWindowText(QString::fromUtf8(error.what())), 2);
}

}  // namespace quelmo
