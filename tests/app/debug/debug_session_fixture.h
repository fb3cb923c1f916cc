// Test support: the main window connected to the demo database, debugging its routines, with
// the session's questions, notices and input dialogs answered by the test.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QSignalSpy>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <deque>
#include <string>
#include <vector>

#include "app/debug/debug_panels.h"
#include "app/debug/debug_session.h"
#include "app/debug/debugger_actions.h"
#include "app/debug/edit_procedure_param_values.h"
#include "app/debug/value_rows_model.h"
#include "db/cursor.h"
#include "debugger/mysql/mysql_debugger.h"
#include "demo_window_fixture.h"

namespace quelmo::app_test {

class DebugSessionTest : public MainWindowDemoTest {
 protected:
  void SetUp() override {
    MainWindowDemoTest::SetUp();
    if (HasFatalFailure()) return;
    CreateTestObjects();
    if (HasFatalFailure()) return;
    registration_ = RegisterDemo("Quelmo demo");
    ConnectByDoubleClick(registration_);
    ASSERT_TRUE(registration_->IsConnected());
    TDebugSession& session = Session();
    session.Ask = [this](const QString& text, TMsgDlgType, TMsgDlgButtons) {
      questions_ << text;
      if (answers_.empty()) return mrYes;
      const TModalResult answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
    session.Notify = [this](const QString& text, TMsgDlgType) { notices_ << text; };
    session.NotifyStartFailure = [this](const QString& text) { notices_ << text; };
    session.ShowInputDialog = [this](QWidget& dialog) {
      auto* values = dynamic_cast<TfrmEditProcedureParamValues*>(&dialog);
      if (values == nullptr) {
        ADD_FAILURE() << "an input dialog this test does not answer";
        return false;
      }
      // A value the server refused brings the dialog back: the test gives up the start.
      if (!values->RefusalText().isEmpty()) {
        refusals_ << values->RefusalText();
        return false;
      }
      for (int row = 0; row < int(inputs_.size()); ++row)
        values->Rows().SetRow(row, inputs_[row], false);
      return true;
    };
  }
  void TearDown() override {
    if (window_) Session().CloseDebugView();
    MainWindowDemoTest::TearDown();
  }

  // Objects a test adds to the demo database before the window lists it.
  virtual void CreateTestObjects() {}

  TDebugSession& Session() { return Window().DebugSession(); }
  QAction* Action(const char* name) { return Window().Actions().Get(QLatin1String(name)); }
  TfrmDebugResultsFrame& Results() {
    return *Window().DockPanels()[3]->findChild<TfrmDebugResultsFrame*>();
  }
  TfrmDebugVariablesFrame& Variables() {
    return *Window().DockPanels()[0]->findChild<TfrmDebugVariablesFrame*>();
  }

  QModelIndex FindNode(const QModelIndex& parent, const QString& text) {
    QAbstractItemModel* model = Window().DatabaseTree();
    for (int row = 0; row < model->rowCount(parent); ++row) {
      const QModelIndex index = model->index(row, 0, parent);
      if (index.data().toString() == text) return index;
      const QModelIndex found = FindNode(index, text);
      if (found.isValid()) return found;
    }
    return {};
  }

  // Runs `act` and waits until the command it started has settled.
  template <class TAct>
  void Settled(TAct&& act) {
    QSignalSpy settled(&Session(), &TDebugSession::CommandSettled);
    act();
    if (Session().IsRunning()) {
      ASSERT_TRUE(settled.wait(30000));
    }
  }

  // Double-clicks the routine's node with these input texts and waits for the first statement.
  void StartDebugging(const QString& routine, std::vector<std::string> inputs) {
    inputs_ = std::move(inputs);
    const QModelIndex index = FindNode({}, routine);
    ASSERT_TRUE(index.isValid()) << routine.toStdString();
    QTreeView* tree = Window().DatabaseTreeView();
    tree->scrollTo(index);
    const QPoint at = NodePoint(*tree, index);
    Settled([&] {
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    });
  }
  // A key pressed in the window (the dialogs of the start may have taken the activation).
  void Press(int key, Qt::KeyboardModifiers modifiers = {}) {
    Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    QTest::keyClick(&Window(), Qt::Key(key), modifiers);
  }
  // A key and the command it started.
  void Key(int key, Qt::KeyboardModifiers modifiers = {}) {
    Settled([&] { Press(key, modifiers); });
  }
  bool Finished() { return Session().Debugger().Executing && Session().Debugger().IsFinished(); }
  // Tab-separated lines, as the mariadb client prints rows.
  QStringList ShownResultLines() {
    QStringList lines;
    for (const TProcedureResults& results : Results().Results()) {
      if (results.RoutineName != "report_customers") continue;
      for (const TResultSetRows& set : results.Sets)
        for (const QStringList& row : set.Rows) lines << row.join('\t');
      QStringList outputs;
      for (const auto& [name, value] : results.Outputs) outputs << value;
      if (!outputs.isEmpty()) lines << outputs.join('\t');
    }
    return lines;
  }
  std::string AsAdministrator(const QString& sql) {
    return app_test::RunAsAdministrator(QStringLiteral("USE %1;").arg(name_) + sql);
  }
  // Runs the script as the administrator, %1 standing for the demo account as a definer.
  void CreateAsDefiner(const QString& script) {
    ASSERT_EQ(AsAdministrator(script.arg(QStringLiteral("'%1'@'127.0.0.1'").arg(name_))), "");
  }
  long Orders() { return std::stol(AsAdministrator("SELECT COUNT(*) FROM orders;")); }
  // The rows of a query on the debugging connection, inside its open transaction.
  std::string OnDebuggingConnection(const std::string& sql) {
    std::unique_ptr<TXNR_Cursor> cursor = registration_->GetConnection()->CreateCursor();
    cursor->SetSQLText(sql);
    cursor->Open();
    std::string rows;
    for (; !cursor->GetEof(); cursor->Next())
      rows += (rows.empty() ? "" : "\n") + cursor->FieldAsString(0);
    cursor->Close();
    return rows;
  }

  TDBRegistration* registration_ = nullptr;
  std::deque<TModalResult> answers_;
  QStringList questions_;
  QStringList notices_;
  // The server's errors the parameter dialog showed.
  QStringList refusals_;
  std::vector<std::string> inputs_;
};

}  // namespace quelmo::app_test
