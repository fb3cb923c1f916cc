// The optional resource bundle "quelmo_res.rcc" (splash picture "SPLASH_MYSQL_JPG", wait
// cursor "WAIT_CURSOR"), loaded at start when present. A missing bundle is not an error: its
// users simply find nothing.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quelmo {

inline constexpr char kResourceBundleName[] = "quelmo_res.rcc";

// Loads the bundle from the first of the folders that holds it (by default the program's own
// folder and its share folder); answers whether one was loaded. Loading again first unloads.
bool LoadResourceBundle(const QStringList& folders = {});
void UnloadResourceBundle();
bool IsResourceBundleLoaded();

// The bytes of a named resource of the bundle; empty when the bundle or the name is missing.
QByteArray ResourceBundleData(const QString& name);

}  // namespace quelmo
