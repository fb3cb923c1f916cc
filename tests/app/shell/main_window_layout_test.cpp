// The main window without a server: its dock layout across runs, its menus and keys, the
// close question, the offer to register, and message boxes showing markup as text.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTextBrowser>
#include <QTimer>

#include "app/debug/debugger_actions.h"
#include "app/shell/dock_layout.h"
#include "app/base/dsa_dialogs.h"
#include "app/base/edition_specific.h"
#include "app/dialogs/find_text_bar.h"
#include "app/shell/welcome_frame.h"
#include "main_window_fixture.h"
#include "modal_answerer.h"

namespace quelmo {
namespace {

using app_test::ModalAnswerer;

// Registers one database before any window exists, so that each test's window starts with a node
// in its tree and without the offer box, which would otherwise come up modally in the middle of a
// layout check.
class MainWindowLayoutTest : public app_test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // A registration keeps the offer to register away.
    Register("Somewhere", 3306, "u", "p");
  }

  // Finds a panel by object name, the same key under which Qt stores it in a saved layout. An
  // unknown name gives null, which the callers here do not check, so pass only names the window
  // sets.
  QDockWidget* Panel(const char* name) { return Window().findChild<QDockWidget*>(name); }
  QString LayoutFile() { return DataFolderFile(kDockingSettingsFileName); }

  // Closes the window as the user does (answering Yes) and makes the next one.
  void Restart() {
    {
      // The answerer has to exist before close(), because the question is modal and close() does
      // not return until it is answered.
      ModalAnswerer yes(ModalAnswerer::Action::kClick, QMessageBox::Yes, false);
      EXPECT_TRUE(Window().close());
      EXPECT_EQ(yes.seen().text, "Are you sure you want to quit the application?");
    }
    // Window() builds a window only when window_ is empty, so the old one must be destroyed first
    // for the layout to be read from the file again.
    window_.reset();
    Window();
  }

  // Checks that no panel floats or is hidden, then the areas of the first and last panel. Tests
  // that want to tell a restored layout from this one move Dock6 away from the bottom.
  void ExpectDefaultLayout() {
    for (QDockWidget* panel : Window().DockPanels()) {
      EXPECT_FALSE(panel->isFloating()) << panel->objectName().toStdString();
      EXPECT_TRUE(panel->isVisible()) << panel->objectName().toStdString();
    }
    EXPECT_EQ(Window().dockWidgetArea(Panel("Dock0")), Qt::LeftDockWidgetArea);
    EXPECT_EQ(Window().dockWidgetArea(Panel("Dock6")), Qt::BottomDockWidgetArea);
  }
};

TEST_F(MainWindowLayoutTest, ThePanelsHaveFixedNamesCaptionsAndNoCloseButton) {
  const char* captions[] = {"Parameters and Variables",
                            "Watches",
                            "Last Statement",
                            "Results",
                            "Call Stack",
                            "Breakpoints",
                            "Messages"};
  ASSERT_EQ(Window().DockPanels().size(), 7u);
  for (int i = 0; i < 7; ++i) {
    QDockWidget* panel = Window().DockPanels()[i];
    // Qt matches panels to a saved layout by object name, so a changed name would lose that
    // panel's place in layouts already saved.
    EXPECT_EQ(panel->objectName(), QString("Dock%1").arg(i));
    EXPECT_EQ(panel->windowTitle(), captions[i]);
    EXPECT_FALSE(panel->features() & QDockWidget::DockWidgetClosable);
  }
  EXPECT_FALSE(Window().DatabasesPanel()->features() & QDockWidget::DockWidgetClosable);
  ExpectDefaultLayout();
}

