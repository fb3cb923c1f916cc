/*
 * Works out and creates the user's data and documents folders, keeps their paths in file-level
 * strings, and fills the data folder with shipped files. InitDataFolders has to run first: until
 * then the strings are empty and DataFolderFile gives back the bare name, so CopyShippedFiles
 * would write to relative paths. A folder that fails in InitDataFolders raises EDataFolderError,
 * while CopyShippedFiles turns a failed file into a message and goes on.
 */
#include "app/base/edition_specific.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>

#include "app/base/resource_bundle.h"
#include "foundation/data_folder.h"
#include "foundation/file_io.h"

namespace quelmo {

namespace {

QString g_data_folder;
QString g_documents_folder;
QString g_last_used_folder;

// DataFolderFile appends names with no separator of its own, so the stored folders need the
// closing slash.
QString WithSlash(QString folder) {
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

std::filesystem::path ToPath(const QString& text) {
  return std::filesystem::path(text.toStdString());
}

// An environment value naming a folder, or empty when unset or relative.
QString AbsoluteFromEnvironment(const char* name) {
  const QString value = qEnvironmentVariable(name);
  // An unset variable reads as empty, which is not absolute. cleanPath also drops a trailing
  // slash, so callers can append "/...".
  return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

// Qt hands back a relative XDG_DATA_HOME as it is and builds "//.local/share" without HOME,
// so the base folders are worked out here.
QString DataHome() {
  // XDG_DATA_HOME wins; otherwise HOME "/home/ann" gives "/home/ann/.local/share".
  QString base = AbsoluteFromEnvironment("XDG_DATA_HOME");
  if (base.isEmpty()) {
    const QString home = AbsoluteFromEnvironment("HOME");
    if (!home.isEmpty()) base = home + QStringLiteral("/.local/share");
  }
  if (base.isEmpty())
    throw EDataFolderError(
        "The folder for the program's data cannot be found: neither XDG_DATA_HOME nor HOME "
        "names an absolute folder.");
  return base;
}

QString DocumentsHome() {
  // Qt reads the user's XDG_DOCUMENTS_DIR, which is worked out from HOME.
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // HOME is tested separately because Qt can return a path that looks absolute even without it.
  if (AbsoluteFromEnvironment("HOME").isEmpty() || !QDir::isAbsolutePath(documents))
    throw EDataFolderError(
        "The documents folder cannot be found: HOME does not name an absolute folder.");
  return QDir::cleanPath(documents);
}

// An existing folder returns early and keeps its permissions. Mode 0700 goes only to `folder`
// itself when this call made it, not to parents made on the way. A failure to set the mode raises
// just as a failure to create does.
void MakeFolder(const QString& folder, bool private_to_user) {
  const std::filesystem::path path = ToPath(folder);
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return;
  if (std::filesystem::create_directories(path, error) && private_to_user)
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
  if (error || !std::filesystem::is_directory(path, error))
    throw EDataFolderError("Cannot create the folder \"" + folder.toStdString() + "\"" +
                           (error ? ". " + error.message() : std::string()));
}

}  // namespace

void InitDataFolders() {
  const QString data = WithSlash(DataHome() + QLatin1Char('/') + kEditionFolderName);
  const QString documents = WithSlash(DocumentsHome() + QLatin1Char('/') + kEditionFolderName);
  // Both folders are made before any string is assigned, so an exception leaves the earlier paths,
  // and the engine's data folder, unchanged.
  MakeFolder(data, true);
  MakeFolder(documents, false);
  g_data_folder = data;
  g_documents_folder = documents;
  g_last_used_folder = documents;
  SetDataFolder(ToPath(data));
}

QString DataFolderPath() {
  return g_data_folder;
}

QString DocumentsFolder() {
  return g_documents_folder;
}

QString DataFolderFile(const QString& name) {
  return g_data_folder + name;
}

QString GetLastUsedFolder() {
  return g_last_used_folder;
}

void SetLastUsedFolder(const QString& file_name) {
  // "/work/sql/a.sql" stores "/work/sql/"; a bare file name stores "./".
  g_last_used_folder = WithSlash(QFileInfo(file_name).path());
}

TXNR_ConnectionType GetEditionConnectionType() {
  return ctMySQL;
}

QString ShippedFilesFolder() {
  // A program in "/opt/q/bin" gives "/opt/q/share/quelmo"; cleanPath resolves the ".." in the text
  // alone, without following links.
  return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/../share/quelmo"));
}

QStringList CopyShippedFiles(const QString& shipped_folder) {
  const QDir source(shipped_folder);
  if (!source.exists())
    return {QStringLiteral("The program's shipped files were not found in \"%1\": keyword lists "
                           "and the welcome page may be missing.")
                .arg(shipped_folder)};
  QStringList problems;
  QDirIterator files(shipped_folder, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString file = files.next();
    // Compares the file name only, so a file of this name is skipped in sub-folders too.
    if (files.fileName() == QLatin1String(kResourceBundleName)) continue;
    const QString relative = source.relativeFilePath(file);
    // The demo database is for scripts/demo-server, not for the user's data folder.
    if (relative.startsWith(QLatin1String(kDemoFolderName) + QLatin1Char('/'))) continue;
    // The help pages are read where they are shipped.
    if (relative.startsWith(QLatin1String(kHelpFolderName) + QLatin1Char('/'))) continue;
    const QString target = DataFolderFile(relative);
    // Keeps what the user has changed, and makes a repeated run copy only what is missing.
    if (QFileInfo::exists(target)) continue;
    try {
      // The target's sub-folder has to exist before the write. The try covers one file, so a
      // failure here leaves the remaining files to be copied.
      MakeFolder(QFileInfo(target).path(), true);
      WriteFileAtomically(ToPath(target), ReadFileBytes(ToPath(file)));
    } catch (const std::exception& error) {
      problems << QString::fromStdString(error.what());
    }
  }
  return problems;
}

}  // namespace quelmo
