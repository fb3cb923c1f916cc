// Settings stores (QSettings) whose file is only ever opened when it is a regular file. QSettings
// opens its file itself, with a plain blocking open: a FIFO in its place would hold the program
// for ever, a folder would swallow every write. So the file is looked at (opened without
// waiting, then checked) before QSettings gets it, again before each of the store's writes, and
// once more before the store goes. When anything but a regular file is there, the store keeps
// its values in memory and writes nothing, and the problem is told once (user_notices.h).
#pragma once

#include <QSettings>
#include <QString>
#include <memory>

namespace quelmo {

// Deletes a store, unless its file is no longer a regular file: its destructor would write what
// it holds into whatever took the file's place, so it is let go unwritten then.
struct TSettingsStoreDeleter {
  void operator()(QSettings* store) const;
};
using TSettingsStore = std::unique_ptr<QSettings, TSettingsStoreDeleter>;

// A store on the ini file `file`. When the file is there and is not a regular file, the store
// is in memory and the problem, which names the file and says why, goes to `problem` (emptied
// otherwise) or, without one, to NoticeOnce.
TSettingsStore OpenIniSettings(const QString& file, QString* problem = nullptr);

// The store QSettings keeps for `organization` in the platform's place for the scope (an ini
// file under the user's or the system's configuration folder here), checked the same way.
TSettingsStore OpenNativeSettings(QSettings::Scope scope, const QString& organization,
                                  QString* problem = nullptr);

// The file of OpenNativeSettings' store, found without opening it.
QString NativeSettingsFileName(QSettings::Scope scope, const QString& organization);

// Writes the store's changes out when its file is still a regular file (or not there yet);
// answers the problem otherwise, and empty when written (the store's status tells how).
QString SyncSettings(QSettings& store);

}  // namespace quelmo