TEST_F(MainWindowLayoutTest, MovedAndFloatedPanelsComeBackAfterARestart) {
  // Changes two separate things, the area of one docked panel and the floating state of another.
  // Neither matches the default, so a window that merely started afresh would fail below.
  Window().addDockWidget(Qt::RightDockWidgetArea, Panel("Dock6"));
  Panel("Dock3")->setFloating(true);
  Panel("Dock3")->move(60, 70);
  Restart();
  EXPECT_EQ(Window().dockWidgetArea(Panel("Dock6")), Qt::RightDockWidgetArea);
  EXPECT_TRUE(Panel("Dock3")->isFloating());
  // A layout that cannot be used is set aside under this name, so its absence shows that the saved
  // one was accepted.
  EXPECT_FALSE(QFile::exists(LayoutFile() + ".bad"));
}

TEST_F(MainWindowLayoutTest, ADamagedLayoutGivesTheDefaultOneAndIsKeptAside) {
  QByteArray real;
  {
    Window().addDockWidget(Qt::RightDockWidgetArea, Panel("Dock6"));
    // Taken with Dock6 on the right, so a damaged state that was applied even in part could show
    // up as Dock6 not being at the bottom.
    real = Window().saveState(1);
    // Holds the same layout and differs only in the version number. restoreState refuses a state
    // whose version is not the one it is asked for.
    QByteArray other_version = Window().saveState(99);
    window_.reset();
    struct Case {
      const char* name;
      QVariant value;
    };
    // The garbage needs its length given because its first byte is zero, where a plain C string
    // would end. The 11 bytes are the 10 written ones and the closing zero. The other cases are
    // half of a real state, a value of the wrong type and a state of another version.
    const Case cases[] = {
        {"garbage", QByteArray("\x00\x01garbage\xff", 11)},
        {"truncated", real.left(real.size() / 2)},
        {"plain string", QString("Dock0=left")},
        {"another version", other_version},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Removes what the previous case left, so that the check for a set-aside file below speaks
      // for this case alone.
      QFile::remove(LayoutFile() + ".bad");
      {
        // The inner block matters: QSettings writes its changes out at the latest when destroyed,
        // and the window built next must find them in the file.
        QSettings settings(LayoutFile(), QSettings::IniFormat);
        settings.setValue("Layout/State", c.value);
      }
      Window();
      ExpectDefaultLayout();
      EXPECT_TRUE(QFile::exists(LayoutFile() + ".bad"));
      // The damaged file must also be gone from its usual name, so that the next start does not
      // read it again.
      EXPECT_FALSE(QFile::exists(LayoutFile()));
      // Without this the next case would get the same window back and its layout file would not be
      // read.
      window_.reset();
    }
  }
}

TEST_F(MainWindowLayoutTest, HiddenAndFarAwayPanelsComeBackVisibleOnTheScreen) {
  Panel("Dock2")->hide();
  Panel("Dock4")->setFloating(true);
  Panel("Dock4")->move(-5000, -5000);
  // Saves directly instead of closing the window, so no question comes up and the hidden and
  // far-off panels go into the file as they are.
  SaveDockLayout(Window(), LayoutFile());
  window_.reset();
  Window();
  for (QDockWidget* panel : Window().DockPanels())
    EXPECT_TRUE(panel->isVisible()) << panel->objectName().toStdString();
  ASSERT_TRUE(Panel("Dock4")->isFloating());
  // The panel was left at -5000, -5000. It is enough that its frame overlaps the usable screen
  // area; the exact place is left open.
  const QRect screen = Window().screen()->availableGeometry();
  EXPECT_TRUE(screen.intersects(Panel("Dock4")->frameGeometry()))
      << Panel("Dock4")->x() << "," << Panel("Dock4")->y();
}

TEST_F(MainWindowLayoutTest, TheCloseQuestionKeepsTheWindowUnlessAnsweredYes) {
  // close() returns false when the window refuses the close event, so both answers must leave the
  // window open and visible.
  for (auto answer : {QMessageBox::No, QMessageBox::Cancel}) {
    ModalAnswerer no(ModalAnswerer::Action::kClick, answer, false);
    EXPECT_FALSE(Window().close());
    EXPECT_TRUE(Window().isVisible());
  }
  // Declined closes must not write the layout; the file appears only after the Yes below.
  EXPECT_FALSE(QFile::exists(LayoutFile()));
  {
    ModalAnswerer yes(ModalAnswerer::Action::kClick, QMessageBox::Yes, false);
    // Exit asks the same question.
    Window().Actions().Get("aMenuExit")->trigger();
    EXPECT_EQ(yes.seen().text, "Are you sure you want to quit the application?");
  }
  EXPECT_FALSE(Window().isVisible());
  EXPECT_TRUE(QFile::exists(LayoutFile()));
}

