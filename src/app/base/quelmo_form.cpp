/*
 * Keeps a form's window state and properties in a settings store, under sections named after the
 * form's class. Loaded must come first, and BeforeShow sees to that; until then Save does nothing.
 */
#include "app/base/quelmo_form.h"

#include <QSettings>

#include "app/base/global_comps.h"
#include "foundation/assertion.h"

namespace quelmo {

QString FormClassName(const QMetaObject& meta) {
  const QString name = QString::fromLatin1(meta.className());
  // "quelmo::TfrmMain" gives "TfrmMain"; a name without a namespace stays whole.
  const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
  return colons < 0 ? name : name.mid(colons + 2);
}

void TQuelmoFormPersistence::Loaded(QObject& form, const QMetaObject& window_class) {
  if (loaded_) return;
  // Without Q_OBJECT the form reports its base's class name, and such forms would share one
  // section.
  Assert(form.metaObject() != &window_class, "A form class needs Q_OBJECT for its own section");
  if (!RzFormState.Store() && dmGlobalComps) RzFormState.SetStore(dmGlobalComps->iniMiscSettings());
  if (!RzPropertyStore.Store()) RzPropertyStore.SetStore(RzFormState.Store());
  Assert(RzFormState.Store() != nullptr);
  const QString section = QStringLiteral("Forms.") + FormClassName(*form.metaObject());
  RzFormState.SetSection(section);
  RzPropertyStore.SetSection(section + QStringLiteral(".Properties"));
  loaded_ = true;
  RzPropertyStore.Load(form);
}

void TQuelmoFormPersistence::BeforeShow(QWidget& form, const QMetaObject& window_class) {
  Loaded(form, window_class);
  if (placed_) return;
  // The place is restored for the first show only, so a later show does not move the window back.
  placed_ = true;
  RzFormState.Restore(form);
}

void TQuelmoFormPersistence::Hidden(QWidget& form, const QHideEvent& event) {
  // A window the system hides (minimized, another desktop) is not closed.
  if (!event.spontaneous()) Save(form);
}

void TQuelmoFormPersistence::BeforeDestruction(QWidget& form) {
  // A form still visible has not been saved by a closing hide.
  if (form.isVisible()) Save(form);
}

void TQuelmoFormPersistence::Save(QWidget& form) {
  if (!loaded_) return;
  RzFormState.Save(form);
  RzPropertyStore.Save(form);
}

}  // namespace quelmo
