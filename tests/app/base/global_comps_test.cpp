/*
 * Checks the module that the windows share for settings, message box icons, edit rules and images.
 * Each test creates its own TdmGlobalComps on the stack; while it lives, the global dmGlobalComps
 * points to it and message boxes take their pictures from it. The data folders must be set up
 * first, because the module's ini file lies in them.
 */
#include "app/base/global_comps.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QValidator>

#include "app/base/edition_specific.h"
#include "modal_answerer.h"
#include "user_folders.h"

namespace quelmo {
namespace {

using app_test::ModalAnswerer;

// The user folders are a member, so they are in place before SetUp runs and InitDataFolders works
// inside them.
class GlobalComps : public ::testing::Test {
 protected:
  void SetUp() override { InitDataFolders(); }
  app_test::ScopedUserFolders user_;
};

TEST_F(GlobalComps, SettingsFileIsInTheDataFolder) {
  TdmGlobalComps module;
  EXPECT_EQ(dmGlobalComps, &module);
  ASSERT_NE(module.iniMiscSettings(), nullptr);
  EXPECT_EQ(module.iniMiscSettings()->fileName(), DataFolderPath() + "MiscSettings.ini");
  EXPECT_EQ(module.iniMiscSettings()->format(), QSettings::IniFormat);
}

TEST_F(GlobalComps, MessageBoxesGetTheModuleIconsWhileItExists) {
  // Shows a real message box, lets the answerer click Ok and returns the icon the box had while it
  // was open.
  const auto shown_icon = [](TMsgDlgType type) {
    ModalAnswerer answer(ModalAnswerer::Action::kClick, QMessageBox::Ok, false);
    MessageDlgDSA("note", type, {mbOK}, 0);
    return answer.seen().icon;
  };
  {
    TdmGlobalComps module;
    // The module's own picture replaces the standard icon; a custom box keeps its own.
    EXPECT_EQ(shown_icon(mtWarning), QMessageBox::NoIcon);
    EXPECT_EQ(shown_icon(mtCustom), QMessageBox::NoIcon);

    const struct {
      TMsgDlgType type;
      int image;
    } cases[] = {{mtInformation, 0}, {mtWarning, 1}, {mtError, 2}, {mtConfirmation, 3}};
    for (const auto& c : cases) {
      // Message types map to images 0 to 3 in the order information, warning, error, confirmation.
      // The pixels are compared, since icons have no equality of their own.
      QMessageBox box;
      module.SetDialogIcon(box, c.type);
      EXPECT_EQ(box.iconPixmap().toImage(), module.MessageImage(c.image).pixmap(32, 32).toImage())
          << c.type;
    }
    QMessageBox custom;
    custom.setIcon(QMessageBox::Critical);
    module.SetDialogIcon(custom, mtCustom);
    EXPECT_EQ(custom.icon(), QMessageBox::Critical);
  }
  // The module's destructor clears the global pointer, and from then on boxes fall back to the
  // standard icons.
  EXPECT_EQ(dmGlobalComps, nullptr);
  EXPECT_EQ(shown_icon(mtWarning), QMessageBox::Warning);
}

TEST_F(GlobalComps, EditRulesAcceptWhatTheirColumnsHold) {
  TdmGlobalComps module;
  using Item = TdmGlobalComps::TEditRepositoryItem;
  const struct {
    Item item;
    const char* text;
    bool acceptable;
  } cases[] = {
      {TdmGlobalComps::cxEditFieldLength, "255", true},
      {TdmGlobalComps::cxEditFieldLength, "-1", false},
      {TdmGlobalComps::cxEditPositiveInteger, "12a", false},
      {TdmGlobalComps::cxEditAnyInteger, "-42", true},
      {TdmGlobalComps::cxEditAnyInteger, "4.2", false},
      {TdmGlobalComps::cxEditAnyNumeric, "-4.25", true},
      {TdmGlobalComps::cxEditAnyNumeric, ".5", true},
      {TdmGlobalComps::cxEditAnyNumeric, "1.2.3", false},
      {TdmGlobalComps::cxEditAnyNumeric, "1..2", false},
      {TdmGlobalComps::cxEditAnyNumeric, "1e3", false},
  };
  // Only Acceptable counts as accepted; a text the validator calls Intermediate, as a half typed
  // number may be, counts as refused. The numeric rule takes ".5" without a leading digit but no
  // exponent, so "1e3" is refused.
  for (const auto& c : cases) {
    QLineEdit edit;
    module.ApplyEditRule(edit, c.item);
    ASSERT_NE(edit.validator(), nullptr);
    QString text = c.text;
    int position = 0;
    EXPECT_EQ(edit.validator()->validate(text, position) == QValidator::Acceptable, c.acceptable)
        << int(c.item) << " " << c.text;
  }
  QLineEdit sized;
  module.ApplyEditRule(sized, TdmGlobalComps::cxEditFieldLength);
  EXPECT_TRUE(sized.alignment() & Qt::AlignRight);
  // The null text item adds no validator, so free text stays free.
  QLineEdit text;
  module.ApplyEditRule(text, TdmGlobalComps::cxEditNullTextItem);
  EXPECT_EQ(text.validator(), nullptr);
}

TEST_F(GlobalComps, ImagesExistForTheIndexesTheWindowsUse) {
  TdmGlobalComps module;
  for (int index : {0, 1, 2, 3, 4, 5, 7, 14, 17, 19, 20, 22, 23, 24, 25, 26, 68, 69, 70, 74, 75})
    EXPECT_FALSE(module.Image(index).isNull()) << index;
  // Index 21 lies between valid ones: the image list has gaps, and a gap gives a null icon just as
  // a negative or too large index does.
  for (int index : {-1, 21, 1000}) EXPECT_TRUE(module.Image(index).isNull()) << index;
  EXPECT_TRUE(module.MessageImage(4).isNull());
}

}  // namespace
}  // namespace quelmo
