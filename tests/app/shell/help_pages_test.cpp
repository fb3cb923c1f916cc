// Every help context the program opens has a page where the program is shipped.
#include <QTextBrowser>

#include "app/base/kx_help.h"
#include "main_window_fixture.h"

namespace quelmo::app_test {
namespace {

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
  // F1 in the main window opens the contents.
  Register("Some database", 3306, "u", "p");  // else the window offers to register one
  TkxHelp::Instance()->HelpWindow()->clear();
  QTest::keyClick(&Window(), Qt::Key_F1);
  EXPECT_TRUE(TkxHelp::Instance()->HelpWindow()->toPlainText().contains("Getting started"));
  EXPECT_TRUE(missing.isEmpty()) << missing.join('\n').toStdString();
}

}  // namespace
}  // namespace quelmo::app_test
