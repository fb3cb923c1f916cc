/*
 * Exercises the splash, the about box and the whole start-up inside one test process that shares a
 * single qApp. The full runs go through RunQuelmo, whose window factory doubles as the probe: it
 * records what already exists when the window is built and arms a timer that ends the event loop.
 * Modal boxes would block such a run, so something that answers them is set up before it starts.
 * The splash, the resource bundle, dmGlobalComps and the schema factory's registrations are
 * process-wide, so tests undo them or check that the run did. The cases that could hang or crash
 * run in child processes instead.
 */
#include "app/shell/start_up.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSplashScreen>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/shell/about_box.h"
#include "app/shell/database_tree_model.h"
#include "app/base/edition_specific.h"
#include "app/base/global_comps.h"
#include "app/shell/main_window.h"
#include "app/base/resource_bundle.h"
#include "app/shell/splash_screen.h"
#include "db/listener_errors.h"
#include "foundation/file_io.h"
#include "modal_answerer.h"
#include "schema/schema_factory.h"
#include "user_folders.h"

namespace quelmo {
namespace {

using namespace std::chrono_literals;
using app_test::StagedShareFolder;

class Splash : public ::testing::Test {
 protected:
  // The assertion is fatal, so a bundle that does not load skips the test body; TearDown still
  // runs.
  void SetUp() override { ASSERT_TRUE(LoadResourceBundle({StagedShareFolder()})); }
  void TearDown() override {
    // A test may end with the splash still up, for example after a failed ASSERT. Deleting a null
    // pointer does nothing, so this also suits tests whose splash is already gone.
    delete ThreadedSplash();
    UnloadResourceBundle();
  }
};

TEST_F(Splash, ShowsTheBundlePictureAndClosesAtTheFirstEventAfterItsTime) {
  TfrmSplash* splash = ShowSplash(200ms);
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(ShowSplash(200ms), splash);  // one at a time
  QSplashScreen* window = splash->Window();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->pixmap().size(), QSize(480, 320));
  EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);

