/*
 * Loads and saves a tree of settings held as a flat list, in which a setting names its parent by
 * item number. Loading and saving walk only the values, sorted by key path, and build each store
 * key from SoftwareRegKey, that path and the value's name. TkxSettings opens the platform's store
 * for each call, while TkxRzSettings works on the assigned RegIniFile. A text set empty on purpose
 * is held as a marker, which tells it from a Value nothing has filled.
 */
#include "app/base/kx_settings.h"

#include <QSettings>
#include <QStringList>
#include <algorithm>

#include "app/base/dsa_storage.h"
#include "app/base/settings_file.h"

namespace quelmo {

namespace {

// QSettings separates keys with slashes; the store's paths use backslashes.
QString SettingsKey(const QString& backslash_path) {
  QString key = backslash_path;
  key.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return key;
}

// QSettings writes lazily and reports a failed write only through its status.
void WriteOut(QSettings& store) {
  if (const QString problem = SyncSettings(store); !problem.isEmpty())
    throw EKXSettings(problem.toStdString());
  if (store.status() != QSettings::NoError)
    throw EKXSettings("Cannot write the settings to \"" + store.fileName().toStdString() + "\".");
}

}  // namespace

QString TSetting::GetKeyPath() const {
  QStringList names;
  if (IsKey) names.prepend(Name);
  // Bounded by the store's size, so a loop of parents cannot hang.
  const TSetting* setting = this;
  // Climbs by item number until a setting has no parent or the parent is not found; a parent that
  // is not a key adds no name. A value under key Main, itself under key Forms, gets "Forms\Main".
  for (int steps = 0; setting->Parent > 0 && steps < owner_->Count(); ++steps) {
    setting = owner_->FindByItemID(setting->Parent);
    if (!setting) break;
    if (setting->IsKey) names.prepend(setting->Name);
  }
  return names.join(QLatin1Char('\\'));
}

QString TSetting::GetValue() const {
  return Value == QLatin1String(kKXSettingsEmpty) ? QString() : Value;
}

void TSetting::SetValue(const QString& value) {
  Value = value.isEmpty() ? QString::fromLatin1(kKXSettingsEmpty) : value;
}

void TSetting::SetDefaultValue(const QString& value) {
  DefaultValue = value;
  // A Value holding the empty marker is not empty, so a deliberate blank survives a new default.
  if (Value.isEmpty()) Value = value;
}

void TSetting::Assign(const TSetting& source) {
  Name = source.Name;
  DefaultValue = source.DefaultValue;
  Parent = source.Parent;
  IsKey = source.IsKey;
  ItemID = source.ItemID;
}

TSetting& TSettings::Add() {
  return AddWithItemID(next_item_id_);
}

TSetting& TSettings::AddWithItemID(int item_id) {
  items_.push_back(std::unique_ptr<TSetting>(new TSetting(this)));
  items_.back()->ItemID = item_id;
  // With the next number at 1, adding 7 makes it 8, and adding 3 after that leaves it at 8.
  next_item_id_ = std::max(next_item_id_, item_id + 1);
  return *items_.back();
}

TSetting* TSettings::FindByItemID(int item_id) const {
  for (const auto& item : items_)
    if (item->ItemID == item_id) return item.get();
  return nullptr;
}

std::vector<TSetting*> TkxSettings::ValueSettingsByPath() const {
  std::vector<TSetting*> values;
  for (int i = 0; i < Settings.Count(); ++i)
    if (!Settings.GetItem(i).IsKey) values.push_back(&Settings.GetItem(i));
  // Values of one key end up side by side, which SaveSettings relies on; the stable sort keeps
  // them in the order they were added.
  std::stable_sort(values.begin(), values.end(), [](const TSetting* a, const TSetting* b) {
    return a->GetKeyPath().compare(b->GetKeyPath(), Qt::CaseInsensitive) < 0;
  });
  return values;
}

void TkxSettings::RequireSoftwareRegKey() const {
  if (SoftwareRegKey.isEmpty()) throw EKXSettings("No software registry key entered.");
}

// One store per program, like the registry's per-user and machine-wide hives.
TSettingsStore TkxSettings::OpenRoot() const {
  if (Root != 0 && Root != 1) throw EKXSettings("Invalid value for the Root property.");
  QString problem;
  TSettingsStore store =
      OpenNativeSettings(Root == 0 ? QSettings::UserScope : QSettings::SystemScope,
                         DSAApplicationTitle(), &problem);
  if (!problem.isEmpty()) throw EKXSettings(problem.toStdString());
  return store;
}

void TkxSettings::LoadSettings() {
  RequireSoftwareRegKey();
  const TSettingsStore store = OpenRoot();
  // Software key A\B, path Forms\Main and name Width give Software/A/B/Forms/Main/Width.
  const QString base = QStringLiteral("Software/") + SettingsKey(SoftwareRegKey) + QLatin1Char('/');
  for (TSetting* setting : ValueSettingsByPath()) {
    const QString key = base + SettingsKey(setting->GetKeyPath()) + QLatin1Char('/') + setting->Name;
    // A stored empty text becomes the marker through SetValue, while the default is put in as it
    // is.
    if (store->contains(key))
      setting->SetValue(store->value(key).toString());
    else
      setting->Value = setting->DefaultValue;
  }
}

void TkxSettings::SaveSettings() {
  RequireSoftwareRegKey();
  const TSettingsStore store = OpenRoot();
  const QString base = QStringLiteral("Software/") + SettingsKey(SoftwareRegKey) + QLatin1Char('/');
  QString written_path;
  for (TSetting* setting : ValueSettingsByPath()) {
    const QString path = setting->GetKeyPath();
    // A change of path means the key before is done: paths A, A, B write out before B and again
    // after the loop. At the first value written_path is still null, so nothing is written yet.
    if (!LazyWrite && path.compare(written_path, Qt::CaseInsensitive) != 0 && !written_path.isNull())
      WriteOut(*store);
    written_path = path;
    store->setValue(base + SettingsKey(path) + QLatin1Char('/') + setting->Name, setting->GetValue());
  }
  WriteOut(*store);
}

QString TkxRzSettings::Section(const TSetting& setting) const {
  return SettingsKey(SoftwareRegKey + QLatin1Char('\\') + setting.GetKeyPath());
}

void TkxRzSettings::LoadSettings() {
  if (!RegIniFile)
    throw EKXSettings("Cannot load settings if there's no TRzRegIniFile component assigned.");
  RequireSoftwareRegKey();
  for (TSetting* setting : ValueSettingsByPath()) {
    const QString key = Section(*setting) + QLatin1Char('/') + setting->Name;
    if (RegIniFile->contains(key))
      setting->SetValue(RegIniFile->value(key, setting->DefaultValue).toString());
    else
      setting->Value = setting->DefaultValue;
  }
}

void TkxRzSettings::SaveSettings() {
  if (!RegIniFile)
    throw EKXSettings("Cannot save settings if there's no TRzRegIniFile component assigned.");
  RequireSoftwareRegKey();
  for (TSetting* setting : ValueSettingsByPath())
    RegIniFile->setValue(Section(*setting) + QLatin1Char('/') + setting->Name, setting->GetValue());
  // One write-out for the whole run; LazyWrite plays no part here.
  WriteOut(*RegIniFile);
}

}  // namespace quelmo
