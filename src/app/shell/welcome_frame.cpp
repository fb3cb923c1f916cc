/*
 * Turns an HTML template from the data folder into the start page, and clicks on its links into
 * signals. LoadWelcomePage fills the template's markers and gives the text to the browser; a click
 * comes back through anchorClicked to LinkActivated, which reads a command from the link's
 * fragment. BuildWelcomeDatabasesRow writes the connect links that LinkActivated takes apart, so
 * the two must agree on prefix and encoding.
 */
#include "app/shell/welcome_frame.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <optional>
#include <string>

#include "app/base/edition_specific.h"
#include "app/base/local_file_browser.h"
#include "app/base/user_notices.h"
#include "foundation/file_io.h"
#include "schema/db_registration.h"
#include "schema/db_registration_manager.h"

namespace quelmo {

namespace {

const QLatin1String kRegisterCommand("LOCAL_CMD_DB_REGISTER");
const QLatin1String kHelpCommand("LOCAL_CMD_CALLHELP");
const QLatin1String kConnectCommand("LOCAL_CMD_CONNECT_DB:");

}  // namespace

QString BuildWelcomeDatabasesRow() {
  TDBRegistrationManager& manager = TDBRegistrationManager::Instance();
  if (manager.GetCount() == 0) return {};
  QString row =
      QStringLiteral("<tr><td colspan=\"2\"><h3>Connect to a registered database</h3><ul>");
  for (int i = 0; i < manager.GetCount(); ++i) {
    const TDBRegistration* registration = manager.GetRegistration(i);
    const QByteArray identity =
        QUrl::toPercentEncoding(QString::fromStdString(registration->GetIDAsString()));
    // One arg call with three values, not three chained ones: the identity "a,b" is encoded as
    // "a%2Cb", and a later arg would take its "%2" for a place marker.
    row += QStringLiteral("<li><a href=\"#%1%2\">%3</a></li>")
               .arg(kConnectCommand, QString::fromLatin1(identity),
                    QString::fromStdString(registration->GetAlias()).toHtmlEscaped());
  }
  return row + QStringLiteral("</ul></td></tr>");
}

TfrmWelcomeFrame::TfrmWelcomeFrame(QWidget* parent) : TfrmQuelmoFrame(parent) {
  setObjectName(QStringLiteral("TfrmWelcomeFrame"));
  browserWelcome_ = new TLocalFileBrowser(this);
  browserWelcome_->setObjectName(QStringLiteral("browserWelcome"));
  // Links are commands: the browser must not follow them itself.
  browserWelcome_->setOpenLinks(false);
  browserWelcome_->setFrameShape(QFrame::NoFrame);
  connect(browserWelcome_, &QTextBrowser::anchorClicked, this, &TfrmWelcomeFrame::LinkActivated);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browserWelcome_);
}

void TfrmWelcomeFrame::LoadWelcomePage() {
  const QString file = DataFolderFile(QStringLiteral("Welcome/index.htm"));
  std::optional<std::string> bytes;
  try {
    // A page that is not there is no news; one that cannot be read is.
    if (RegularFileExists(file.toStdString())) bytes = ReadFileBytes(file.toStdString());
  } catch (const EFOpenError& error) {
    // `bytes` stays empty here, so the page is cleared below just as for a missing file.
    NoticeOnce(QString::fromStdString(error.what()));
  }
  if (bytes) {
    QString page = QString::fromUtf8(bytes->data(), qsizetype(bytes->size()));
    page.replace(QLatin1String("#APP_NAME"), QLatin1String("Quelmo for MySQL"));
    const int row = page.indexOf(QLatin1String("#DATABASES_ROW"));
    // Replaced by position, so only the first marker becomes the row. It goes in after #APP_NAME
    // was handled, so an alias holding that text keeps it.
    if (row >= 0) page.replace(row, int(qstrlen("#DATABASES_ROW")), BuildWelcomeDatabasesRow());
    const QString folder = QUrl::fromLocalFile(DataFolderFile(QStringLiteral("Welcome/")))
                               .toString(QUrl::FullyEncoded);
    // The backslash is part of the marker and goes with it, so the file name behind it joins
    // straight onto the folder's URL.
    page.replace(QLatin1String("#LOCALFILE\\"), folder.toHtmlEscaped());
    browserWelcome_->setHtml(page);
  } else {
    browserWelcome_->clear();
  }
  emit PageLoaded();
}

void TfrmWelcomeFrame::LinkActivated(const QUrl& link) {
  // Decoding undoes the percent-encoding of the row: "a%2Cb" is "a,b" again, and what follows the
  // connect prefix is the identity as the registration gave it.
  const QString command = link.fragment(QUrl::FullyDecoded);
  if (command.contains(kRegisterCommand))
    emit RegisterDatabaseRequested();
  else if (command.contains(kHelpCommand))
    emit HelpRequested();
  else if (command.startsWith(kConnectCommand))
    emit ConnectRequested(command.mid(kConnectCommand.size()));
}

}  // namespace quelmo
