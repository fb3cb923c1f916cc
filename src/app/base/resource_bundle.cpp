/*
 * Finds a resource file in a list of folders, registers its bytes with Qt and reads single
 * resources back through Qt's ":" paths. The file name and the bytes are shared state, both set
 * while a bundle is registered and both empty otherwise. Loading unloads first, so at most one
 * bundle is registered here at a time.
 */
#include "app/base/resource_bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QResource>
#include <QStringList>
#include <string>

#include "app/base/user_notices.h"
#include "foundation/file_io.h"

namespace quelmo {

namespace {

// Mounted under its own root so its names cannot clash with resources built into the program.
constexpr char kMountRoot[] = "/quelmo_res";

QString g_loaded_file;
// The bundle's bytes: Qt reads its resources in place while it is registered.
QByteArray g_loaded_data;

const uchar* LoadedData() {
  return reinterpret_cast<const uchar*>(g_loaded_data.constData());
}

}  // namespace

bool LoadResourceBundle(const QStringList& folders) {
  UnloadResourceBundle();
  QStringList search = folders;
  if (search.isEmpty()) {
    const QString program = QCoreApplication::applicationDirPath();
    // A program in /opt/q/bin also looks in /opt/q/bin/../share/quelmo.
    search << program << QDir(program).filePath(QStringLiteral("../share/quelmo"));
  }
  for (const QString& folder : search) {
    const QString file = QDir(folder).filePath(QString::fromLatin1(kResourceBundleName));
    QByteArray data;
    try {
      if (!RegularFileExists(file.toStdString())) continue;
      const std::string bytes = ReadFileBytes(file.toStdString());
      data = QByteArray(bytes.data(), qsizetype(bytes.size()));
    } catch (const EFOpenError& error) {
      // A file that cannot be opened is told, and the next folder still gets its turn.
      NoticeOnce(QString::fromStdString(error.what()));
      continue;
    }
    // Stored before registering, because the pointer handed to Qt must outlive this function's
    // locals.
    g_loaded_data = data;
    if (QResource::registerResource(LoadedData(), QString::fromLatin1(kMountRoot))) {
      g_loaded_file = file;
      return true;
    }
    g_loaded_data.clear();
  }
  return false;
}

void UnloadResourceBundle() {
  if (g_loaded_file.isEmpty()) return;
  // Needs the same pointer and root as the registration, so the bytes are cleared only afterwards.
  QResource::unregisterResource(LoadedData(), QString::fromLatin1(kMountRoot));
  g_loaded_file.clear();
  g_loaded_data.clear();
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