TEST_F(MainWindowLayoutTest, EveryVisibleActionIsInAMenuWithAMnemonic) {
  // Collects the entries directly under each menu of the menu bar. An action found only in a
  // submenu would not count, so the loop below would report it.
  QSet<QAction*> in_menus;
  for (QAction* menu : Window().menuBar()->actions()) {
    // A mnemonic is an ampersand directly before a letter, digit or underscore, as in "&File".
    EXPECT_TRUE(menu->text().contains(QRegularExpression("&\\w"))) << menu->text().toStdString();
    // Relies on each entry of the menu bar having a menu of its own; a plain action placed there
    // would give a null menu here.
    for (QAction* action : menu->menu()->actions()) in_menus.insert(action);
  }
  for (QAction* action : Window().Actions().All()) {
    if (!action->isVisible()) continue;
    EXPECT_TRUE(in_menus.contains(action)) << action->objectName().toStdString();
    EXPECT_FALSE(action->text().isEmpty()) << action->objectName().toStdString();
  }
  // Icon-only commands are named by their hint.
  EXPECT_EQ(Window().Actions().Get("aCommit")->text(), "Commit Transaction");
  EXPECT_EQ(Window().Actions().Get("aDebugEvaluate")->toolTip(), "Evaluate/Modify");
  // Nothing is connected in this test: running is off, while registering a database needs no
  // connection and stays on.
  EXPECT_FALSE(Window().Actions().Get("aDebugRun")->isEnabled());
  EXPECT_TRUE(Window().Actions().Get("aDBRegister")->isEnabled());
}

TEST_F(MainWindowLayoutTest, TheFirstStartTakesMostOfTheScreenCentred) {
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect placed = Window().geometry();
  // Multiplies before dividing, since 8 / 10 alone is 0 in integers. For a width of 1920 the
  // window must be at least 1536 wide.
  EXPECT_GE(placed.width(), available.width() * 8 / 10);
  EXPECT_GE(placed.height(), available.height() * 8 / 10);
  // Two pixels of slack cover the rounding of the two centres.
  EXPECT_LE(std::abs(placed.center().x() - available.center().x()), 2);
}

TEST_F(MainWindowLayoutTest, QuickFindHasAShortcutThatTypingLeavesAloneAndEscClosesIt) {
  QTreeView* tree = Window().DatabaseTreeView();
  tree->setFocus();
  // Shift+F is what typing a capital F sends, so a shortcut that ignored the modifiers would open
  // the bar here.
  QTest::keyClick(tree, Qt::Key_F, Qt::ShiftModifier);
  EXPECT_FALSE(Window().FindBar()->isVisible()) << "a capital F belongs to the tree";
  QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
  ASSERT_TRUE(Window().FindBar()->isVisible());
  QLineEdit* edit = Window().FindBar()->Edit();
  // Opening the bar must also move the focus into it, so that the user can type at once.
  ASSERT_TRUE(edit->hasFocus());
  QTest::keyClicks(edit, "aF");
  EXPECT_EQ(edit->text(), "aF");
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_FALSE(Window().FindBar()->isVisible());
}

using MainWindowOfferTest = app_test::MainWindowTest;

