// Every help context the program opens has a page where the program is shipped; F1 and the Help
// buttons of the windows open their own page; the help window neither is blocked by a modal
// dialog nor keeps the program running once the main window is closed.
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <functional>

#include "app/base/help_contexts.h"
#include "app/base/kx_help.h"
#include "app/debug/debug_evaluate_dialog.h"
#include "app/debug/debug_properties_dialogs.h"
#include "app/debug/edit_procedure_param_values.h"
#include "app/dialogs/register_database.h"
#include "app/shell/splash_screen.h"
#include "debugger/debug_records.h"
#include "input_dialog_pictures.h"
#include "main_window_fixture.h"
#include "modal_answerer.h"
#include "routine_test_objects.h"

namespace quelmo::app_test {
namespace {

using namespace std::chrono_literals;

// The context of the page the help window shows; -1 without one.
int ShownContext() {
  QTextBrowser* help = TkxHelp::Instance()->HelpWindow();
  if (help == nullptr) return -1;
  bool number = false;
  const int context = QFileInfo(help->source().toLocalFile()).baseName().toInt(&number);
  return number ? context : -1;
}

TEST_F(MainWindowTest, EveryHelpContextTheProgramOpensHasAPage) {
  QStringList missing;
  TkxHelp::Instance()->SetMessageHook([&](const QString& message) { missing << message; });
  struct Page {
    int context;
    const char* heading;
  };
  for (const Page& page :
       {Page{0, "Quelmo help"}, Page{20, "Quelmo"}, Page{200, "Register Database"}}) {
    SCOPED_TRACE(page.context);
    ASSERT_TRUE(ShowHelp(page.context));
    EXPECT_TRUE(TkxHelp::Instance()->HelpWindow()->toPlainText().startsWith(page.heading));
  }
  for (int context : kHelpContexts) {
    SCOPED_TRACE(context);
    ASSERT_TRUE(ShowHelp(context));
    EXPECT_EQ(ShownContext(), context);
    EXPECT_TRUE(TkxHelp::Instance()->HelpWindow()->documentTitle().startsWith("Quelmo help: "));
  }
  // F1 in the main window opens the contents.
  Register("Some database", 3306, "u", "p");  // else the window offers to register one
  TkxHelp::Instance()->HelpWindow()->clear();
  QTest::keyClick(&Window(), Qt::Key_F1);
  EXPECT_TRUE(TkxHelp::Instance()->HelpWindow()->toPlainText().contains("Getting started"));
  EXPECT_TRUE(missing.isEmpty()) << missing.join('\n').toStdString();
}

TEST_F(MainWindowTest, F1AndTheHelpButtonsOfTheWindowsOpenTheirOwnPage) {
  QStringList missing;
  TkxHelp::Instance()->SetMessageHook([&](const QString& message) { missing << message; });
  Register("Some database", 3306, "u", "p");  // else the main window offers to register one
  TBreakPointInfo breakpoint{11, 0, 2, nullptr, false, "p_amount > 100"};
  TDebugWatch watch{"v_total * 2", "", true, true};
  TTreeRoutine procedure{"p", TXNR_ObjectType::Procedure, "",
                         {{"a", "INT", TXNR_ParameterMode::In}}};
  struct TCase {
    const char* name;
    const char* picture;  // the file name of its picture (scripts/screenshot-input-dialogs)
    int context;
    std::function<std::unique_ptr<QDialog>()> make;
    // The window's Help button; none where the window has no button.
    std::function<QAbstractButton*(QDialog&)> help_button;
  };
  auto box_help = [](QDialog& dialog) -> QAbstractButton* {
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help);
  };
  const TCase cases[] = {
      // A tool window of the main window, as a debug session makes it: the main window's own
      // F1 (Contents) still reaches there.
      {"Evaluate/Modify", "evaluate-modify", kHelpEvaluate,
       [this] { return std::make_unique<TfrmDebugEvaluate>(&Window()); },
       [](QDialog& dialog) -> QAbstractButton* {
         return static_cast<TfrmDebugEvaluate&>(dialog).HelpButton();
       }},
      {"Breakpoint Properties", "breakpoint-properties", kHelpBreakpointProperties,
       [&] {
         return std::make_unique<TfrmBreakpointProperties>("place_order", breakpoint, true, true);
       },
       box_help},
      {"Watch Properties", "watch-properties", kHelpWatchProperties,
       [&] { return std::make_unique<TfrmWatchProperties>(watch); }, box_help},
      {"registration wizard", "registration-wizard", kHelpRegisterDatabase,
       [] { return std::make_unique<TfrmRegisterDatabase>(nullptr); }, nullptr},
      {"parameter dialog", "parameter-dialog", kHelpParameterValues,
       [&] {
         return std::unique_ptr<QDialog>(
             TfrmEditProcedureParamValues::CreateForProcedure(nullptr, nullptr, &procedure));
       },
       nullptr},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.name);
    std::unique_ptr<QDialog> dialog = test.make();
    dialog->show();
    dialog->activateWindow();
    // A tool window counts as active while its parent is; the keys go to the one activated.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog.get(); }, 30000));
    SaveInputDialogPicture(*dialog, test.picture);
    if (TkxHelp::Instance()->HelpWindow()) TkxHelp::Instance()->HelpWindow()->clear();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    ASSERT_EQ(focused->window(), dialog.get());
    QTest::keyClick(focused, Qt::Key_F1);
    EXPECT_EQ(ShownContext(), test.context);
    if (QTextBrowser* help = TkxHelp::Instance()->HelpWindow())
      SaveInputDialogPicture(*help, (std::string(test.picture) + "-help").c_str(), false);
    if (test.help_button) {
      ShowHelp(kHelpContents);
      QAbstractButton* button = test.help_button(*dialog);
      ASSERT_NE(button, nullptr);
      button->click();
      EXPECT_EQ(ShownContext(), test.context);
    }
  }
  EXPECT_TRUE(missing.isEmpty()) << missing.join('\n').toStdString();
}

