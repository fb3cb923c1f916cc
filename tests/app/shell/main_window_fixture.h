// Test support: the program as start-up registers it, in a user's temporary folders, with one
// main window made on first use.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QModelIndex>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <memory>
#include <string>

#include "app/shell/database_tree_model.h"
#include "app/base/global_comps.h"
#include "app/editor/syntax_editor.h"
#include "app/shell/main_window.h"
#include "app/shell/start_up.h"
#include "schema/db_registration.h"
#include "schema/db_registration_manager.h"
#include "user_folders.h"

namespace quelmo::app_test {

// Where a click on the node lands: the middle of its visible part (a long signature makes the
// tree wider than the panel).
inline QPoint NodePoint(const QTreeView& tree, const QModelIndex& index) {
  return tree.visualRect(index).intersected(tree.viewport()->rect()).center();
}

// The program as start-up registers it, in a user's temporary folders, with one main window.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterProgram({{app_test::StagedShareFolder()}, app_test::StagedShareFolder()});
    module_ = std::make_unique<TdmGlobalComps>();
    RegisterSyntaxAnalyzer(module_->SyntAnalyzer(), module_->ilGutterImages());
    SetPopupStyles(module_->stylesPopupStyles());
  }
  void TearDown() override {
    SetRoutineGroupLoaderForTesting({});
    window_.reset();
    module_.reset();
    UnregisterProgram();
  }

  TDBRegistration* Register(const std::string& alias, unsigned port, const std::string& user,
                            const std::string& password, bool prompt = false) {
    TDBRegistrationManager& manager = TDBRegistrationManager::Instance();
    std::unique_ptr<TDBRegistration> registration = manager.CreateRegistration();
    registration->SetAlias(alias);
    TDBRegProperties& properties = registration->Properties();
    properties.SetHostName("127.0.0.1");
    properties.SetPort(port);
    properties.SetUserName(user);
    properties.SetPromptForPassword(prompt);
    if (!prompt) properties.SetPassword(password);
    return manager.Add(std::move(registration));
  }

  TfrmMain& Window() {
    if (!window_) {
      window_ = std::make_unique<TfrmMain>();
      window_->show();
      window_->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    return *window_;
  }

  QString NodeText(const TDBRegistration* registration) {
    TDatabaseTreeModel* model = Window().DatabaseTree();
    const QModelIndex index = model->RegistrationIndex(registration);
    const QString grey = model->data(index, kGreyTextRole).toString();
    return model->data(index, Qt::DisplayRole).toString() + (grey.isEmpty() ? "" : " " + grey);
  }

  void DoubleClick(const TDBRegistration* registration) {
    QTreeView* tree = Window().DatabaseTreeView();
    const QModelIndex index = Window().DatabaseTree()->RegistrationIndex(registration);
    const QPoint at = NodePoint(*tree, index);
    // A user's double-click starts with a click; QTest's sends only the second half.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  }

  // Runs `act` and waits until the connect it started (if any) is applied to the tree.
  template <class TAct>
  void Settled(TDBRegistration* registration, TAct&& act) {
    QSignalSpy settled(&Window(), &TfrmMain::ConnectSettled);
    act();
    if (Window().IsConnecting(registration)) {
      ASSERT_TRUE(settled.wait(20000));
    }
  }

  // Double-clicks and waits until the connect's outcome is in the tree.
  void ConnectByDoubleClick(TDBRegistration* registration) {
    Settled(registration, [&] { DoubleClick(registration); });
  }

  // Shows the hint of the node as a user's pause over it does, and answers the window's picture
  // with the hint painted in where it shows.
  QImage GrabWithHint(const QModelIndex& index) {
    QTreeView* tree = Window().DatabaseTreeView();
    tree->scrollTo(index);
    tree->setCurrentIndex(index);
    const QPoint at = NodePoint(*tree, index);
    QHelpEvent hint(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &hint);
    QTest::qWait(300);
    EXPECT_TRUE(QToolTip::isVisible());
    QImage picture = Window().grab().toImage();
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->inherits("QTipLabel") && top->isVisible()) {
        QPainter painter(&picture);
        painter.drawPixmap(Window().mapFromGlobal(top->pos()), top->grab());
      }
    EXPECT_FALSE(picture.isNull());
    return picture;
  }

  app_test::ScopedUserFolders user_;
  std::unique_ptr<TdmGlobalComps> module_;
  std::unique_ptr<TfrmMain> window_;
};

}  // namespace quelmo::app_test