TEST_F(MainWindowOfferTest, WithNothingRegisteredThePageLoadsAndTheOfferFollows) {
  // Set up before the window is made, so that the offer finds someone to answer it whenever it
  // comes.
  ModalAnswerer no(ModalAnswerer::Action::kClick, QMessageBox::No, false);
  Window();
  // Lets the event loop run, so that the page can load and the offer can be shown and answered.
  QTest::qWait(100);
  ASSERT_EQ(no.times_shown(), 1);
  EXPECT_TRUE(no.seen().text.startsWith("Welcome to Quelmo!")) << no.seen().text.toStdString();
  EXPECT_EQ(Window().DatabaseTree()->rowCount(), 0);
  const QString page = Window().WelcomeFrame()->Browser()->toPlainText();
  EXPECT_TRUE(page.contains("Register a database")) << page.toStdString();
  // Looks in the HTML because the plain text drops link targets. With no registrations there must
  // be no connect link.
  EXPECT_FALSE(Window().WelcomeFrame()->Browser()->toHtml().contains("LOCAL_CMD_CONNECT_DB"));
}

TEST_F(MainWindowOfferTest, AMissingWelcomePageIsBlankAndTheOfferStillFollows) {
  // Has to happen before Window() loads the page. The assertion also proves that the page was
  // there to remove.
  ASSERT_TRUE(QFile::remove(DataFolderFile("Welcome/index.htm")));
  ModalAnswerer no(ModalAnswerer::Action::kClick, QMessageBox::No, false);
  Window();
  QTest::qWait(100);
  EXPECT_EQ(no.times_shown(), 1);
  EXPECT_TRUE(Window().WelcomeFrame()->Browser()->toPlainText().isEmpty());
}

TEST_F(MainWindowLayoutTest, UnregisteringAsksAndOnYesDropsTheNodeAndTheEntry) {
  TDBRegistration* registration = TDBRegistrationManager::Instance().GetRegistration(0);
  QTreeView* tree = Window().DatabaseTreeView();
  tree->setCurrentIndex(Window().DatabaseTree()->RegistrationIndex(registration));
  // No comes first on purpose: the same question appearing again for Yes shows that No left the
  // registration in place.
  for (auto answer : {QMessageBox::No, QMessageBox::Yes}) {
    ModalAnswerer asked(ModalAnswerer::Action::kClick, answer, false);
    Window().Actions().Get("aDBUnregister")->trigger();
    EXPECT_EQ(asked.seen().text, "Are you sure you want to unregister database \"Somewhere\"?");
  }
  EXPECT_EQ(Window().DatabaseTree()->rowCount(), 0);
  EXPECT_EQ(TDBRegistrationManager::Instance().GetCount(), 0);
  EXPECT_FALSE(Window().Actions().Get("aDBUnregister")->isEnabled());
}

TEST_F(MainWindowLayoutTest, TheMenuKeyOpensTheRegistrationMenuForTheFocusedNode) {
  QTreeView* tree = Window().DatabaseTreeView();
  tree->setFocus();
  tree->setCurrentIndex(Window().DatabaseTree()->index(0, 0));
  // The mouse is elsewhere: the menu is for the focused node all the same.
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(1, 1), tree->mapToGlobal(QPoint(1, 1)));
  // sendEvent delivers at once and does not take ownership, so the event may live on the stack.
  // The menu is still open when the call returns, which lets the checks below look at it.
  QApplication::sendEvent(tree, &key);
  auto* menu = Window().findChild<QMenu*>("pmDatabases");
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(Window().Actions().Get("aDBConnect")->text(), "Connect to Database");
  EXPECT_TRUE(Window().Actions().Get("aDBConnect")->isEnabled());
  menu->hide();
}

TEST(DSAMessageBox, MarkupInAMessageShowsAsText) {
  // Starts as a value the test does not accept, so a box that never appeared fails the check at
  // the end.
  Qt::TextFormat format = Qt::AutoText;
  QTimer poll;
  // ShowMessageDSA blocks until its box closes. The timer fires in the box's own event loop, reads
  // the format and closes the box, which lets the call return.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      format = box->textFormat();
      box->close();
    }
  });
  poll.start(5);
  ShowMessageDSA("Do you want to debug \"<b>x\"?", mtConfirmation);
  EXPECT_EQ(format, Qt::PlainText);
}

}  // namespace
}  // namespace quelmo
