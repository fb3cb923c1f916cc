// What this edition of the program fixes: the per-user folders and the connectivity id.
// Start-up runs InitDataFolders before anything reads a folder.
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

#include "db/connection_type.h"

namespace quelmo {

// A per-user folder that cannot be found or made; start-up stops with this message.
class EDataFolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The folder of this edition under the user's data folder and under the documents folder.
inline constexpr char kEditionFolderName[] = "Quelmo for MySQL";

// Computes and creates (with missing parents) the data folder, <XDG data home>/Quelmo for MySQL/
// (mode 0700 when made), and the documents folder, <documents>/Quelmo for MySQL/; hands the data
// folder to the engine (SetDataFolder) and makes the documents folder the last-used folder.
// A relative XDG_DATA_HOME is ignored, as the XDG rules say. Raises EDataFolderError when a
// folder is still not absolute, or cannot be made.
void InitDataFolders();

// The folders, each ending in "/"; empty before InitDataFolders. (The engine reads the data
// folder through foundation's DataFolder.)
QString DataFolderPath();
QString DocumentsFolder();
// The path of a file in the data folder.
QString DataFolderFile(const QString& name);

// The first folder of the file dialogs. Kept in memory only: each start begins with the
// documents folder.
QString GetLastUsedFolder();
// Stores the folder part of `file_name`, ending in "/".
void SetLastUsedFolder(const QString& file_name);

// The connectivity id of the registrations: MySQL.
TXNR_ConnectionType GetEditionConnectionType();

// The folder of the read-only files the program ships (keyword files, welcome page):
// <program folder>/../share/quelmo.
QString ShippedFilesFolder();
// The shipped folder's sub-folder with the demo database; not copied.
inline constexpr char kDemoFolderName[] = "demo";
// The shipped help pages ("<context>.html"), read from where they are shipped.
inline constexpr char kHelpFolderName[] = "help";
// Copies every shipped file that the data folder lacks (keeping sub-folders; never the
// resource bundle, which is read where it is, nor the demo and help folders) and leaves present
// ones alone.
// Answers a message per problem; start-up goes on without the files it could not copy.
QStringList CopyShippedFiles(const QString& shipped_folder);

}  // namespace quelmo
