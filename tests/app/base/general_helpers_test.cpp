// The application-side helpers: cursor, grids, help pages and the resource bundle.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
#include <QUrl>

#include "app/base/grid_helpers.h"
#include "app/base/hour_glass.h"
#include "app/base/kx_help.h"
#include "app/base/resource_bundle.h"
#include "app/base/user_notices.h"
#include "modal_answerer.h"
#include "support/limited_child.h"

namespace quelmo {
namespace {

// The hour glass does not count its calls: after three Ons a single Off leaves no override cursor
// at all. An Off in an inner routine therefore also ends the wait cursor its caller had set.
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

// The guard is a local of the try block, so it is destroyed while the exception unwinds, and the
// normal cursor is back before the code after the catch runs.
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
  // Three rows but only one filled cell, so the width is also worked out over cells that have no
  // item.
  QStandardItemModel model(3, 1);
  model.setItem(0, 0, new QStandardItem("x"));
  view.setModel(&model);
  BestFitGridColumns(&view);
  // An "x" needs far less than 100 pixels; the column gets 100 because it is the only one.
  EXPECT_EQ(view.horizontalHeader()->sectionSize(0), 100);

  // With a second column the first loses that minimum and shrinks to fit its "x". The 500 wide
  // letters would need thousands of pixels and are cut to 400 * 3 / 4 = 300.
  model.setColumnCount(2);
  model.setItem(1, 1, new QStandardItem(QString(500, QChar('W'))));
  BestFitGridColumns(&view);
  EXPECT_EQ(view.horizontalHeader()->sectionSize(1), 300);  // three quarters of 400
  EXPECT_LT(view.horizontalHeader()->sectionSize(0), 100);

  InitGridViewOptions(&view);
  InitGridViewOptions(&view);  // installs its hint filter once
  EXPECT_EQ(view.findChildren<QObject*>("quelmoCellHints").size(), 1);
  EXPECT_EQ(view.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  // A null view must be accepted without a crash; there is no result to check.
  BestFitGridColumns(nullptr);
}

// Runs the help object on an empty temporary folder and collects its messages in a list instead of
// showing them. A test adds the pages it needs with WritePage, so a page it did not write counts
// as missing.
class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    help_ = TkxHelp::Instance();
    help_->SetMessageHook([this](const QString& message) { messages_ << message; });
    help_->SetApplicationHelpFile(folder_.path());
  }
  // The hook set in SetUp captures this fixture, so the help object that holds it must be freed
  // before the fixture goes.
  void TearDown() override { TkxSingleton::FreeAllInstances(); }

  // A page is found by its context number, so context 20 needs the name "20.html". The file is
  // flushed and closed when the local QFile goes, before the caller asks for the page.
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

  // With no help folder set, even context 0 fails with a message, the second one in the list.
  help_->SetApplicationHelpFile(QString());
  EXPECT_FALSE(ShowHelp(0));
  EXPECT_EQ(messages_.size(), 2);
}

TEST_F(HelpTest, WithoutAHookTheMissingPageIsAMessageBox) {
  help_->SetMessageHook(nullptr);
  // The answerer has to exist before ShowHelp is called, since the message box is modal and the
  // call returns only once someone has clicked Ok.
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
  // The number is set on the form, not on the edit. ShowHelp(0) starts at the focused edit, finds
  // no context there, goes up to the form, gets 7 and opens 7.html.
  form.setProperty(kHelpContextProperty, 7);
  QWidget* edit = new QWidget(&form);
  edit->setFocusPolicy(Qt::StrongFocus);
  form.show();
  QApplication::setActiveWindow(&form);
  edit->setFocus();
  // Some platforms do not give a test window the focus, and without it context 0 has no widget to
  // start from.
  if (QApplication::focusWidget() != edit) GTEST_SKIP() << "no focus on this platform";
  ASSERT_TRUE(ShowHelp(0));
  EXPECT_TRUE(help_->HelpWindow()->toPlainText().contains("Parameter help"));
  EXPECT_TRUE(messages_.isEmpty());
}

// A page that is no regular file is told, naming it, and nothing waits for it: neither the page
// asked for nor one a link leads to. In a child: an open of a FIFO would wait for a writer.
TEST_F(HelpTest, APageThatIsNoRegularFileIsToldAndNothingWaits) {
  // Page 21 is an ordinary file that links to 22; pages 20 and 22 are made as FIFOs below. That
  // covers a page asked for directly and one reached through a link.
  WritePage("21.html", "<html><body><a href=\"22.html\">next</a></body></html>");
  for (const char* name : {"20.html", "22.html"}) {
    ASSERT_EQ(::mkfifo(QDir(folder_.path()).filePath(name).toLocal8Bit().constData(), 0600), 0);
  }
  // The lambda reports by number, since its return value comes back as the outcome checked at the
  // end. The limit of 60 seconds turns a blocked open into a failed test.
  const int outcome = test::RunLimited({.seconds = 60}, [this] {
    HoldNotices();
    const QString fifo = QDir(folder_.path()).filePath("20.html");
    // A page asked for directly is reported through the message hook, once, with its full path and
    // the reason.
    if (ShowHelp(20) || messages_.size() != 1 || !messages_[0].contains(fifo) ||
        !messages_[0].contains("not a regular file"))
      return 1;
    if (!ShowHelp(21)) return 2;
    // Setting the source does what following the link would do. This failure comes as a notice and
    // not through the hook, which is why notices are held from the start and taken here.
    help_->HelpWindow()->setSource(QUrl("22.html"));
    const QStringList notices = TakeHeldNotices();
    return notices.size() == 1 && notices[0].contains(QDir(folder_.path()).filePath("22.html"))
               ? 0
               : 3;
  });
  EXPECT_EQ(outcome, 0) << "1: the page was not told, 2: a page was not shown, 3: the linked "
                           "page was not told, 126: hung";
}

TEST(ResourceBundleTest, MissingBundleIsSilentlyNothing) {
  QTemporaryDir empty;
  EXPECT_FALSE(LoadResourceBundle({empty.path()}));
  EXPECT_FALSE(IsResourceBundleLoaded());
  EXPECT_TRUE(ResourceBundleData("SPLASH_MYSQL_JPG").isEmpty());
}

// Builds a real bundle with Qt's rcc tool, loads it, reads one entry and unloads it again.
TEST(ResourceBundleTest, LoadsAPresentBundle) {
  const QString rcc = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + "/rcc";
  if (!QFile::exists(rcc)) GTEST_SKIP() << "rcc not installed";
  QTemporaryDir dir;
  QDir folder(dir.path());
  // The file name doubles as the resource name: with the prefix "/" the entry is looked up as
  // plain SPLASH_MYSQL_JPG.
  QFile picture(folder.filePath("SPLASH_MYSQL_JPG"));
  ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
  // The first two bytes are not valid UTF-8, so the comparison below also shows that the data
  // comes back as raw bytes, without a text conversion.
  picture.write("\xFF\xD8 not really a picture");
  // Closed here so that the buffered bytes are on disk before rcc reads the file; the same holds
  // for the qrc file.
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
  // A name the bundle does not hold gives empty data even while a bundle is loaded, just as with
  // no bundle.
  EXPECT_TRUE(ResourceBundleData("WAIT_CURSOR").isEmpty());
  // The loaded bundle is state shared by the whole process, so it is unloaded before the test
  // ends.
  UnloadResourceBundle();
  EXPECT_FALSE(IsResourceBundleLoaded());
  EXPECT_TRUE(ResourceBundleData("SPLASH_MYSQL_JPG").isEmpty());
}

}  // namespace
}  // namespace quelmo
