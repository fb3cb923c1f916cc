/*
 * Keeps at most one wait window, tracked by g_wait_window. ShowWaitDialog creates, centres and
 * paints it before returning, because the caller's long work may keep the event loop from running.
 * Its text changes either directly through SetWaitDialogText or by a TWaitDialogTextEvent, which
 * takes effect once it is delivered.
 */
#include "app/dialogs/wait_dialog.h"

#include <QApplication>
#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QScreen>
#include <memory>

#include "app/base/command_line_switches.h"
#include "app/base/resource_bundle.h"
#include "app/dialogs/cursor_view.h"

namespace quelmo {

namespace {

// The pointer turns null by itself if the window is destroyed another way, by its parent or by
// being closed, so a later call can show a new one.
QPointer<TfrmWaitAMoment> g_wait_window;

// The window to centre on: the active one, else the first visible main window.
QWidget* Anchor() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->inherits("QMainWindow")) return top;
  return nullptr;
}

}  // namespace

TfrmWaitAMoment::TfrmWaitAMoment(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmWaitAMoment"));
  setWindowTitle(QStringLiteral("Please wait a moment..."));
  // It shows what is going on; the focus stays where the user left it.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_DeleteOnClose);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  colours.setColor(QPalette::WindowText, Qt::black);
  setPalette(colours);
  setStyleSheet(QStringLiteral("TfrmWaitAMoment { border: 1px solid black; }"));
  // A plain QWidget subclass needs this attribute to draw the style sheet's border.
  setAttribute(Qt::WA_StyledBackground);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 16, 16, 16);
  CursorView_ = new TCursorView(this);
  CursorView_->setObjectName(QStringLiteral("CursorView"));
  CursorView_->setFixedSize(32, 32);
  // The animated cursor of the resource bundle, when there is one; without it, no picture.
  const QByteArray cursor = ResourceBundleData(QLatin1String(kWaitCursorName));
  if (!cursor.isEmpty()) {
    // QMovie does not own its device, so the window does, and the buffer lives as long as the
    // window. An invalid movie is freed by the unique_ptr.
    auto* buffer = new QBuffer(this);
    buffer->setData(cursor);
    auto movie = std::make_unique<QMovie>(buffer);
    if (movie->isValid()) CursorView_->SetCursorHandle(movie.release());
  }
  layout->addWidget(CursorView_);
  lblText_ = new QLabel(QStringLiteral("Processing..."), this);
  lblText_->setObjectName(QStringLiteral("lblText"));
  // Text such as "<b>" is shown as it stands, not read as markup.
  lblText_->setTextFormat(Qt::PlainText);
  lblText_->setAlignment(Qt::AlignCenter);
  lblText_->setMinimumWidth(322);
  QFont font = lblText_->font();
  font.setBold(true);
  font.setItalic(true);
  font.setPixelSize(12);
  lblText_->setFont(font);
  layout->addWidget(lblText_, 1);
  setFixedHeight(74);
}

// The type is tested before the cast; all other events go to QWidget.
bool TfrmWaitAMoment::event(QEvent* event) {
  if (event->type() != TWaitDialogTextEvent::kType) return QWidget::event(event);
  lblText_->setText(static_cast<TWaitDialogTextEvent*>(event)->Text());
  return true;
}

TfrmWaitAMoment* TfrmWaitAMoment::Current() {
  return g_wait_window.data();
}

void ShowWaitDialog(const QString& caption, const QString& text) {
  if (g_wait_window || WaitDialogSuppressed()) return;
  QWidget* anchor = Anchor();
  auto* window = new TfrmWaitAMoment(anchor);
  if (!caption.isEmpty()) window->setWindowTitle(caption);
  if (!text.isEmpty()) window->TextLabel()->setText(text);
  // Has to precede the centring, which uses the window's size. A 400 x 74 window over a 1000 x 600
  // frame at (100, 100) goes to (599 - 199, 399 - 36) = (400, 363).
  window->adjustSize();
  const QRect over = anchor ? anchor->frameGeometry()
                     : QGuiApplication::primaryScreen()
                         ? QGuiApplication::primaryScreen()->availableGeometry()
                         : QRect();
  window->move(over.center() - window->rect().center());
  g_wait_window = window;
  window->show();
  window->repaint();
}

void SetWaitDialogText(const QString& text) {
  if (!g_wait_window) return;
  g_wait_window->TextLabel()->setText(text);
  g_wait_window->TextLabel()->repaint();
}

void HideWaitDialog() {
  if (!g_wait_window) return;
  TfrmWaitAMoment* window = g_wait_window.data();
  // Cleared first, so that Current() already answers null while the window is being hidden and
  // deleted.
  g_wait_window = nullptr;
  window->hide();
  delete window;
}

}  // namespace quelmo
