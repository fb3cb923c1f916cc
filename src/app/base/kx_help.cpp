#include "app/base/kx_help.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include "app/base/dsa_dialogs.h"
#include "app/base/local_file_browser.h"
#include "foundation/file_io.h"

namespace quelmo {

namespace {

int HelpContextOf(const QWidget* widget) {
  for (; widget; widget = widget->parentWidget()) {
    int context = widget->property(kHelpContextProperty).toInt();
    if (context != 0) return context;
  }
  return 0;
}

// Moves the help window to the top level, where it stays as it was, when the modal dialog it
// was put under ends (before the dialog is freed and takes its children along).
class THelpOwnerWatch : public QObject {
 public:
  THelpOwnerWatch(QWidget& owner, QTextBrowser& window) : QObject(&owner), window_(&window) {
    owner.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && watched == parent()) {
      if (window_ && window_->parent() == parent()) {
        const bool shown = window_->isVisible();
        const QRect geometry = window_->geometry();
        window_->setParent(nullptr, window_->windowFlags());
        window_->setGeometry(geometry);
        if (shown) window_->show();
      }
      deleteLater();
    }
    return false;
  }

 private:
  QPointer<QTextBrowser> window_;
};

// F1 in a tool window: Qt keeps the shortcuts of the tool window's parent working there, so a
// shortcut of its own on F1 would be ambiguous with the parent's (the main window's Contents)
// and neither would fire. The key is kept off the shortcut map while the tool window has the
// focus, and shows the help once no widget of the window took it.
class TToolWindowHelpKey : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
      return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    event->accept();
    if (event->type() == QEvent::KeyPress) ShowHelp(0);
    return true;
  }
};

}  // namespace

TkxHelp::TkxHelp() : TkxSingleton(SingletonClassName()) {}

TkxHelp::~TkxHelp() {
  delete window_.data();
}

QTextBrowser* TkxHelp::HelpWindow() const {
  return window_.data();
}

QTextBrowser& TkxHelp::WindowUnder(QWidget* owner) {
  if (!window_) {
    window_ = new TLocalFileBrowser(owner);
    window_->setWindowFlags(Qt::Window);
    window_->setObjectName(QStringLiteral("HelpWindow"));
    window_->setWindowTitle(QStringLiteral("Help"));
    window_->setOpenExternalLinks(true);
    // Open help is no reason to keep the program running.
    window_->setAttribute(Qt::WA_QuitOnClose, false);
    window_->resize(800, 600);
  } else if (window_->parentWidget() != owner) {
    const QRect geometry = window_->geometry();
    window_->setParent(owner, window_->windowFlags());
    window_->setGeometry(geometry);
  } else {
    return *window_;
  }
  if (owner != nullptr) new THelpOwnerWatch(*owner, *window_);
  return *window_;
}

void TkxHelp::Report(const QString& message) {
  if (message_hook_) {
    message_hook_(message);
  } else {
    ShowMessageDSA(message, mtInformation);
  }
}

bool TkxHelp::ShowHelpFile(const QString& file, int context) {
  mode_ = THelpMode::hmHTMLHelp;
  QWidget* active = QApplication::activeWindow();
  if (context == 0) {
    context = HelpContextOf(QApplication::focusWidget());
    if (context == 0) context = HelpContextOf(active);
  }
  QString folder = file;
  if (folder.isEmpty() && active) folder = active->property(kHelpFileProperty).toString();
  if (folder.isEmpty()) folder = application_help_file_;

  const QString page_name =
      context == 0 ? QStringLiteral("index.html") : QStringLiteral("%1.html").arg(context);
  const QString page = QDir(folder).filePath(page_name);
  bool found = false;
  try {
    found = !folder.isEmpty() && RegularFileExists(page.toStdString());
  } catch (const EFOpenError& error) {
    Report(QString::fromStdString(error.what()));
    return false;
  }
  if (!found) {
    Report(context == 0 ? QStringLiteral("The help page \"%1\" was not found.").arg(page)
                        : QStringLiteral("No help page was found for help context %1 (\"%2\").")
                              .arg(context)
                              .arg(page));
    return false;
  }
  // A modal dialog blocks every window but its own children.
  QTextBrowser& window = WindowUnder(QApplication::activeModalWidget());
  window.setSource(QUrl::fromLocalFile(page));
  window.show();
  window.raise();
  window.activateWindow();
  return true;
}

bool ShowHelp(int context) {
  return ShowHelpFile(QString(), context);
}

bool ShowHelpFile(const QString& file, int context) {
  return TkxHelp::Instance()->ShowHelpFile(file, context);
}

void InstallHelpKey(QWidget& window, int context) {
  if (context != 0) window.setProperty(kHelpContextProperty, context);
  if (window.windowType() == Qt::Tool) {
    window.installEventFilter(new TToolWindowHelpKey(&window));
    return;
  }
  auto* key = new QShortcut(QKeySequence(Qt::Key_F1), &window);
  key->setObjectName(QStringLiteral("HelpKey"));
  key->setContext(Qt::WindowShortcut);
  QObject::connect(key, &QShortcut::activated, &window, [] { ShowHelp(0); });
}

}  // namespace quelmo
