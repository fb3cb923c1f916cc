// Test support: per-test user folders. Points HOME and XDG_DATA_HOME into a fresh temporary
// folder, and puts back the environment and the program's folders afterwards.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <map>
#include <string>

namespace quelmo::app_test {

// The staged read-only files and resource bundle of the build.
inline QString StagedShareFolder() {
  return QStringLiteral(QUELMO_STAGED_SHARE_DIR);
}

class ScopedUserFolders {
 public:
  // HOME = <temp>/home, XDG_DATA_HOME unset (so the XDG default applies).
  ScopedUserFolders();
  ~ScopedUserFolders();

  QString Root() const { return temp_.path(); }
  QString Home() const { return temp_.path() + QStringLiteral("/home"); }

  // Sets (or with a null value unsets) a variable until the scope ends.
  void Set(const char* name, const QByteArray& value);

 private:
  QTemporaryDir temp_;
  std::map<std::string, QByteArray> saved_;
};

}  // namespace quelmo::app_test