  QTest::mouseClick(window, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(window->isVisible()) << "a click closed the splash";

  // Building the main window keeps the GUI thread busy past the time: the splash stays up.
  std::this_thread::sleep_for(300ms);
  // The 300 ms sleep outlasts the splash's 200 ms, but no event has been processed since, so
  // nothing could close it yet.
  EXPECT_TRUE(window->isVisible());
  bool closed = false;
  // Connecting this late misses nothing: the closing needs the event loop, which next turns in the
  // processEvents call below.
  QObject::connect(splash, &TfrmSplash::Closed, [&] { closed = true; });
  QApplication::processEvents();
  EXPECT_TRUE(closed);
  // processEvents does not deliver deferred deletes, so they are sent by hand. After this line
  // splash and window must not be used.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(ThreadedSplash(), nullptr);
}

TEST_F(Splash, NoBundleNoSplash) {
  // Undoes the fixture's load, so TearDown's own unload then runs with nothing loaded.
  UnloadResourceBundle();
  EXPECT_TRUE(SplashPicture().isNull());
  EXPECT_EQ(ShowSplash(), nullptr);
}

TEST_F(Splash, AboutBoxShowsThePictureAndVersionAndAClickClosesIt) {
  // The order matters: the bundle is unloaded for the second pass and not loaded again, so the
  // pass with the picture has to come first.
  for (bool with_bundle : {true, false}) {
    if (!with_bundle) UnloadResourceBundle();
    QWidget owner;
    owner.setGeometry(100, 100, 900, 700);
    owner.show();
    TfrmAbout about(&owner);
    EXPECT_EQ(about.HasPicture(), with_bundle);
    // The size is the same in both passes, so the box does not depend on the picture for its
    // dimensions.
    EXPECT_EQ(about.size(), QSize(480, 320));
    EXPECT_EQ(about.windowTitle(), "About...");
    EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(about.VersionLabel()->text(), "1.5.2");
    // 240 and 160 are half of 480 by 320, so the label has to start in the bottom right quarter.
    EXPECT_GT(about.VersionLabel()->geometry().left(), 240);
    EXPECT_GT(about.VersionLabel()->geometry().top(), 160);
    // exec blocks, so the check and the click are queued first and run inside its loop, once the
    // box is up and placed. The click is what lets exec return; imgSplash therefore has to exist
    // without a picture too.
    QTimer::singleShot(0, &about, [&] {
      // Centred, give or take the rounding of odd sizes.
      EXPECT_LE((about.geometry().center() - owner.geometry().center()).manhattanLength(), 4);
      QTest::mouseClick(about.findChild<QLabel*>("imgSplash"), Qt::LeftButton);
    });
    about.exec();
    EXPECT_FALSE(about.isVisible());
  }
}

// Start-up as the program runs it, with a main window that records what was up when it was
// built.
TEST(StartUp, SplashIsUpBeforeTheWindowAndClosesAtTheFirstEventAfter2500Ms) {
  app_test::ScopedUserFolders user;
  bool splash_before = false, module_before = false, splash_after_slow_build = false;
  // Taken before RunQuelmo, so the measured time includes everything start-up does ahead of
  // building the window.
  const auto started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration splash_closed_after{};
  QWidget* built = nullptr;
  const int result =
      RunQuelmo(*qApp,
                [&]() -> std::unique_ptr<QWidget> {
                  TfrmSplash* splash = ThreadedSplash();
                  splash_before = splash && splash->Window()->isVisible();
                  module_before = dmGlobalComps != nullptr;
                  // 2600 ms is just over the splash's 2500 ms, so its time has run out when the
                  // build goes on, yet it has to be visible still.
                  std::this_thread::sleep_for(2600ms);  // a slow build, no events processed
                  splash_after_slow_build = splash && splash->Window()->isVisible();
                  // With no splash the test should fail on the expectations after the run, not
                  // crash here.
                  if (splash)
                    QObject::connect(splash, &TfrmSplash::Closed, [&] {
                      splash_closed_after = std::chrono::steady_clock::now() - started;
                    });
                  auto window = std::make_unique<QWidget>();
                  // Ownership goes to RunQuelmo with the return; this plain pointer is good only
                  // while the run lasts, which is when the timer below reads it.
                  built = window.get();
                  // Fires once RunQuelmo is in its event loop, after the window was handed over.
                  // The exit code 7 differs from the 0 and 1 used elsewhere, so getting it back
                  // shows that RunQuelmo returns the loop's own code.
                  QTimer::singleShot(50ms, qApp, [&] {
                    EXPECT_TRUE(built->isVisible());
                    QCoreApplication::exit(7);
                  });
                  return window;
                },
                {{StagedShareFolder()}, StagedShareFolder()});
  EXPECT_EQ(result, 7);
  EXPECT_TRUE(splash_before);
  EXPECT_TRUE(module_before);
  EXPECT_TRUE(splash_after_slow_build);
  // The duration starts at zero, so a Closed signal that never came fails here as well.
  EXPECT_GE(splash_closed_after, 2600ms);
  // After the run the splash, the module and the bundle must all be gone, or the next test would
  // start with leftovers.
  EXPECT_EQ(ThreadedSplash(), nullptr);
  EXPECT_EQ(dmGlobalComps, nullptr);
  EXPECT_FALSE(IsResourceBundleLoaded());
  EXPECT_TRUE(QFile::exists(DataFolderFile("kw_mysql.txt")));
}

TEST(StartUp, ProblemsWaitForTheSplashAndAFolderFailureStopsWithAMessage) {
  {
    app_test::ScopedUserFolders user;
    bool splash_closed = false;
    app_test::ModalAnswerer answer(app_test::ModalAnswerer::Action::kClick, QMessageBox::Ok, false);
    RunQuelmo(*qApp,
              [&]() -> std::unique_ptr<QWidget> {
                QObject::connect(ThreadedSplash(), &TfrmSplash::Closed,
                                 [&] { splash_closed = true; });
                // 3000 ms leaves room after the splash's 2500 ms for the notice to appear and be
                // answered before the loop ends.
                QTimer::singleShot(3000ms, qApp, [] { QCoreApplication::exit(0); });
                return std::make_unique<QWidget>();
              },
              {{StagedShareFolder()}, user.Root() + "/missing-share"});
    // Fatal, because the lines below read the box that was seen.
    ASSERT_EQ(answer.times_shown(), 1);
    EXPECT_TRUE(answer.seen().text.contains("missing-share"));
    EXPECT_TRUE(splash_closed);
  }
  {
    app_test::ScopedUserFolders user;
    // With HOME empty and XDG_DATA_HOME not an absolute path, start-up has nothing to derive the
    // user's data folder from.
    user.Set("HOME", QByteArray());
    user.Set("XDG_DATA_HOME", "relative");
    bool built = false;
    app_test::ModalAnswerer answer(app_test::ModalAnswerer::Action::kClick, QMessageBox::Ok, false);
    // No exit timer is needed: RunQuelmo gives up before it calls the factory and returns 1 by
    // itself.
    EXPECT_EQ(RunQuelmo(*qApp,
                        [&]() -> std::unique_ptr<QWidget> {
                          built = true;
                          return std::make_unique<QWidget>();
                        }),
              1);
    EXPECT_FALSE(built);
    ASSERT_EQ(answer.times_shown(), 1);
    EXPECT_EQ(answer.seen().icon, QMessageBox::Critical);
    EXPECT_TRUE(answer.seen().text.contains("HOME"));
  }
}

TEST(StartUp, TheMainWindowListsTheRegistrationsAndADamagedFileIsToldOnceItIsUp) {
  app_test::ScopedUserFolders user;
  const QString folder = user.Home() + "/.local/share/" + kEditionFolderName;
  ASSERT_TRUE(QDir().mkpath(folder));
  // Has to be in place before RunQuelmo, which reads the registrations while starting.
  WriteFileAtomically((folder + "/databases.xml").toStdString(), "not a databases file");
  // The notice, and the offer to register (nothing is registered), in either order: each
  // answerer takes one box and declines it.
  app_test::ModalAnswerer first(app_test::ModalAnswerer::Action::kEscape, QMessageBox::NoButton,
                                false);
  app_test::ModalAnswerer second(app_test::ModalAnswerer::Action::kEscape, QMessageBox::NoButton,
                                 false);
  // Starts at -1 so that the 0 expected below can only come from the window's tree.
  int rows = -1;
  RunQuelmo(*qApp,
            [&]() -> std::unique_ptr<QWidget> {
              std::unique_ptr<QWidget> window = CreateMainWindow();
              rows = static_cast<TfrmMain*>(window.get())->DatabaseTree()->rowCount();
              QTimer::singleShot(3000ms, qApp, [] { QCoreApplication::exit(0); });
              return window;
            },
            {{StagedShareFolder()}, StagedShareFolder()});
  EXPECT_EQ(rows, 0);
  ASSERT_EQ(first.times_shown(), 1);
  ASSERT_EQ(second.times_shown(), 1);
  const QString texts = first.seen().text + "\n" + second.seen().text;
  EXPECT_TRUE(texts.contains("is damaged and was kept as")) << texts.toStdString();
  EXPECT_TRUE(texts.contains("Welcome to Quelmo!")) << texts.toStdString();
  EXPECT_TRUE(QFile::exists(folder + "/databases.xml.bad"));
}

// Something other than a file where start-up reads one: the program starts, says once which
// file it cannot use and why, carries on without it (no registered databases), and leaves the
// thing as it is. Each case runs the whole start-up in a child process: a crash or an open that
// waits for a writer ends the child (an alarm after two minutes) and fails the case.
TEST(StartUp, AFolderOrAFifoInPlaceOfAFileIsToldOnceAndLeftAlone) {
  // The threadsafe style starts the test binary afresh for each child instead of going on in a
  // bare fork, which would inherit Qt's state without its other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* file;  // in the data folder
    std::filesystem::file_type type;
    const char* reason;
  };
  const Case cases[] = {
      {"databases.xml", std::filesystem::file_type::directory,
       "It is a folder, not a regular file."},
      {"databases.xml", std::filesystem::file_type::fifo,
       "It is a named pipe (FIFO), not a regular file."},
      {"MiscSettings.ini", std::filesystem::file_type::fifo,
       "It is a named pipe (FIFO), not a regular file."},
      {"DockingSettings.ini", std::filesystem::file_type::fifo,
       "It is a named pipe (FIFO), not a regular file."},
      {"Welcome/index.htm", std::filesystem::file_type::fifo,
       "It is a named pipe (FIFO), not a regular file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The child passes only by exiting with 0, so the alarm's signal counts as a failure. It
    // judges itself: no rows, exactly one box naming the path and giving the reason, the folder or
    // FIFO still of its type, and no .bad copy. symlink_status looks at the entry without opening
    // it, so a FIFO cannot block the check. _Exit skips the normal clean-up, hence the explicit
    // flush.
    EXPECT_EXIT(
        {
          ::alarm(120);
          app_test::ScopedUserFolders user;
          const QString folder = user.Home() + "/.local/share/" + kEditionFolderName;
          const std::filesystem::path path = (folder + "/" + c.file).toStdString();
          std::filesystem::create_directories(path.parent_path());
          if (c.type == std::filesystem::file_type::directory)
            std::filesystem::create_directory(path);
          else
            ::mkfifo(path.c_str(), 0600);
          // Every box is recorded and declined; the run ends once the notice and the offer to
          // register (nothing is registered) have come, or after a minute.
          QStringList boxes;
          QTimer answer;
          QObject::connect(&answer, &QTimer::timeout, [&] {
            // The timer also ticks inside a box's own event loop. A box not yet visible is left
            // for a later tick, so that it is recorded once and then closed by the Escape.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            boxes << box->text();
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &escape);
            const bool offered = boxes.filter("Welcome to Quelmo!").size() > 0;
            // The two boxes may come in either order, so each tick looks through all the recorded
            // texts and the run ends when both are there.
            if (offered && boxes.filter(QString::fromStdString(path.string())).size() > 0)
              QCoreApplication::exit(0);
          });
          answer.start(5);
          int rows = -1;
          RunQuelmo(*qApp,
                    [&]() -> std::unique_ptr<QWidget> {
                      std::unique_ptr<QWidget> window = CreateMainWindow();
                      rows = static_cast<TfrmMain*>(window.get())->DatabaseTree()->rowCount();
                      // The fallback for a box that never comes. Its exit code is not looked at;
                      // the recorded boxes decide the result.
                      QTimer::singleShot(60s, qApp, [] { QCoreApplication::exit(1); });
                      return window;
                    },
                    {{StagedShareFolder()}, StagedShareFolder()});
          const QStringList told = boxes.filter(QString::fromStdString(path.string()));
          const bool ok = rows == 0 && told.size() == 1 && told[0].contains(c.reason) &&
                          std::filesystem::symlink_status(path).type() == c.type &&
                          !QFile::exists(QString::fromStdString(path.string()) + ".bad");
          if (!ok)
            std::fprintf(stderr, "rows %d, boxes:\n%s\n", rows,
                         qPrintable(boxes.join("\n---\n")));
          std::fflush(stderr);
          std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(StartUp, RegistersTheSchemaModelAndShowsFailingListenersOnTheGuiThread) {
  app_test::ScopedUserFolders user;
  RegisterProgram({{StagedShareFolder()}, StagedShareFolder()});
  EXPECT_TRUE(TXNR_SchemaFactory::Instance().HasDatabase(kDatasourceKindMySQL));
  {
    app_test::ModalAnswerer answer(app_test::ModalAnswerer::Action::kClick, QMessageBox::Ok, false);
    auto fail = [] { throw std::runtime_error("the <b>list</b> is gone"); };
    // The exception must be caught inside XNR_NotifyContained: one that escaped a thread's
    // function would terminate the process.
    std::thread worker([&] { XNR_NotifyContained("a list being destroyed", fail); });
    // Joining before the second failure fixes the order of the two lines in the message.
    worker.join();
    XNR_NotifyContained("a schema being destroyed", fail);
    // Neither failure has been shown yet, as the GUI thread has processed no events since; waiting
    // here lets the single box with both come up and be answered.
    QTest::qWait(100);
    // Both in one message, as plain text.
    ASSERT_EQ(answer.times_shown(), 1);
    EXPECT_EQ(answer.seen().icon, QMessageBox::Critical);
    EXPECT_EQ(answer.seen().text.toStdString(),
              "A listener failed on a list being destroyed: the <b>list</b> is gone\n"
              "A listener failed on a schema being destroyed: the <b>list</b> is gone");
  }
  // Takes back what RegisterProgram put into the process-wide factory, so later tests do not find
  // the database kind registered.
  UnregisterProgram();
  EXPECT_FALSE(TXNR_SchemaFactory::Instance().HasDatabase(kDatasourceKindMySQL));
}

}  // namespace
}  // namespace quelmo
