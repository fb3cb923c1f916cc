// Test support: SQL editors on copies of a connection to the test's own database on the
// private server, their questions and notices answered and recorded by the test.
#pragma once

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>
#include <QTableView>
#include <deque>
#include <memory>
#include <string>

#include "app/sql/edit_sql_simple.h"
#include "mysql_test_support.h"
#include "syntax_editor_fixture.h"

namespace quelmo::app_test {

class SqlEditorTest : public test::MySQLConnectivityTest {
 protected:
  void SetUp() override {
    MySQLConnectivityTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    registration_.Register();
  }
  void TearDown() override {
    // The editors go first, while the registration and the connection they were made with still
    // exist.
    editors_.clear();
    registration_.Unregister();
    MySQLConnectivityTest::TearDown();
  }

  // A plain editor, connected.
  TfrmEditSQLSimple& NewEditor() {
    return Hooked(
        std::make_unique<TfrmEditSQLSimple>(nullptr, TSqlEditorMode::Plain, *connection_, nullptr));
  }
  // Takes ownership and returns a reference that stays valid until TearDown, because moving the
  // pointer into the list doesn't move the editor.
  TfrmEditSQLSimple& Hooked(std::unique_ptr<TfrmEditSQLSimple> made) {
    TfrmEditSQLSimple& editor = *made;
    editors_.push_back(std::move(made));
    editor.Ask = [this](const QString& text, TMsgDlgType, TMsgDlgButtons) {
      questions_ << text;
      // Answers are used up from the front, one per question. With none left the reply is Cancel,
      // so an unexpected question can't block the test, and it is still recorded.
      if (answers_.empty()) return mrCancel;
      const TModalResult answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
    editor.Notify = [this](const QString& text, TMsgDlgType) { notices_ << text; };
    // Waits up to 30 seconds for the editor to become idle before its connection is checked.
    EXPECT_TRUE(editor.WaitIdle(30000));
    EXPECT_TRUE(editor.IsConnected()) << editor.Messages().toStdString();
    return editor;
  }
  // Runs the text and waits until its result or error shows.
  static void Run(TfrmEditSQLSimple& editor, const std::string& sql) {
    editor.SetSQLText(sql);
    RunShown(editor);
  }
  // A failed ASSERT leaves only this helper and the calling test goes on. A run that is refused at
  // once fails here, so such tests call RunQuery themselves.
  static void RunShown(TfrmEditSQLSimple& editor) {
    // The spy is set up before the run starts, so that it is already listening when the signal
    // comes.
    QSignalSpy settled(&editor, &TfrmEditSQLSimple::RunSettled);
    editor.RunQuery();
    ASSERT_TRUE(editor.IsRunning());
    ASSERT_TRUE(settled.wait(30000));
  }
  static QString Cell(TfrmEditSQLSimple& editor, int row, int column) {
    auto* model = editor.Grid()->model();
    return model->data(model->index(row, column)).toString();
  }
  // Runs on the test's own connection and not in the editor's session, so it is no way to look at
  // that session's state.
  std::string Admin(const std::string& sql) { return Scalar(*connection_, sql); }
  std::filesystem::path TempFile(const char* name) const {
    return std::filesystem::path(registration_.Data().path().toStdString()) / name;
  }

  TRegisteredSyntaxEditors registration_;
  std::vector<std::unique_ptr<TfrmEditSQLSimple>> editors_;
  std::deque<TModalResult> answers_;
  QStringList questions_;
  QStringList notices_;
};

}  // namespace quelmo::app_test
