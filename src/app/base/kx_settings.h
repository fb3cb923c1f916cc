// The settings store: a tree of named settings (keys holding keys and values) kept in the
// platform's native settings store (the registry on Windows, a per-user or system config file
// on Linux) under "Software\<SoftwareRegKey>\<key path>", or, in TkxRzSettings, in an ini file.
#pragma once

#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/base/settings_file.h"

namespace quelmo {

class EKXSettings : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Stands for a value that was set empty on purpose.
inline constexpr char kKXSettingsEmpty[] = "KXS$EMPTY";

class TSettings;

class TSetting {
 public:
  int ItemID = 0;
  QString Value;
  int Parent = 0;  // the ItemID of the key holding this one; 0 or less for none
  bool IsKey = false;
  QString Name;
  QString DefaultValue;

  // The backslash-joined names of the keys above, and the setting's own name when it is a key;
  // so a value's path is the path of the key that holds it.
  QString GetKeyPath() const;
  QString GetValue() const;
  void SetValue(const QString& value);
  // Also fills an empty Value.
  void SetDefaultValue(const QString& value);
  // Copies everything but the value.
  void Assign(const TSetting& source);

 private:
  friend class TSettings;
  explicit TSetting(const TSettings* owner) : owner_(owner) {}
  const TSettings* owner_;
};

class TSettings {
 public:
  TSettings() = default;
  TSettings(const TSettings&) = delete;
  TSettings& operator=(const TSettings&) = delete;

  // A new setting with the next item number.
  TSetting& Add();
  // A setting read back with its own item number; later ones are numbered above it.
  TSetting& AddWithItemID(int item_id);
  int Count() const { return static_cast<int>(items_.size()); }
  TSetting& GetItem(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
  // The first setting with this item number, or null.
  TSetting* FindByItemID(int item_id) const;
  int NextItemID() const { return next_item_id_; }

 private:
  std::vector<std::unique_ptr<TSetting>> items_;
  int next_item_id_ = 1;
};

class TkxSettings {
 public:
  TkxSettings() = default;
  virtual ~TkxSettings() = default;
  TkxSettings(const TkxSettings&) = delete;
  TkxSettings& operator=(const TkxSettings&) = delete;

  TSettings Settings;
  QString SoftwareRegKey = QStringLiteral("<company>\\<application>");
  // Off: every key is written out as soon as it is done.
  bool LazyWrite = true;
  // 0 the user's store, 1 the system's; others fail.
  int Root = 0;

  // Each value setting takes the stored value, or its default when none is stored.
  virtual void LoadSettings();
  // Writes every value setting; raises EKXSettings when the store cannot be written.
  virtual void SaveSettings();

 protected:
  // The value settings in the order of their key paths.
  std::vector<TSetting*> ValueSettingsByPath() const;
  void RequireSoftwareRegKey() const;

 private:
  TSettingsStore OpenRoot() const;
};

// The same store kept in an assigned ini object (not owned).
class TkxRzSettings : public TkxSettings {
 public:
  QSettings* RegIniFile = nullptr;

  void LoadSettings() override;
  void SaveSettings() override;

 private:
  QString Section(const TSetting& setting) const;
};

}  // namespace quelmo