TEST_F(MainWindowTest, HelpFromAModalDialogIsItsChildUntilTheDialogEnds) {
  TDebugWatch watch{"v", "", true, true};
  TfrmWatchProperties dialog(watch);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
  ASSERT_TRUE(ShowHelp(kHelpWatchProperties));
  QTextBrowser* help = TkxHelp::Instance()->HelpWindow();
  // A modal dialog blocks every window but its own children.
  EXPECT_EQ(help->parentWidget(), &dialog);
  EXPECT_TRUE(help->isWindow());
  dialog.hide();
  ASSERT_EQ(TkxHelp::Instance()->HelpWindow(), help) << "the dialog's end does not take it";
  EXPECT_EQ(help->parentWidget(), nullptr);
  EXPECT_TRUE(help->isVisible());
  ASSERT_TRUE(ShowHelp(kHelpContents));
  EXPECT_EQ(TkxHelp::Instance()->HelpWindow(), help);
}

// The program as it runs: with Help and a floating panel open, closing the main window ends the
// event loop (the demo server of scripts/run stops only then).
TEST(HelpWindowLife, ClosingTheMainWindowEndsTheProgramWithHelpAndAFloatingPanelOpen) {
  ScopedUserFolders user;
  ModalAnswerer quit(ModalAnswerer::Action::kClick, QMessageBox::Yes, false);
  bool help_shown = false;
  bool floating = false;
  bool closed = false;
  // A loop that does not end by itself fails the test rather than hanging it.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
  guard.start(60s);
  const int result = RunQuelmo(
      *qApp,
      [&]() -> std::unique_ptr<QWidget> {
        std::unique_ptr<QWidget> window = CreateMainWindow();
        auto* main = static_cast<TfrmMain*>(window.get());
        // Something registered: no offer to register one.
        TDBRegistrationManager& manager = TDBRegistrationManager::Instance();
        std::unique_ptr<TDBRegistration> registration = manager.CreateRegistration();
        registration->SetAlias("Some database");
        manager.Add(std::move(registration));
        auto close = [&, main] {
          help_shown = ShowHelp(kHelpContents);
          main->DockPanels().front()->setFloating(true);
          floating = main->DockPanels().front()->isFloating();
          closed = main->close();
        };
        // After the splash, which is a window of its own.
        if (TfrmSplash* splash = ThreadedSplash())
          QObject::connect(splash, &TfrmSplash::Closed, qApp, close, Qt::QueuedConnection);
        else
          QTimer::singleShot(0, qApp, close);
        return window;
      },
      {{StagedShareFolder()}, StagedShareFolder()});
  EXPECT_TRUE(help_shown);
  EXPECT_TRUE(floating);
  EXPECT_TRUE(closed);
  EXPECT_EQ(quit.times_shown(), 1);
  EXPECT_EQ(result, 0) << "the event loop went on after the main window closed";
}

}  // namespace
}  // namespace quelmo::app_test
