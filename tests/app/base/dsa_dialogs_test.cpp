/*
 * Checks message boxes that can be told not to appear again, together with the settings file that
 * remembers their answers. A modal box blocks its caller, so each test that may open one first
 * creates a ModalAnswerer, then makes the call, and afterwards compares the returned result with
 * what the answerer saw. The fixture points the per-user configuration at a temporary folder, and
 * its helpers reopen the settings file on each call, so they see what was written there.
 * Identifiers reach the file in filtered form: "editor.sql.new" is stored as the group "editor sql
 * new".
 */
#include "app/base/dsa_dialogs.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/base/dsa_storage.h"
#include "modal_answerer.h"

namespace quelmo {
namespace {

using app_test::ModalAnswerer;
using Action = ModalAnswerer::Action;

const QString kQuestion = QStringLiteral("Clear current SQL?");
const QString kIdent = QStringLiteral("editor.sql.new");
constexpr TMsgDlgButtons kYesNoCancel{mbYes, mbNo, mbCancel};

// Every test gets an empty per-user config folder.
class DsaDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config_.isValid());
    old_xdg_ = qgetenv("XDG_CONFIG_HOME");
    // Must be read before XDG_CONFIG_HOME changes, because Qt works this location out from that
    // variable. QSettings has no getter for its path, so this value is what TearDown puts back.
    old_path_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    // QSettings keeps its default paths once it has worked them out, so changing the variable is
    // not enough if an earlier test has already used QSettings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_.path());
  }
  void TearDown() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, old_path_);
    // A null array means the variable was not set, so it is removed again instead of being left
    // behind as an empty string.
    if (old_xdg_.isNull())
      qunsetenv("XDG_CONFIG_HOME");
    else
      qputenv("XDG_CONFIG_HOME", old_xdg_);
    // The hook outlives the test that sets it, and the one installed below refers to a local list.
    // Clearing it keeps later dialogs from calling into a list that is gone.
    SetDSADialogIconHook(nullptr);
  }

  // What the settings file holds for the identifier, read afresh from the file.
  QStringList StoredIdentifiers() const {
    QSettings file(DSASettingsFileName(), QSettings::IniFormat);
    file.beginGroup(DSADefaultStorageKey());
    return file.childGroups();
  }
  QVariant StoredValue(const QString& name) const {
    QSettings file(DSASettingsFileName(), QSettings::IniFormat);
    return file.value(DSADefaultStorageKey() + "/editor sql new/" + name);
  }

  // The SQL editor's question; a ModalAnswerer alive around the call answers it.
  static TModalResult AskClearSql() {
    // The empty storage name selects the default key, and mrNone is the caller's own result for a
    // hidden dialog that has no stored answer.
    return MessageDlgDSAEx(kQuestion, mtConfirmation, kYesNoCancel, 0, QString(), kIdent, mrNone);
  }

  QTemporaryDir config_;
  QByteArray old_xdg_;
  QString old_path_;
};

// Three rounds on one identifier: a ticked Yes is stored, the next call answers from the store,
// and removing DontShow brings the dialog back.
TEST_F(DsaDialogs, TickedYesIsRememberedUntilDontShowIsCleared) {
  ModalAnswerer first(Action::kClick, QMessageBox::Yes, true);
  EXPECT_EQ(AskClearSql(), mrYes);
  ASSERT_EQ(first.times_shown(), 1);
  EXPECT_EQ(first.seen().text, kQuestion);
  EXPECT_EQ(first.seen().title, "Confirm");
  EXPECT_EQ(first.seen().icon, QMessageBox::Question);
  EXPECT_TRUE(first.seen().has_check_box);
  EXPECT_EQ(first.seen().check_box_name, "__DSA_CheckBox");
  EXPECT_EQ(first.seen().check_box_text, "&Don't show this message again");

  EXPECT_TRUE(DSASettingsFileName().startsWith(config_.path()));
  EXPECT_EQ(StoredIdentifiers(), QStringList{"editor sql new"});
  QFile file(DSASettingsFileName());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Looks at the raw bytes to fix the form on disk: in an INI file QSettings writes the key
  // separator as a backslash and a space as %20.
  EXPECT_TRUE(file.readAll().contains("DSADialogs\\editor%20sql%20new\\DontShow=1"));
  EXPECT_EQ(StoredValue("DontShow").toInt(), 1);
  EXPECT_EQ(StoredValue("ModalResult").toString(), "6");

  {
    // This answerer would click No, so mrYes can come only from the stored "6". The block ends its
    // life before the third answerer starts.
    ModalAnswerer second(Action::kClick, QMessageBox::No, false);
    EXPECT_EQ(AskClearSql(), mrYes);
    EXPECT_EQ(second.times_shown(), 0);
  }

  // The temporary QSettings writes its change out when it is destroyed at the end of the
  // statement, before the next dialog call. ModalResult still holds "6", so the box coming back
  // shows that a stored result alone does not hide it.
  QSettings(DSASettingsFileName(), QSettings::IniFormat)
      .remove(DSADefaultStorageKey() + "/editor sql new/DontShow");
  ModalAnswerer third(Action::kClick, QMessageBox::No, false);
  EXPECT_EQ(AskClearSql(), mrNo);
  EXPECT_EQ(third.times_shown(), 1);
  // An answer without the tick is stored too, and keeps the dialog coming.
  EXPECT_EQ(StoredValue("DontShow").toInt(), 0);
  EXPECT_EQ(StoredValue("ModalResult").toString(), "7");
  // The state is the opposite of DontShow: true means the dialog is to be shown.
  EXPECT_TRUE(DSAIdentsGetState(QString(), kIdent));
}

