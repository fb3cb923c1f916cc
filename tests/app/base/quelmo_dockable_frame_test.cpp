/*
 * Checks how frames become dock panels of a main window. DockTo wraps a frame in a new
 * QDockWidget, takes caption, icon and close button from the frame's overrides, and places the
 * panel in an area of the window or beside another panel. Panels are named by a counter in the
 * order they are docked, so that order matters. Positions are compared only after the window is
 * shown, because the layout is not worked out before.
 */
#include "app/base/quelmo_dockable_frame.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QMainWindow>

#include "app/base/application_images.h"

namespace quelmo::dock_test {

// A frame whose caption, image and close button come from the constructor. It needs Q_OBJECT
// because the test looks for it with qobject_cast, and the moc file included at the end belongs to
// that.
class TfrmPanel : public TfrmQuelmoDockableFrame {
  Q_OBJECT

 public:
  TfrmPanel(QString caption, int image, bool closable = false)
      : caption_(std::move(caption)), image_(image), closable_(closable) {}
  bool HasCloseButton() const override { return closable_; }
  int GetDockImageIndex() const override { return image_; }
  QString GetDockCaption() const override { return caption_; }

 private:
  QString caption_;
  int image_;
  bool closable_;
};

// The main window's panels as it docks them.
class DockPanels : public ::testing::Test {
 protected:
  // The name counter is shared by the whole process; without the reset the first panel of a later
  // test would not be Dock0.
  void SetUp() override {
    ResetDockPanelNamesForTesting();
    window_.resize(1000, 800);
    window_.setCentralWidget(new QWidget);
  }

  // The frame goes to its dock panel, which the window owns.
  static TfrmPanel* Frame(const char* caption, int image) { return new TfrmPanel(caption, image); }

  QMainWindow window_;
};

TEST_F(DockPanels, TheMainWindowsSevenPanelsGetDock0ToDock6AndLandWhereAsked) {
  auto* databases = new QDockWidget("Registered Databases", &window_);
  databases->setObjectName("pnlDatabases");
  window_.addDockWidget(Qt::LeftDockWidgetArea, databases);

  // Docked as client into an area that already holds a panel, it shares the area with that panel
  // and does not become a tab of it.
  QDockWidget* variables =
      Frame("Parameters and Variables", 7)->DockTo(window_, Qt::LeftDockWidgetArea, dtClient);
  QDockWidget* watches = Frame("Watches", 19)->DockTo(window_, Qt::BottomDockWidgetArea, dtClient);
  // Docked as client to another panel, a frame does become a tab of that panel.
  QDockWidget* last = Frame("Last Statement", 22)->DockTo(*watches, dtClient);
  QDockWidget* results = Frame("Results", 23)->DockTo(*watches, dtClient);
  // With a side given, the panel is split off within the bottom area, here to the right of the
  // Watches tabs.
  QDockWidget* stack = Frame("Call Stack", 14)->DockTo(window_, Qt::BottomDockWidgetArea, dtRight);
  QDockWidget* breakpoints = Frame("Breakpoints", 17)->DockTo(*stack, dtBottom);
  QDockWidget* messages = Frame("Messages", 20)->DockTo(window_, Qt::BottomDockWidgetArea, dtRight);

  // Listed in the order they were docked, so the index is also the number in the name.
  const QDockWidget* panels[] = {variables, watches, last, results, stack, breakpoints, messages};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(panels[i]->objectName(), QString("Dock%1").arg(i));
    EXPECT_EQ(panels[i]->parent(), &window_);
    EXPECT_FALSE(panels[i]->features() & QDockWidget::DockWidgetClosable);
    // The frame itself is the dock's content, and it must not be left hidden after the move.
    ASSERT_NE(qobject_cast<TfrmPanel*>(panels[i]->widget()), nullptr);
    EXPECT_FALSE(panels[i]->widget()->isHidden());
  }
  EXPECT_EQ(variables->windowTitle(), "Parameters and Variables");
  EXPECT_EQ(stack->windowIcon().pixmap(16).toImage(), ApplicationImage(14).pixmap(16).toImage());

  window_.show();
  EXPECT_EQ(window_.dockWidgetArea(variables), Qt::LeftDockWidgetArea);
  EXPECT_LT(variables->geometry().top(), databases->geometry().top());  // above, not a tab
  EXPECT_TRUE(window_.tabifiedDockWidgets(variables).isEmpty());
  const QList<QDockWidget*> tabs = window_.tabifiedDockWidgets(watches);
  EXPECT_TRUE(tabs.contains(last));
  EXPECT_TRUE(tabs.contains(results));
  // Sharing the bottom area does not make these three tabs of Watches.
  for (QDockWidget* bottom : {stack, breakpoints, messages}) {
    EXPECT_EQ(window_.dockWidgetArea(bottom), Qt::BottomDockWidgetArea);
    EXPECT_FALSE(tabs.contains(bottom));
  }
  // From left to right the bottom area holds the tabs, the call stack and the messages.
  // Breakpoints lies under the stack with the same left edge.
  EXPECT_GT(stack->geometry().left(), watches->geometry().right());
  EXPECT_GT(breakpoints->geometry().top(), stack->geometry().bottom());
  EXPECT_EQ(breakpoints->geometry().left(), stack->geometry().left());
  EXPECT_GT(messages->geometry().left(), stack->geometry().right());
}

TEST_F(DockPanels, SplitsGoToTheSideAskedAndTheCloseButtonStaysWhenWanted) {
  // The image index -1 means no image, so the window icon stays null, as checked below.
  QDockWidget* centre = Frame("Centre", -1)->DockTo(window_, Qt::TopDockWidgetArea, dtClient);
  QDockWidget* left = Frame("Left", -1)->DockTo(*centre, dtLeft);
  QDockWidget* right = Frame("Right", -1)->DockTo(*centre, dtRight);
  window_.show();
  EXPECT_LT(left->geometry().right(), centre->geometry().left());
  EXPECT_GT(right->geometry().left(), centre->geometry().right());
  QDockWidget* closable = (new TfrmPanel("Closable", -1, true))->DockTo(*centre, dtClient);
  EXPECT_TRUE(closable->features() & QDockWidget::DockWidgetClosable);
  EXPECT_TRUE(centre->windowIcon().isNull());
  // Four panels have been docked, Dock0 to Dock3, so the next free name is Dock4.
  EXPECT_EQ(NextDockPanelName(), "Dock4");
}

}  // namespace quelmo::dock_test

#include "quelmo_dockable_frame_test.moc"
