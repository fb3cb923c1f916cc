/*
 * Redirects a test's user folders through environment variables, remembering each variable's
 * earlier value so that the destructor can put it back.
 */
#include "user_folders.h"

#include <QDir>

#include "foundation/data_folder.h"

namespace quelmo::app_test {

ScopedUserFolders::ScopedUserFolders() {
  QDir().mkpath(Home());
  Set("HOME", Home().toUtf8());
  Set("XDG_DATA_HOME", QByteArray());
}

ScopedUserFolders::~ScopedUserFolders() {
  for (const auto& [name, value] : saved_) {
    if (value.isNull())
      qunsetenv(name.c_str());
    else
      qputenv(name.c_str(), value);
  }
  SetDataFolder({});
}

void ScopedUserFolders::Set(const char* name, const QByteArray& value) {
  // Saved on the first change only, so setting a variable twice still restores the original.
  if (!saved_.count(name)) saved_[name] = qgetenv(name);
  if (value.isNull())
    qunsetenv(name);
  else
    qputenv(name, value);
}

}  // namespace quelmo::app_test