// With only Yes and No, Esc and closing both answer mrNo, yet nothing is stored, whereas a clicked
// No is stored in the test above. What counts is how the box was left, not just the result.
TEST_F(DsaDialogs, CancellingWithTheBoxTickedStoresNothing) {
  struct Case {
    const char* what;
    TMsgDlgButtons buttons;
    Action action;
    QMessageBox::StandardButton button;
    TModalResult result;
  };
  const Case cases[] = {
      {"Cancel", kYesNoCancel, Action::kClick, QMessageBox::Cancel, mrCancel},
      {"Esc", kYesNoCancel, Action::kEscape, QMessageBox::NoButton, mrCancel},
      {"closing the box", kYesNoCancel, Action::kClose, QMessageBox::NoButton, mrCancel},
      {"Esc without a Cancel button", {mbYes, mbNo}, Action::kEscape, QMessageBox::NoButton, mrNo},
      {"closing without a Cancel button",
       {mbYes, mbNo},
       Action::kClose,
       QMessageBox::NoButton,
       mrNo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModalAnswerer answerer(c.action, c.button, true);
    EXPECT_EQ(MessageDlgDSAEx(kQuestion, mtConfirmation, c.buttons, 0, QString(), kIdent, mrNone),
              c.result);
    EXPECT_EQ(answerer.times_shown(), 1);
    // The cases share one settings folder, so this also keeps them independent: a remembered tick
    // would hide the next case's dialog.
    EXPECT_TRUE(StoredIdentifiers().isEmpty());
    EXPECT_TRUE(DSAIdentsGetState(QString(), kIdent));
  }
}

TEST_F(DsaDialogs, PlainMessagesHaveNoCheckBoxAndLeaveTheStoreAlone) {
  {
    ModalAnswerer question(Action::kClick, QMessageBox::No, false);
    EXPECT_EQ(MessageDlgDSA("Commit?", mtConfirmation, {mbYes, mbNo}, 0), mrNo);
    EXPECT_FALSE(question.seen().has_check_box);
    EXPECT_EQ(question.seen().default_button, "Yes");
  }

  ModalAnswerer notice(Action::kClick, QMessageBox::Ok, false);
  ShowMessageDSA("Parser found errors, this routine cannot be debugged.", mtError);
  EXPECT_EQ(notice.times_shown(), 1);
  EXPECT_EQ(notice.seen().title, "Error");
  EXPECT_EQ(notice.seen().icon, QMessageBox::Critical);
  EXPECT_EQ(notice.seen().buttons, QStringList{"OK"});
  EXPECT_FALSE(notice.seen().has_check_box);

  // Stronger than finding no identifiers: a message without one must not even create the settings
  // file.
  EXPECT_FALSE(QFile::exists(DSASettingsFileName()));
}

TEST_F(DsaDialogs, FocusesTheButtonAskedForAndCallsTheIconHook) {
  QList<TMsgDlgType> hooked;
  // The hook's icon is the one finally seen, Information in place of the warning's own, so the
  // hook has to run after the standard icon is set.
  SetDSADialogIconHook([&](QMessageBox& box, TMsgDlgType type) {
    hooked << type;
    box.setIcon(QMessageBox::Information);
  });
  ModalAnswerer answerer(Action::kClick, QMessageBox::No, false);
  EXPECT_EQ(MessageDlgDSAEx("Stop debugging?", mtWarning, kYesNoCancel, 0, QString(), "focus",
                            mrNone, mrNo),
            mrNo);
  EXPECT_EQ(answerer.seen().default_button, "No");
  EXPECT_EQ(answerer.seen().icon, QMessageBox::Information);
  EXPECT_EQ(hooked, QList<TMsgDlgType>{mtWarning});
}

// A hidden dialog answers with its stored result if there is one, otherwise with the result the
// caller passed: first mrOk, then mrAbort once that is stored, although the box offers no Abort
// button.
TEST_F(DsaDialogs, SuppressedDialogWithoutStoredResultAnswersTheCallersResult) {
  // Backslashes and a trailing separator name the same key as "Software/Test/Custom", which the
  // calls below use to read and change this entry.
  const QString storage = "Software\\Test\\Custom\\";
  DSAIdentsSetState(storage, "x", false);
  ModalAnswerer answerer(Action::kEscape, QMessageBox::NoButton, false);
  EXPECT_EQ(MessageDlgDSAEx("Hidden", mtInformation, {mbOK}, 0, storage, "x", mrOk), mrOk);
  EXPECT_EQ(answerer.times_shown(), 0);
  EXPECT_FALSE(DSAIdentsGetState("Software/Test/Custom", "x"));
  DSAIdentsSetModalResult("Software/Test/Custom", "x", mrAbort);
  EXPECT_EQ(MessageDlgDSAEx("Hidden", mtInformation, {mbOK}, 0, storage, "x", mrOk), mrAbort);
}

TEST_F(DsaDialogs, StoreFiltersIdentifiersAndReadsDamagedValuesAsDefaults) {
  // Characters other than letters and digits become spaces and the ends are trimmed, so "  -a_b-
  // " gives "a b". The accented letter stays, while the euro sign turns into a space. Its literal
  // is split because "b" would otherwise be read as another hex digit of the escape.
  const std::pair<QString, QString> filtered[] = {
      {"editor.sql.new", "editor sql new"},
      {"  -a_b-  ", "a b"},
      {QString::fromUtf8("caf\xC3\xA9.1"), QString::fromUtf8("caf\xC3\xA9 1")},
      {QString::fromUtf8("a\xE2\x82\xAC"
                         "b"),
       "a b"},
      {".,;", ""},
  };
  for (const auto& [identifier, expected] : filtered)
    EXPECT_EQ(FilterDSAIdent(identifier), expected) << identifier.toStdString();

  // ".,;" filters down to nothing, so it is refused just like an identifier that was empty from
  // the start.
  try {
    DSAIdentsGetState(QString(), ".,;");
    FAIL() << "no exception";
  } catch (const EDSAException& e) {
    EXPECT_STREQ(e.what(), "DSAIdentsGetState storage specifier blank");
  }
  try {
    DSAIdentsSetModalResult(QString(), "", mrOk);
    FAIL() << "no exception";
  } catch (const EDSAException& e) {
    EXPECT_STREQ(e.what(), "DSAIdentsSetState storage specifier blank");
  }
  EXPECT_THROW(MessageDlgDSAEx("x", mtWarning, {mbOK}, 0, "Software/X", "", mrNone), EDSAException);

  EXPECT_TRUE(DSAIdentsGetState(QString(), kIdent));
  EXPECT_EQ(DSAIdentsGetModalResult(QString(), kIdent), 0);
  {
    // The block destroys the QSettings object, which writes the damaged values to the file before
    // they are read back.
    QSettings file(DSASettingsFileName(), QSettings::IniFormat);
    file.setValue(DSADefaultStorageKey() + "/editor sql new/DontShow", "perhaps");
    file.setValue(DSADefaultStorageKey() + "/editor sql new/ModalResult", "six");
  }
  // "perhaps" and "six" are not numbers, so both reads fall back to what a missing entry gives:
  // show the dialog, result 0.
  EXPECT_TRUE(DSAIdentsGetState(QString(), kIdent));
  EXPECT_EQ(DSAIdentsGetModalResult(QString(), kIdent), 0);
}

// The title is the file name up to its first dot, in lower case with a capital first letter:
// "/opt/q/quelmo.bin.old" gives "Quelmo".
TEST(DsaStorage, ApplicationTitleComesFromTheExecutableName) {
  const std::pair<const char*, const char*> titles[] = {
      {"/usr/bin/quelmo", "Quelmo"},
      {"QUELMO.EXE", "Quelmo"},
      {"/opt/q/quelmo.bin.old", "Quelmo"},
      {"app_tests", "App_tests"},
  };
  for (const auto& [path, title] : titles) EXPECT_EQ(ApplicationTitleFromExecutable(path), title);
  // These two depend on the test program's own file name, so renaming the executable changes both
  // values.
  EXPECT_EQ(DSAApplicationTitle(), "App_tests");
  EXPECT_EQ(DSADefaultStorageKey(), "Software/App_tests/DSADialogs");
}

}  // namespace
}  // namespace quelmo
