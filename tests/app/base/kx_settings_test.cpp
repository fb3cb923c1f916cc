/*
 * Checks a tree of named settings that is saved to and loaded from two kinds of store: the native
 * per-user settings and an ini file handed in by the caller. Items sit in a flat list and form a
 * tree through Parent, which holds the ItemID of the key above; the key path built from it decides
 * where a value is stored. The tests follow values through save and load, then the numbering of
 * items and the exceptions for bad setups.
 */
#include "app/base/kx_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

#include "app/base/dsa_storage.h"

namespace quelmo {
namespace {

// Every test gets an empty per-user config folder for the native store.
class KxSettings : public ::testing::Test {
 protected:
  // The native path is global to the process, so the old one is kept here and put back in
  // TearDown; otherwise later tests would use a deleted folder.
  void SetUp() override {
    ASSERT_TRUE(config_.isValid());
    old_path_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_.path());
  }
  void TearDown() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, old_path_);
  }

  // Key A (item 1) holding key B (item 2) holding the value V (item 3).
  void AddTree(TSettings& settings) {
    // The references stay in use while further items are added, so Add must not move the items
    // already in the list.
    TSetting& a = settings.Add();
    a.IsKey = true;
    a.Name = "A";
    TSetting& b = settings.Add();
    b.IsKey = true;
    b.Name = "B";
    b.Parent = a.ItemID;
    TSetting& v = settings.Add();
    v.Name = "V";
    v.Parent = b.ItemID;
    v.DefaultValue = "dflt";
  }

  // The object is made only to learn the file name; nothing is written through it.
  QString NativeFile() const {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, DSAApplicationTitle()).fileName();
  }

  QTemporaryDir config_;
  QString old_path_;
};

TEST_F(KxSettings, ValueIsSavedUnderSoftwareTheRegKeyAndItsKeyPathAndReadBack) {
  TkxSettings store;
  store.SoftwareRegKey = "Maker\\Product";
  AddTree(store.Settings);
  // A value's path names the keys above it, while a key's path ends with its own name. Hence V
  // (item 3) and B (item 2) both give A\B.
  EXPECT_EQ(store.Settings.GetItem(2).GetKeyPath(), "A\\B");
  EXPECT_EQ(store.Settings.GetItem(1).GetKeyPath(), "A\\B");
  EXPECT_EQ(store.Settings.GetItem(0).GetKeyPath(), "A");
  EXPECT_EQ(store.Settings.FindByItemID(3), &store.Settings.GetItem(2));
  EXPECT_EQ(store.Settings.FindByItemID(4), nullptr);

  store.Settings.GetItem(2).SetValue("hello");
  store.SaveSettings();
  // Read through a separate QSettings, so the check does not rest on the code under test. The
  // backslashes of the registry key have become slashes, that is, nested groups.
  QSettings file(NativeFile(), QSettings::IniFormat);
  EXPECT_EQ(file.value("Software/Maker/Product/A/B/V").toString(), "hello");

  // Stored values come back; a missing one takes the default.
  TkxSettings again;
  again.SoftwareRegKey = "Maker\\Product";
  AddTree(again.Settings);
  again.LoadSettings();
  EXPECT_EQ(again.Settings.GetItem(2).GetValue(), "hello");
  // Nothing is stored under this key, so loading replaces the "hello" still in memory with the
  // default.
  again.SoftwareRegKey = "Maker\\Other";
  again.LoadSettings();
  EXPECT_EQ(again.Settings.GetItem(2).GetValue(), "dflt");
}

