// The application-side helpers: cursor, grids, help pages and the resource bundle.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>

#include "app/base/grid_helpers.h"
#include "app/base/hour_glass.h"
#include "app/base/kx_help.h"
#include "app/base/resource_bundle.h"
#include "modal_answerer.h"

namespace quelmo {
namespace {

TEST(HourGlassTest, OffAfterSeveralOnsLeavesTheNormalCursor) {
  HourGlassOn();
  HourGlassOn();
  HourGlassOn();
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  HourGlassOff();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  HourGlassOff();  // harmless without an On
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(HourGlassTest, ScopeGuardRestoresOnException) {
  try {
    THourGlass busy;
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    throw std::runtime_error("lost connection");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(GridHelpersTest, BestFitLimitsWidthsAndWidensALoneNarrowColumn) {
  QTableView view;
  view.resize(400, 300);
  QStandardItemModel model(3, 1);
  model.setItem(0, 0, new QStandardItem("x"));
  view.setModel(&model);
  BestFitGridColumns(&view);
  EXPECT_EQ(view.horizontalHeader()->sectionSize(0), 100);

  model.setColumnCount(2);
  model.setItem(1, 1, new QStandardItem(QString(500, QChar('W'))));
  BestFitGridColumns(&view);
  EXPECT_EQ(view.horizontalHeader()->sectionSize(1), 300);  // three quarters of 400
  EXPECT_LT(view.horizontalHeader()->sectionSize(0), 100);

  InitGridViewOptions(&view);
  InitGridViewOptions(&view);  // installs its hint filter once
  EXPECT_EQ(view.findChildren<QObject*>("quelmoCellHints").size(), 1);
  EXPECT_EQ(view.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  BestFitGridColumns(nullptr);
}

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    help_ = TkxHelp::Instance();
    help_->SetMessageHook([this](const QString& message) { messages_ << message; });
    help_->SetApplicationHelpFile(folder_.path());
  }
  void TearDown() override { TkxSingleton::FreeAllInstances(); }

  void WritePage(const QString& name, const QString& html) {
    QFile file(QDir(folder_.path()).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(html.toUtf8());
  }

  QTemporaryDir folder_;
  TkxHelp* help_ = nullptr;
  QStringList messages_;
};

TEST_F(HelpTest, MissingPageGivesAMessage) {
  EXPECT_FALSE(ShowHelp(20));
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_[0].contains("20"));
  EXPECT_EQ(help_->HelpWindow(), nullptr);
  EXPECT_EQ(help_->HelpMode(), TkxHelp::THelpMode::hmHTMLHelp);

  help_->SetApplicationHelpFile(QString());
  EXPECT_FALSE(ShowHelp(0));
  EXPECT_EQ(messages_.size(), 2);
}

TEST_F(HelpTest, WithoutAHookTheMissingPageIsAMessageBox) {
  help_->SetMessageHook(nullptr);
  app_test::ModalAnswerer answerer(app_test::ModalAnswerer::Action::kClick, QMessageBox::Ok, false);
  EXPECT_FALSE(ShowHelp(99));
  EXPECT_EQ(answerer.times_shown(), 1);
  EXPECT_TRUE(answerer.seen().text.contains("99"));
  EXPECT_EQ(answerer.seen().icon, QMessageBox::Information);
}

TEST_F(HelpTest, ShowsThePageOfTheContextOrOfTheFocusedWidget) {
  WritePage("20.html", "<html><body>Main window help</body></html>");
  WritePage("7.html", "<html><body>Parameter help</body></html>");
  ASSERT_TRUE(ShowHelp(20));
  ASSERT_NE(help_->HelpWindow(), nullptr);
  EXPECT_TRUE(help_->HelpWindow()->toPlainText().contains("Main window help"));

  // Context 0 takes the focused widget's own context, or its parent's.
  QWidget form;
  form.setProperty(kHelpContextProperty, 7);
  QWidget* edit = new QWidget(&form);
  edit->setFocusPolicy(Qt::StrongFocus);
  form.show();
  QApplication::setActiveWindow(&form);
  edit->setFocus();
  if (QApplication::focusWidget() != edit) GTEST_SKIP() << "no focus on this platform";
  ASSERT_TRUE(ShowHelp(0));
  EXPECT_TRUE(help_->HelpWindow()->toPlainText().contains("Parameter help"));
  EXPECT_TRUE(messages_.isEmpty());
}

TEST(ResourceBundleTest, MissingBundleIsSilentlyNothing) {
  QTemporaryDir empty;
  EXPECT_FALSE(LoadResourceBundle({empty.path()}));
  EXPECT_FALSE(IsResourceBundleLoaded());
  EXPECT_TRUE(ResourceBundleData("SPLASH_MYSQL_JPG").isEmpty());
}

TEST(ResourceBundleTest, LoadsAPresentBundle) {
  const QString rcc = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + "/rcc";
  if (!QFile::exists(rcc)) GTEST_SKIP() << "rcc not installed";
  QTemporaryDir dir;
  QDir folder(dir.path());
  QFile picture(folder.filePath("SPLASH_MYSQL_JPG"));
  ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
  picture.write("\xFF\xD8 not really a picture");
  picture.close();
  QFile qrc(folder.filePath("res.qrc"));
  ASSERT_TRUE(qrc.open(QIODevice::WriteOnly));
  qrc.write("<RCC><qresource prefix=\"/\"><file>SPLASH_MYSQL_JPG</file></qresource></RCC>");
  qrc.close();
  ASSERT_EQ(QProcess::execute(
                rcc, {"-binary", qrc.fileName(), "-o", folder.filePath(kResourceBundleName)}),
            0);

  ASSERT_TRUE(LoadResourceBundle({dir.path()}));
  EXPECT_EQ(ResourceBundleData("SPLASH_MYSQL_JPG"), QByteArray("\xFF\xD8 not really a picture"));
  EXPECT_TRUE(ResourceBundleData("WAIT_CURSOR").isEmpty());
  UnloadResourceBundle();
  EXPECT_FALSE(IsResourceBundleLoaded());
  EXPECT_TRUE(ResourceBundleData("SPLASH_MYSQL_JPG").isEmpty());
}

}  // namespace
}  // namespace quelmo
