#include "app/base/resource_bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QResource>
#include <QStringList>

namespace quelmo {

namespace {

// Mounted under its own root so its names cannot clash with resources built into the program.
constexpr char kMountRoot[] = "/quelmo_res";

QString g_loaded_file;

}  // namespace

bool LoadResourceBundle(const QStringList& folders) {
  UnloadResourceBundle();
  QStringList search = folders;
  if (search.isEmpty()) {
    const QString program = QCoreApplication::applicationDirPath();
    search << program << QDir(program).filePath(QStringLiteral("../share/quelmo"));
  }
  for (const QString& folder : search) {
    const QString file = QDir(folder).filePath(QString::fromLatin1(kResourceBundleName));
    if (QFile::exists(file) && QResource::registerResource(file, QString::fromLatin1(kMountRoot))) {
      g_loaded_file = file;
      return true;
    }
  }
  return false;
}

void UnloadResourceBundle() {
  if (g_loaded_file.isEmpty()) return;
  QResource::unregisterResource(g_loaded_file, QString::fromLatin1(kMountRoot));
  g_loaded_file.clear();
}

bool IsResourceBundleLoaded() {
  return !g_loaded_file.isEmpty();
}

QByteArray ResourceBundleData(const QString& name) {
  if (!IsResourceBundleLoaded()) return {};
  QFile file(QStringLiteral(":%1/%2").arg(QString::fromLatin1(kMountRoot), name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace quelmo