TEST_F(KxSettings, AnEmptyValueRoundTripsInBothStores) {
  TkxSettings native;
  native.SoftwareRegKey = "Maker\\Product";
  AddTree(native.Settings);
  native.Settings.GetItem(2).SetValue("");
  // In memory an empty text is held as a marker, so that it differs from a value never set;
  // GetValue turns the marker back into "".
  EXPECT_EQ(native.Settings.GetItem(2).Value, kKXSettingsEmpty);
  native.SaveSettings();
  EXPECT_EQ(QSettings(NativeFile(), QSettings::IniFormat).value("Software/Maker/Product/A/B/V"),
            QString());
  // A wrong value is put in first, so the check fails if loading leaves the item alone.
  native.Settings.GetItem(2).Value = "stale";
  native.LoadSettings();
  EXPECT_EQ(native.Settings.GetItem(2).Value, kKXSettingsEmpty);
  EXPECT_EQ(native.Settings.GetItem(2).GetValue(), "");

  QSettings ini(config_.filePath("store.ini"), QSettings::IniFormat);
  TkxRzSettings rz;
  // The store only points to the ini file, which is declared first so that it outlives the store.
  rz.RegIniFile = &ini;
  AddTree(rz.Settings);
  rz.Settings.GetItem(2).SetValue("");
  rz.SaveSettings();
  rz.Settings.GetItem(2).Value = "stale";
  rz.LoadSettings();
  EXPECT_EQ(rz.Settings.GetItem(2).GetValue(), "");
  EXPECT_EQ(rz.Settings.GetItem(2).Value, kKXSettingsEmpty);
}

TEST_F(KxSettings, NumbersFollowTheLargestSoFarAndTheLastIsFound) {
  TSettings settings;
  EXPECT_EQ(settings.Add().ItemID, 1);
  // Numbering goes on from the largest number and not from the count: after 1 and 10 the next is
  // 11, though it is only the third item.
  settings.AddWithItemID(10);
  TSetting& last = settings.Add();
  EXPECT_EQ(last.ItemID, 11);
  EXPECT_EQ(settings.FindByItemID(11), &last);
  // A parent loop gives a path and no hang.
  last.IsKey = true;
  last.Name = "L";
  // The item is its own parent. The walk upwards gives up after four names, which is why "L"
  // appears four times.
  last.Parent = 11;
  EXPECT_EQ(last.GetKeyPath(), "L\\L\\L\\L");

  TSetting& copy = settings.Add();
  copy.Value = "kept";
  // Assign copies the name and even the ItemID, so two items now share 11, but the target keeps
  // its Value.
  copy.Assign(last);
  EXPECT_EQ(copy.ItemID, 11);
  EXPECT_EQ(copy.Name, "L");
  EXPECT_EQ(copy.Value, "kept");
  copy.SetDefaultValue("d");
  EXPECT_EQ(copy.Value, "kept");
  // SetDefaultValue fills Value only while it is empty: "kept" stays above, and the new item takes
  // "d".
  TSetting& fresh = settings.Add();
  fresh.SetDefaultValue("d");
  EXPECT_EQ(fresh.Value, "d");
}

TEST_F(KxSettings, FailuresRaiseTheirMessages) {
  // A plain file where the ini file's folder should be: no one can write below it.
  QFile blocker(config_.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The parent of the ini file is a plain file, so the folder cannot be created even by a user
  // whom permissions do not stop.
  QSettings unwritable(config_.filePath("blocker/store.ini"), QSettings::IniFormat);
  struct {
    const char* what;
    std::function<void()> run;
    const char* message;  // empty: only the class matters
  } cases[] = {
      {"no key", [] { TkxSettings s; s.SoftwareRegKey.clear(); s.SaveSettings(); },
       "No software registry key entered."},
      {"root 2", [] { TkxSettings s; s.Root = 2; s.LoadSettings(); },
       "Invalid value for the Root property."},
      {"root 3", [] { TkxSettings s; s.Root = 3; s.SaveSettings(); },
       "Invalid value for the Root property."},
      {"no ini load", [] { TkxRzSettings s; s.LoadSettings(); },
       "Cannot load settings if there's no TRzRegIniFile component assigned."},
      {"no ini save", [] { TkxRzSettings s; s.SaveSettings(); },
       "Cannot save settings if there's no TRzRegIniFile component assigned."},
      {"unwritable", [&] {
         TkxRzSettings s;
         s.RegIniFile = &unwritable;
         s.Settings.Add().Name = "V";
         s.SaveSettings();
       }, ""},
  };
  for (const auto& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const EKXSettings& e) {
      if (*c.message) {
        EXPECT_STREQ(e.what(), c.message) << c.what;
      }
    }
  }
}

}  // namespace
}  // namespace quelmo
