#include "app/base/kx_help.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include "app/base/dsa_dialogs.h"

namespace quelmo {

namespace {

int HelpContextOf(const QWidget* widget) {
  for (; widget; widget = widget->parentWidget()) {
    int context = widget->property(kHelpContextProperty).toInt();
    if (context != 0) return context;
  }
  return 0;
}

}  // namespace

TkxHelp::TkxHelp() : TkxSingleton(SingletonClassName()) {}

TkxHelp::~TkxHelp() = default;

QTextBrowser* TkxHelp::HelpWindow() const {
  return window_.get();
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
  if (folder.isEmpty() || !QFileInfo(page).isFile()) {
    Report(context == 0 ? QStringLiteral("The help page \"%1\" was not found.").arg(page)
                        : QStringLiteral("No help page was found for help context %1 (\"%2\").")
                              .arg(context)
                              .arg(page));
    return false;
  }
  if (!window_) {
    window_ = std::make_unique<QTextBrowser>();
    window_->setWindowTitle(QStringLiteral("Help"));
    window_->setOpenExternalLinks(true);
    window_->resize(800, 600);
  }
  window_->setSource(QUrl::fromLocalFile(page));
  window_->show();
  window_->raise();
  window_->activateWindow();
  return true;
}

bool ShowHelp(int context) {
  return ShowHelpFile(QString(), context);
}

bool ShowHelpFile(const QString& file, int context) {
  return TkxHelp::Instance()->ShowHelpFile(file, context);
}

}  // namespace quelmo
