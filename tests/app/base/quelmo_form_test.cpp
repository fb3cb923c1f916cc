/*
 * Checks that forms remember their placement and chosen properties in the shared settings file,
 * and that frames do not. Each form class has a section named after it: showing a form reads the
 * section, and closing it by any of the ways tried here writes it. The tests therefore open a
 * form, change it, close it and look at a second instance of the same class or at the file. The
 * TdmGlobalComps module owns the ini file and must exist while forms are shown.
 */
#include "app/base/quelmo_form.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QSettings>

#include "app/base/edition_specific.h"
#include "app/base/global_comps.h"
#include "app/base/quelmo_frame.h"
#include "foundation/assertion.h"
#include "user_folders.h"

namespace quelmo::form_test {

// Two dialogs and a main window, each with its own section.
class TfrmWatchProperties : public TfrmQuelmoForm {
  Q_OBJECT
  Q_PROPERTY(QStringList history READ History WRITE SetHistory)

 public:
  // Registers two properties to be stored: one of a child widget, found by its object name, and
  // one of the form itself, for which the name is empty. The child needs its object name for this.
  TfrmWatchProperties() {
    combo_ = new QComboBox(this);
    combo_->setObjectName("cbExpression");
    combo_->setEditable(true);
    RzPropertyStore().AddProperty("cbExpression", "currentText");
    RzPropertyStore().AddProperty("", "history");
  }
  QStringList History() const { return history_; }
  void SetHistory(const QStringList& lines) { history_ = lines; }

  QComboBox* combo_;
  QStringList history_;
};

class TfrmEvaluate : public TfrmQuelmoForm {
  Q_OBJECT
};

class TfrmSqlEditorWindow : public TfrmQuelmoMainForm {
  Q_OBJECT
};

// A form class without Q_OBJECT would share its base's section.
class TfrmWithoutMetaObject : public TfrmQuelmoForm {};

class TfrmRoutineFrame : public TfrmQuelmoFrame {
  Q_OBJECT

 public:
  // Registers a property although frames have no store, so the last test can show that nothing is
  // written for it.
  explicit TfrmRoutineFrame(QString caption) : caption_(std::move(caption)) {
    RzPropertyStore().AddProperty("", "objectName");
  }
  QString initialized_with;

 protected:
  // Runs after the constructor, so the derived members are there.
  void InitializeFrame() override { initialized_with = caption_; }

 private:
  QString caption_;
};

class QuelmoForms : public ::testing::Test {
 protected:
  // The folders come first, because the module opens its ini file in the data folder.
  void SetUp() override {
    InitDataFolders();
    module_ = std::make_unique<TdmGlobalComps>();
  }
  void TearDown() override { module_.reset(); }

  // Reads the file through its own QSettings, so callers first sync the module's settings to have
  // the changes on disk.
  QStringList Sections() const {
    QSettings file(DataFolderFile("MiscSettings.ini"), QSettings::IniFormat);
    return file.childGroups();
  }

