#include "app/base/settings_file.h"

#include <QEvent>
#include <QFileInfo>
#include <cstdio>

#include "app/base/user_notices.h"
#include "foundation/file_io.h"

namespace quelmo {

namespace {

// Empty when QSettings may open the file (a regular file, or nothing there yet); otherwise why
// it may not.
QString FileFault(const QString& file) {
  if (file.isEmpty()) return {};
  try {
    RegularFileExists(file.toStdString());
    return {};
  } catch (const EFOpenError& error) {
    return QString::fromStdString(error.what());
  }
}

// The fault names the file already.
QString Problem(const QString& fault) {
  return fault + QStringLiteral(
                     " The settings it would hold are neither read from it nor saved to it; "
                     "they last until the program ends.");
}

// Sees each of the store's own writes (it posts itself an update request after changes) and
// drops it when the file is no longer a regular file.
class TWriteGuard : public QObject {
 public:
  explicit TWriteGuard(QSettings& store) : QObject(&store) { store.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::UpdateRequest) return QObject::eventFilter(watched, event);
    const QString file = static_cast<QSettings*>(watched)->fileName();
    const QString fault = FileFault(file);
    if (fault.isEmpty()) return false;
    NoticeOnce(Problem(fault));
    return true;
  }
};

TSettingsStore Guarded(QSettings* store) {
  new TWriteGuard(*store);
  return TSettingsStore(store);
}

TSettingsStore InMemory() {
  // Without a file name QSettings keeps its values and writes nowhere.
  return TSettingsStore(new QSettings(QString(), QSettings::IniFormat));
}

}  // namespace

QString NativeSettingsFileName(QSettings::Scope scope, const QString& organization) {
  // A store reads its file as it is made, so the real one cannot be asked: a store of a name
  // nobody uses shows the folder.
  const QFileInfo probe(
      QSettings(QSettings::NativeFormat, scope, QStringLiteral("quelmo-unused-settings-name"))
          .fileName());
  return probe.path() + QLatin1Char('/') + organization + QLatin1Char('.') + probe.suffix();
}

void TSettingsStoreDeleter::operator()(QSettings* store) const {
  const QString file = store->fileName();
  const QString fault = FileFault(file);
  if (fault.isEmpty()) {
    delete store;
    return;
  }
  std::fprintf(stderr, "%s\n", qPrintable(Problem(fault)));
}

namespace {

// Answers whether the file may be opened; tells the problem otherwise, to the caller or once.
bool Usable(const QString& file, QString* problem) {
  const QString fault = FileFault(file);
  const QString text = fault.isEmpty() ? QString() : Problem(fault);
  if (problem)
    *problem = text;
  else if (!text.isEmpty())
    NoticeOnce(text);
  return fault.isEmpty();
}

}  // namespace

TSettingsStore OpenIniSettings(const QString& file, QString* problem) {
  if (!Usable(file, problem)) return InMemory();
  return Guarded(new QSettings(file, QSettings::IniFormat));
}

TSettingsStore OpenNativeSettings(QSettings::Scope scope, const QString& organization,
                                  QString* problem) {
  if (!Usable(NativeSettingsFileName(scope, organization), problem)) return InMemory();
  return Guarded(new QSettings(QSettings::NativeFormat, scope, organization));
}

QString SyncSettings(QSettings& store) {
  const QString file = store.fileName();
  const QString fault = FileFault(file);
  if (!fault.isEmpty()) return Problem(fault);
  store.sync();
  return {};
}

}  // namespace quelmo
