/*
 * Loads what a shown page asks for: qrc names go to QTextBrowser, absolute local paths are read
 * whole, and other names give an empty result.
 */
#include "app/base/local_file_browser.h"

#include <QByteArray>
#include <QDir>
#include <QUrl>

#include "app/base/user_notices.h"
#include "foundation/file_io.h"

namespace quelmo {

QVariant TLocalFileBrowser::loadResource(int type, const QUrl& name) {
  if (name.scheme() == QLatin1String("qrc")) return QTextBrowser::loadResource(type, name);
  const QUrl url = name.isRelative() && source().isValid() ? source().resolved(name) : name;
  const QString file = url.isLocalFile() ? url.toLocalFile() : url.path();
  // Anything else would be looked for in the current folder, which holds nothing of ours.
  if (!QDir::isAbsolutePath(file) || !(url.isLocalFile() || url.scheme().isEmpty())) return {};
  try {
    const std::string bytes = ReadFileBytes(file.toStdString());
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
  } catch (const EFOpenError& error) {
    // The open error ends here as a notice instead of passing into Qt's page loading.
    NoticeOnce(QString::fromStdString(error.what()));
    return {};
  }
}

}  // namespace quelmo