  app_test::ScopedUserFolders user_;
  std::unique_ptr<TdmGlobalComps> module_;
};

TEST_F(QuelmoForms, FormClosedMaximizedReopensMaximized) {
  {
    TfrmEvaluate form;
    form.show();
    form.showMaximized();
    ASSERT_TRUE(form.isMaximized());
    form.close();
  }
  TfrmEvaluate again;
  again.show();
  EXPECT_TRUE(again.isMaximized());
  // The opposite way is checked as well: closed in normal state, the form must not come back
  // maximized from the older entry.
  again.showNormal();
  again.close();
  TfrmEvaluate third;
  third.show();
  EXPECT_FALSE(third.isMaximized());
}

TEST_F(QuelmoForms, PlacementReturnsAtTheNextOpening) {
  // Stored as edges and not as a size: 40 + 300 gives Right 340 and 50 + 200 gives Bottom 250,
  // each one more than QRect's own right() and bottom().
  const QRect placed(40, 50, 300, 200);
  {
    TfrmSqlEditorWindow window;
    window.show();
    window.setGeometry(placed);
    window.close();
  }
  TfrmSqlEditorWindow window;
  window.show();
  EXPECT_EQ(window.geometry(), placed);
  module_->iniMiscSettings()->sync();
  QSettings file(DataFolderFile("MiscSettings.ini"), QSettings::IniFormat);
  file.beginGroup("Forms.TfrmSqlEditorWindow");
  EXPECT_EQ(file.value("Left").toInt(), 40);
  EXPECT_EQ(file.value("Top").toInt(), 50);
  EXPECT_EQ(file.value("Right").toInt(), 340);
  EXPECT_EQ(file.value("Bottom").toInt(), 250);
  EXPECT_TRUE(file.value("Saved").toBool());
}

TEST_F(QuelmoForms, EachClassHasItsOwnSectionAndKeepsItsProperties) {
  {
    TfrmWatchProperties form;
    form.show();
    form.combo_->setEditText("@counter + 1");
    // The empty line in the middle and the quotes must survive being stored.
    form.history_ = {"a = 1", "", "b <> 'x'"};
    form.accept();  // a dialog closed by its buttons saves too
  }
  {
    TfrmEvaluate other;
    other.show();
    // Cancelling a dialog saves its section too.
    other.reject();
  }
  module_->iniMiscSettings()->sync();
  const QStringList sections = Sections();
  EXPECT_TRUE(sections.contains("Forms.TfrmWatchProperties"));
  EXPECT_TRUE(sections.contains("Forms.TfrmWatchProperties.Properties"));
  EXPECT_TRUE(sections.contains("Forms.TfrmEvaluate"));
  // This class registers no properties, so it gets a placement section but none for properties.
  EXPECT_FALSE(sections.contains("Forms.TfrmEvaluate.Properties"));

  TfrmWatchProperties again;
  again.show();
  EXPECT_EQ(again.combo_->currentText(), "@counter + 1");
  EXPECT_EQ(again.history_, (QStringList{"a = 1", "", "b <> 'x'"}));
  // A shorter list leaves no lines of the longer one behind.
  again.history_ = {"only"};
  again.close();
  TfrmWatchProperties third;
  third.show();
  EXPECT_EQ(third.history_, QStringList{"only"});
  QSettings file(DataFolderFile("MiscSettings.ini"), QSettings::IniFormat);
  module_->iniMiscSettings()->sync();
  file.beginGroup("Forms.TfrmWatchProperties.Properties");
  // Lines are stored as a count and numbered items from 0. The old list had three lines, so Item1
  // would still be there if saving did not remove the surplus.
  EXPECT_EQ(file.value("history.Count").toInt(), 1);
  EXPECT_FALSE(file.contains("history.Item1"));
  EXPECT_EQ(file.value("cbExpression.currentText").toString(), "@counter + 1");
}

TEST_F(QuelmoForms, FormWithoutStoreOrOwnClassIsACodingError) {
  TfrmWithoutMetaObject nameless;
  // Loaded is called directly, so the exception reaches the test and does not have to pass through
  // Qt's show code.
  EXPECT_THROW(nameless.Loaded(), EAssertionFailed);
  // Destroying the module takes the settings store away, which is the second coding error: a
  // proper form class with nowhere to save.
  module_.reset();
  TfrmEvaluate without_module;
  EXPECT_THROW(without_module.Loaded(), EAssertionFailed);
}

TEST_F(QuelmoForms, FrameInitializesAfterConstructionAndStoresNothing) {
  TfrmRoutineFrame frame("routine");
  // The hook is virtual and would not reach the derived class during the base constructor, so it
  // waits until the frame is shown.
  EXPECT_TRUE(frame.initialized_with.isEmpty());
  frame.show();
  EXPECT_EQ(frame.initialized_with, "routine");
  EXPECT_EQ(frame.RzPropertyStore().Section(), "Frames.TfrmRoutineFrame.Properties");
  // A frame has a section name but no store behind it, so closing it writes nothing.
  EXPECT_EQ(frame.RzPropertyStore().Store(), nullptr);
  frame.close();
  module_->iniMiscSettings()->sync();
  for (const QString& section : Sections()) EXPECT_FALSE(section.startsWith("Frames."));
}

}  // namespace quelmo::form_test

#include "quelmo_form_test.moc"
