/*
 * Reads and writes two values per dialog in the user's settings store: whether to show it and
 * which button answered it. Each getter and setter builds its key in ValueKey, which joins storage
 * key, filtered identifier and value name, then opens the store for that one access. The
 * application title names both the store and the default key, so it has to stay the same for old
 * answers to be found.
 */
#include "app/base/dsa_storage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <filesystem>
#include <memory>

#include "app/base/settings_file.h"

namespace quelmo {

namespace {

TSettingsStore OpenStore() {
  return OpenNativeSettings(QSettings::UserScope, DSAApplicationTitle());
}

// The settings key of a value; raises with `operation` in the message when it would be blank.
QString ValueKey(const QString& storage, const QString& identifier, const char* operation,
                 const char* value_name) {
  // The key uses "/" throughout: storage "Software\App" with identifier "editor.sql.new" gives
  // "Software/App/editor sql new/DontShow".
  QString key = storage.isEmpty() ? DSADefaultStorageKey() : storage;
  key.replace(QLatin1Char('\\'), QLatin1Char('/'));
  QString filtered = FilterDSAIdent(identifier);
  if (key.isEmpty() || filtered.isEmpty())
    throw EDSAException(std::string(operation) + " storage specifier blank");
  if (!key.endsWith(QLatin1Char('/'))) key += QLatin1Char('/');
  return key + filtered + QLatin1Char('/') + QLatin1String(value_name);
}

constexpr const char* kGetOperation = "DSAIdentsGetState";
constexpr const char* kSetOperation = "DSAIdentsSetState";
constexpr const char* kDontShow = "DontShow";
constexpr const char* kModalResult = "ModalResult";

}  // namespace

QString ApplicationTitleFromExecutable(const QString& executable_path) {
  QString name = QFileInfo(executable_path).fileName();
  // Without a dot indexOf gives -1, and left(-1) keeps the whole name.
  name = name.left(name.indexOf(QLatin1Char('.')));
  return name.left(1).toUpper() + name.mid(1).toLower();
}

QString DSAApplicationTitle() {
  static const QString title = [] {
    if (QCoreApplication::instance())
      return ApplicationTitleFromExecutable(QCoreApplication::applicationFilePath());
    // Before the application object exists, Linux's link to the running executable supplies the
    // path. The static keeps whichever title the first call worked out.
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return ApplicationTitleFromExecutable(QString::fromStdString(path.string()));
  }();
  return title;
}

QString DSADefaultStorageKey() {
  return QStringLiteral("Software/") + DSAApplicationTitle() + QStringLiteral("/DSADialogs");
}

QString DSASettingsFileName() {
  return NativeSettingsFileName(QSettings::UserScope, DSAApplicationTitle());
}

QString FilterDSAIdent(const QString& identifier) {
  QString filtered = identifier;
  // Separators such as "/" become blanks too, so an identifier adds just one level to the key.
  // Identifiers that differ only in such characters share an entry.
  for (QChar& c : filtered)
    if (c.unicode() > 255 || !c.isLetterOrNumber()) c = QLatin1Char(' ');
  return filtered.trimmed();
}

bool DSAIdentsGetState(const QString& storage, const QString& identifier) {
  QVariant value = OpenStore()->value(ValueKey(storage, identifier, kGetOperation, kDontShow));
  bool ok = false;
  int dont_show = value.toInt(&ok);
  // Only a stored whole number other than 0 hides the dialog.
  return !ok || dont_show == 0;
}

void DSAIdentsSetState(const QString& storage, const QString& identifier, bool show) {
  OpenStore()->setValue(ValueKey(storage, identifier, kSetOperation, kDontShow), show ? 0 : 1);
}

int DSAIdentsGetModalResult(const QString& storage, const QString& identifier) {
  QVariant value = OpenStore()->value(ValueKey(storage, identifier, kGetOperation, kModalResult));
  bool ok = false;
  int result = value.toString().trimmed().toInt(&ok);
  // The 0 equals mrNone, on which MessageDlgDSAEx falls back to its `suppressed_result`.
  return ok ? result : 0;
}

void DSAIdentsSetModalResult(const QString& storage, const QString& identifier, int result) {
  OpenStore()->setValue(ValueKey(storage, identifier, kSetOperation, kModalResult),
                        QString::number(result));
}

}  // namespace quelmo
